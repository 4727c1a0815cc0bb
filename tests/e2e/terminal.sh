# The installer on pseudo-terminals as players' terminals show it: the text in the terminal's
# charset (UTF-8 for the C locale), the banner cut on a narrow terminal, key waits that take
# neither type-ahead nor a part of a key, and an output that closes early. The checks are in
# terminal.py; under wine it runs the cases that concern the .exe.
source "$(dirname "$0")/lib.sh" "$@"

python3 "$src/tests/e2e/terminal.py" "$src" "$work" "$windows" "${installer[@]}" || fail "terminal runs"

finish
