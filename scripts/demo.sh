#!/usr/bin/env bash
# The main job: builds both Windows targets, then runs Velorin resident under Wine with a
# simulated barcode scanner on a pty pair (COM5 <-> COM6) and notepad in front, prints what
# notepad then holds, opens the tray menu, the settings window and its details page, and saves a
# picture of each step into docs/ (demo-notepad.png, demo-tray-menu.png, demo-settings.png,
# demo-details.png).
set -euo pipefail
cd "$(dirname "$0")/.."

#   scripts/demo.sh --built   Velorin.exe and scan_demo.exe of the win64 build are up to date
built=0
case ${1:-} in
"") ;;
--built) built=1 ;;
*) echo "usage: $0 [--built]" >&2; exit 2 ;;
esac

bash scripts/install-deps.sh
if ((!built)); then
    # What the job shows and nothing more: the shipped i686 programs (that build's tests run in
    # scripts/test-i686.sh), and of win64 the Velorin it runs and the demo's own driver (the tests
    # and the benchmarks are the test command's).
    cmake --preset win32 >/dev/null
    cmake --build --preset win32 --target Velorin Brisquet
    cmake --preset win64 >/dev/null
    cmake --build --preset win64 --target Velorin scan_demo
fi

state=$PWD/build/demo-session
source tests/wine/world.sh
start_wine_world "$state" ports

rm -rf "$state/velorin" && mkdir -p "$state/velorin"
cp dist/win64/Velorin.exe "$state/velorin/"
status=0
tests/wine/wine-run.sh build/win64/bin/scan_demo.exe "Z:${state//\//\\}\\velorin" || status=$?
# The pictures of the README: what the user sees at each step.
for picture in notepad tray-menu settings details; do
    if [[ -f $state/velorin/$picture.bmp ]]; then
        convert "$state/velorin/$picture.bmp" "docs/demo-$picture.png" && echo "picture: docs/demo-$picture.png"
    fi
done
exit $status
