#!/usr/bin/env bash
# Fuzzes the key-string parser and the settings-file value conversion for longer than the test
# command does (20 s each there):  bash scripts/fuzz.sh [SECONDS per target, default 600]
# Inputs that reach new code are merged into the seed corpus in tests/fuzz/corpus/<target>, which
# is kept in the repository; a crash leaves its input in build/fuzz/ and ends the command with an
# error.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}

bash scripts/install-deps.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

status=0
for target in key_string_fuzz inigt_values_fuzz; do
    echo "== $target, $seconds s"
    program=build/fuzz/tests/fuzz/$target
    found=build/fuzz/tests/fuzz/$target-long
    mkdir -p "$found"
    (cd build/fuzz && "../../$program" -max_total_time="$seconds" -print_final_stats=1 \
        "../../$found" "../../tests/fuzz/corpus/$target") || status=1
    # Keep only what adds coverage, in the repository's corpus.
    "$program" -merge=1 "tests/fuzz/corpus/$target" "$found" 2>/dev/null
    echo "corpus: $(ls "tests/fuzz/corpus/$target" | wc -l) inputs"
done
exit $status
