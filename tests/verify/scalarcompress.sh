# shellcheck shell=bash
# The digest's compression function comes out the same, instruction for instruction, whatever
# processor the build is given: for a newer one GCC may otherwise carry the chaining words
# through vector registers, which slows the digest (bench/md5-bench-native measures it).
# Arguments: the C++ compiler, the source folder, the generated-header folder.
set -eu
cxx=$1 src=$2 generated=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/rvk-scalar.XXXXXX")
trap 'rm -rf "$work"' EXIT
body() {
    "$cxx" -std=c++20 -O3 "$1" -I"$src/src" -I"$generated" -S "$src/src/verify/md5.cpp" -o md5.s
    # The function's instructions, its local labels renumbered away and its padding left out.
    awk '/^_ZN3rvk12_GLOBAL__N_18compressEPjPKhm:/,/\.cfi_endproc/' md5.s | sed -E 's/\.L[0-9]+/.L/g' | grep -v '^\s*\.p2align'
}
marches=(-march=native -march=znver3 -march=x86-64-v4 -march=icelake-server)
# The compilations side by side, each into a folder of its own.
pids=()
for march in -march=x86-64 "${marches[@]}"; do
    mkdir "$work/$march"
    (cd "$work/$march" && body "$march" >function) &
    pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || { echo "a compilation failed"; exit 1; }; done
baseline=$work/-march=x86-64/function
[ -s "$baseline" ] || { echo "no compression function found in the compiler's output"; exit 1; }
grep -qE 'rol|ror' "$baseline" || { echo "the baseline has no rotations: not the compression function?"; exit 1; }
status=0
for march in "${marches[@]}"; do
    if ! cmp -s "$baseline" "$work/$march/function"; then
        echo "FAIL: $march changes the compression function:"
        diff "$baseline" "$work/$march/function" | head -20
        status=1
    fi
done
[ $status = 0 ] && echo "the compression function is the same for every processor"
exit $status
