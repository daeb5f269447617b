#!/usr/bin/env bash
# The main job: builds both Windows targets, then runs Velorin resident under Wine with a
# simulated barcode scanner on a pty pair (COM5 <-> COM6) and notepad in front, prints what
# notepad then holds and saves a screenshot to build/demo-screen.png.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
for preset in win32 win64; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
done

state=$PWD/build/demo-session
tests/wine/wine-session.sh start "$state/wine" >/dev/null
export VELORIN_WINE_STATE=$state/wine
trap 'tests/win/commx/pty-pairs.sh stop "$state/pty"; tests/wine/wine-session.sh stop "$state/wine"' EXIT
tests/win/commx/pty-pairs.sh start "$state/pty" >/dev/null

rm -rf "$state/velorin" && mkdir -p "$state/velorin"
cp dist/win64/Velorin.exe "$state/velorin/"
status=0
tests/wine/wine-run.sh dist/win64/scan_demo.exe "Z:${state//\//\\}\\velorin" || status=$?
if [[ -f $state/velorin/screen.bmp ]]; then
    convert "$state/velorin/screen.bmp" build/demo-screen.png && echo "screenshot: build/demo-screen.png"
fi
exit $status
