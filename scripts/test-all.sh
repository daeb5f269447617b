#!/usr/bin/env bash
# Builds every preset and runs every test: the native unit tests under the sanitizers, the
# Windows tests under wine64 (own Xvfb, own prefix), and short fuzzing runs. The 32-bit build (the
# shipped programs and their Windows tests) is built, packaged and the package checked; its tests
# run as 32-bit processes only in the i686 machine (scripts/test-i686.sh, opt-in until it is green
# there), as this machine's kernel runs no 32-bit code.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

for preset in native fuzz win32 win64; do
    echo "== build $preset"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
done

status=0
for preset in native fuzz win64; do
    echo "== test $preset"
    ctest --preset "$preset" || status=1
done

# The shipped ZIP from the win32 build, checked for reproducibility, contents and imports.
echo "== package win32"
bash scripts/package.sh --built || status=1
exit $status
