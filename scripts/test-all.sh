#!/usr/bin/env bash
# Builds every preset and runs every test: the native unit tests under the sanitizers, the
# Windows tests under wine64 (own Xvfb, own prefix), short fuzzing runs, and the Windows tests of
# the shipped 32-bit build as 32-bit processes in a virtual machine (scripts/test-i686.sh: this
# machine's kernel runs no 32-bit code); then the 32-bit build is packaged and the package checked.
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

echo "== test win32 (i686 machine)"
bash scripts/test-i686.sh || status=1

# The shipped ZIP from the win32 build, checked for reproducibility, contents and imports.
echo "== package win32"
bash scripts/package.sh --built || status=1
exit $status
