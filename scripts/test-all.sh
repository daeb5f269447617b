#!/usr/bin/env bash
# Builds every preset and runs every test: the native unit tests under the sanitizers, short
# fuzzing runs, the Windows tests under wine64 (each program in a Wine world of its own, side by
# side), the shipped ZIP's checks, and the shipped 32-bit build's Windows tests as 32-bit
# processes in the i686 test machine (scripts/test-i686.sh), as this machine's kernel runs no
# 32-bit code. The machine's image is made (or found in its cache) in the background while the
# rest builds; so are the win32 build and the ZIP's checks; the machine's run follows the win64
# tests.
set -euo pipefail
cd "$(dirname "$0")/.."
source tests/wine/pids.sh

# in_background NAME COMMAND...: runs COMMAND with its output in build/NAME.log, its process id in
# build/NAME.pid and, when it ends, its exit status in build/NAME.status.
in_background() {
    local name=$1
    shift
    rm -f "build/$name.status"
    bash -c '"$@"; echo $? >"build/$0.status"' "$name" "$@" >"build/$name.log" 2>&1 &
    echo $! >"build/$name.pid"
}
# finish_background TITLE NAME FAILURE: waits for the step NAME, shows its log under TITLE and
# tells a failure; its status.
finish_background() {
    local step_status
    echo "== $1"
    wait "$(cat "build/$2.pid")" || true
    rm -f "build/$2.pid"
    cat "build/$2.log"
    step_status=$(cat "build/$2.status" 2>/dev/null || echo 1)
    ((step_status == 0)) || echo "$3 (status $step_status)"
    return "$step_status"
}

bash scripts/install-deps.sh

mkdir -p build
trap 'stop_pid build/i686-image.pid; stop_pid build/win32-package.pid; stop_pid build/i686-run.pid' EXIT
in_background i686-image bash scripts/test-i686.sh --image
echo "== i686 image: made or found in the background (log: build/i686-image.log)"

status=0
for preset in native fuzz win64; do
    echo "== build $preset"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
done

# The shipped win32 build, then its ZIP checked for reproducibility, contents and imports (a
# second build), in the background at the lowest priority while the tests below run: the
# Windows tests mostly wait on Wine, and pass with every processor busy
# (scripts/test-under-load.sh).
in_background win32-package nice -n 19 bash -c 'set -euo pipefail
    echo "== build win32"
    cmake --preset win32 >/dev/null
    cmake --build --preset win32
    echo "== package win32"
    bash scripts/package.sh --built'
echo "== win32 build and package: in the background (log: build/win32-package.log)"
# The i686 machine's run, once its image and the win32 build are there and the win64 tests are
# over. Beside them, each starved the other: the emulator runs a thread for each of the machine's
# processors, which is one for each of ours; on two processors a window was not up within its
# time in the machine, and on fifteen with other work beside it, the win64 details page missed a
# step and the machine's notepad did not come up.
rm -f build/win64-tests.status
in_background i686-run bash -c 'until [[ -f build/i686-image.status && -f build/win32-package.status &&
        -f build/win64-tests.status ]]; do sleep 1; done
    if [[ $(cat build/i686-image.status) != 0 || $(cat build/win32-package.status) != 0 ]]; then
        echo "i686: not run without the win32 build and the image"
        exit 1
    fi
    bash scripts/test-i686.sh'
echo "== test win32 in the i686 machine: in the background once its image and build are there (log: build/i686-run.log)"

# One case or fuzzer a processor: the native cases are processes of their own, and each fuzzer
# runs for its time on a processor of its own; the win64 programs a processor each.
for preset in native fuzz win64; do
    echo "== test $preset"
    ctest --preset "$preset" -j "$(nproc)" || status=1
done
touch build/win64-tests.status

finish_background "win32 build and package" win32-package "win32: the build or the package failed" || status=1
finish_background "i686 image" i686-image "i686: the image could not be made" || status=1
finish_background "test win32 in the i686 machine" i686-run "i686: the tests failed" || status=1
exit $status
