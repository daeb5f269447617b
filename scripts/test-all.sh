#!/usr/bin/env bash
# Builds every preset and runs every test: the native unit tests under the sanitizers, short
# fuzzing runs, the Windows tests under wine64 (own Xvfb, own prefix), the shipped ZIP's checks,
# and the shipped 32-bit build's Windows tests as 32-bit processes in the i686 test machine
# (scripts/test-i686.sh), as this machine's kernel runs no 32-bit code. The machine's image is
# made (or found in its cache) in the background while the rest builds and runs.
set -euo pipefail
cd "$(dirname "$0")/.."
source tests/wine/pids.sh

bash scripts/install-deps.sh

mkdir -p build
image_log=build/i686-image.log
bash scripts/test-i686.sh --image >"$image_log" 2>&1 &
echo $! >build/i686-image.pid
trap 'stop_pid build/i686-image.pid' EXIT
echo "== i686 image: made or found in the background (log: $image_log)"

status=0
for preset in native fuzz win32 win64; do
    echo "== build $preset"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
done

for preset in native fuzz win64; do
    echo "== test $preset"
    ctest --preset "$preset" || status=1
done

# The shipped ZIP from the win32 build, checked for reproducibility, contents and imports.
echo "== package win32"
bash scripts/package.sh --built || status=1

echo "== i686 image"
image_status=0
wait "$(cat build/i686-image.pid)" || image_status=$?
rm -f build/i686-image.pid
cat "$image_log"
if ((image_status)); then
    echo "i686: the image could not be made (status $image_status)"
    status=1
else
    echo "== test win32 in the i686 machine"
    bash scripts/test-i686.sh || status=1
fi
exit $status
