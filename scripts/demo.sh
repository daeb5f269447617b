#!/usr/bin/env bash
# The main job for now: builds both Windows targets and types a sample key string into Wine's
# notepad, printing what notepad then holds.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
for preset in win32 win64; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
done

state=$PWD/build/demo-session
tests/wine/wine-session.sh start "$state"
trap 'tests/wine/wine-session.sh stop "$state"' EXIT
VELORIN_WINE_STATE=$state tests/wine/wine-run.sh dist/win64/sendkeys_demo.exe
