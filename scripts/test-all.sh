#!/usr/bin/env bash
# Builds every preset and runs every test: the native unit tests under the sanitizers, short
# fuzzing runs, the Windows tests under wine64 (own Xvfb, own prefix), the shipped ZIP's checks,
# and the shipped 32-bit build's Windows tests as 32-bit processes in the i686 test machine
# (scripts/test-i686.sh), as this machine's kernel runs no 32-bit code. The machine's image is
# made (or found in its cache) in the background while the rest builds and runs; so are the
# win32 build and the ZIP's checks, while the tests run.
set -euo pipefail
cd "$(dirname "$0")/.."
source tests/wine/pids.sh

# Waits for a step started in the background (PIDFILE), shows its LOG under TITLE, and tells a
# failure; its status.
finish_background() {  # TITLE PIDFILE LOG FAILURE
    local step_status=0
    echo "== $1"
    wait "$(cat "$2")" || step_status=$?
    rm -f "$2"
    cat "$3"
    ((step_status == 0)) || echo "$4 (status $step_status)"
    return "$step_status"
}

bash scripts/install-deps.sh

mkdir -p build
image_log=build/i686-image.log
bash scripts/test-i686.sh --image >"$image_log" 2>&1 &
echo $! >build/i686-image.pid
trap 'stop_pid build/i686-image.pid' EXIT
echo "== i686 image: made or found in the background (log: $image_log)"

status=0
for preset in native fuzz win64; do
    echo "== build $preset"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
done

# The shipped win32 build, then its ZIP checked for reproducibility, contents and imports (a
# second build), in the background at the lowest priority while the tests below run: the
# Windows tests mostly wait on Wine, and pass with every processor busy
# (scripts/test-under-load.sh). Its output follows the tests.
win32_log=build/win32-package.log
nice -n 19 bash -c 'set -euo pipefail
    echo "== build win32"
    cmake --preset win32 >/dev/null
    cmake --build --preset win32
    echo "== package win32"
    bash scripts/package.sh --built' >"$win32_log" 2>&1 &
echo $! >build/win32-package.pid
trap 'stop_pid build/i686-image.pid; stop_pid build/win32-package.pid' EXIT
echo "== win32 build and package: in the background (log: $win32_log)"

# One case or fuzzer a processor: the native cases are processes of their own, and each fuzzer
# runs for its time on a processor of its own.
for preset in native fuzz; do
    echo "== test $preset"
    ctest --preset "$preset" -j "$(nproc)" || status=1
done
echo "== test win64"
ctest --preset win64 || status=1

win32_status=0
finish_background "win32 build and package" build/win32-package.pid "$win32_log" \
    "win32: the build or the package failed" || win32_status=$?
image_status=0
finish_background "i686 image" build/i686-image.pid "$image_log" "i686: the image could not be made" ||
    image_status=$?
if ((win32_status || image_status)); then
    echo "i686: not run without the win32 build and the image"
    status=1
else
    echo "== test win32 in the i686 machine"
    bash scripts/test-i686.sh || status=1
fi
exit $status
