#!/usr/bin/env bash
# Runs the win64 test suite with every processor kept busy, as a loaded shop PC or CI machine is,
# and prints the time of each run. Opt-in (not part of the test command): it proves that no
# Windows test depends on a quiet machine.
#   scripts/test-under-load.sh [RUNS] [-- CTEST-ARGS...]   RUNS: how many runs in a row (default 3)
# Environment:
#   LOAD_PER_PROCESSOR  busy loops per processor (default 1)
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-3}
shift || true
[[ ${1:-} == -- ]] && shift
ctest_args=("$@")

bash scripts/install-deps.sh
cmake --preset win64 >/dev/null
cmake --build --preset win64

# One spinning process per processor, at the same priority as the tests, each stopped by its id.
burners=()
stop_burners() {
    local pid
    for pid in "${burners[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${burners[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap stop_burners EXIT
for _ in $(seq $(($(nproc) * ${LOAD_PER_PROCESSOR:-1}))); do
    bash -c 'while :; do :; done' &
    burners+=($!)
done
echo "load: ${#burners[@]} busy processes (${burners[*]})"

status=0
for run in $(seq "$runs"); do
    start=$(date +%s)
    # As the test command runs them: the programs side by side, a processor each.
    if ctest --preset win64 -j "$(nproc)" "${ctest_args[@]}"; then result=passed; else result=FAILED; status=1; fi
    echo "== run $run of $runs under load: $result in $(($(date +%s) - start)) s"
done
exit $status
