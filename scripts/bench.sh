#!/usr/bin/env bash
# Builds the win64 preset and runs the benchmark programs in one Wine session, with the pty pair
# COM5 <-> COM6 linked for the ones that need a port, and prints their figures. Benchmarks assert
# nothing about speed; the command fails only when a program cannot run to its end.
#   scripts/bench.sh [NAME...]   NAME: sendkey commx scan velorin reconnect rules (default: all, in this order),
#                                or shift (shift_probe, the experiment behind the typing pauses);
#                                sendkey runs twice: on Wine's clock, then on Windows' default
#                                clock (simulated; SENDKEY_PARTS picks its parts)
# Environment:
#   BUILD_DIR    the win64 build folder (default build/win64); the benchmarks are in its bin/
#   DIST         where the shipped programs go (default dist/win64; $BUILD_DIR/dist when BUILD_DIR
#                is set)
#   BENCH_STATE  the Wine session's and the ptys' folder (default build/bench-session)
#   VELORIN_BENCH_IDLE_SECONDS  velorin_bench's quiet time (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ -n ${BUILD_DIR:-} ]]; then
    build=$BUILD_DIR
    dist=${DIST:-$BUILD_DIR/dist}
else
    build=build/win64
    dist=${DIST:-dist/win64}
fi
build=$(realpath -m "$build")
dist=$(realpath -m "$dist")
state=$(realpath -m "${BENCH_STATE:-build/bench-session}")

names=("$@")
((${#names[@]})) || names=(sendkey commx scan velorin reconnect rules)
needs_port=false
for name in "${names[@]}"; do
    case $name in
    sendkey | shift) ;;
    commx | scan | velorin | reconnect | rules) needs_port=true ;;
    *) echo "unknown benchmark '$name' (sendkey commx scan velorin reconnect rules shift)" >&2; exit 2 ;;
    esac
done

bash scripts/install-deps.sh
cmake --preset win64 -B "$build" -DVELORIN_DIST_DIR="$dist" >/dev/null
cmake --build "$build"

# Everything started below is stopped by the process ids the session scripts recorded, on
# every way out.
source tests/wine/world.sh
start_wine_world "$state" "$($needs_port && echo ports)"

failed=()
for name in "${names[@]}"; do
    program=${name}_bench
    [[ $name == shift ]] && program=shift_probe
    echo "== $program"
    # A program that hangs must not hold the others up; the session's stop ends what it left.
    status=0
    args=()
    [[ $name == reconnect ]] && args=("$state/pty")  # it asks the ptys' watcher to unplug the reader
    runs=("")
    if [[ $name == sendkey ]]; then
        read -ra args <<<"${SENDKEY_PARTS:-}"
        runs=("" --windows-clock)
    fi
    for clock in "${runs[@]}"; do
        timeout --kill-after=10 900 tests/wine/wine-run.sh "$build/bin/$program.exe" "${args[@]}" ${clock:+"$clock"} ||
            status=$?
    done
    if ((status)); then
        echo "$program did not run to its end (exit status $status)"
        failed+=("$name")
    fi
done
((${#failed[@]} == 0))
