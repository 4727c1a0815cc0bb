# The checks of lib.sh on output made here, without the installer: a text that begins with "-"
# is looked for like any other, a check that has nothing to look for fails instead of passing,
# and a case run side by side that is cut short fails. Each probe's failures are counted apart
# from this script's own, which are kept in the usual file.
source "$(dirname "$0")/lib.sh" "$@"

own=$work/.failures
probes=$work/.probes
# Runs "$@" as a probe and leaves in $caught how many failures it recorded.
probe() {
    : >"$probes"
    # fail writes to $work/.failures: point it at the probes' file while the probe runs.
    mv "$own" "$own.kept"
    mv "$probes" "$own"
    "$@" 2>/dev/null  # the probe's own FAIL lines are its result, not this script's
    caught=$(wc -l <"$own")
    mv "$own" "$probes"
    mv "$own.kept" "$own"
}

dir=$work/run
mkdir -p "$dir"
printf '%s' '-- 选项 -x' | iconv -f utf-8 -t gbk >"$dir/.out"

probe expect_has "$dir" '-- 选项'
[ "$caught" = 0 ] || fail "a text beginning with a dash was not found in output that holds it"
probe expect_lacks "$dir" '-- 选项'
[ "$caught" = 1 ] || fail "a text beginning with a dash was taken as absent from output that holds it"
probe expect_lacks "$dir" '-x 其他'
[ "$caught" = 0 ] || fail "a text beginning with a dash that the output lacks was reported"

for empty in '' '%s'; do
    probe expect_lacks "$dir" "$empty"
    [ "$caught" -ge 1 ] || fail "expect_lacks of the empty text '$empty' passed"
    probe expect_has "$dir" "$empty"
    [ "$caught" -ge 1 ] || fail "expect_has of the empty text '$empty' passed"
done
probe expect_lacks "$dir" @no-such-golden-file
[ "$caught" -ge 1 ] || fail "expect_lacks of a golden file that does not exist passed"

cutshort() { local x; echo "${x:?}"; }
fine() { :; }
probe sidebyside fine cutshort fine
[ "$caught" = 1 ] || fail "a case cut short among others was not reported ($caught failures)"
probe sidebyside fine fine
[ "$caught" = 0 ] || fail "cases that ended well were reported ($caught failures)"
# A word of a case is passed as it is written, never as the file names it would match ("/?").
: >"$work/x"
questionmark() { [ "$1" = "$work/?" ] || fail "the case got '$1' for '$work/?'"; }
probe sidebyside "questionmark $work/?"
[ "$caught" = 0 ] || fail "a case's word was taken as a pattern of file names"

finish
