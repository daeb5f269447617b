#!/usr/bin/env bash
# Runs every benchmark program in its own Wine session and prints their figures.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset win64 >/dev/null
cmake --build --preset win64

state=$PWD/build/bench-session
tests/wine/wine-session.sh start "$state"
trap 'tests/wine/wine-session.sh stop "$state"' EXIT
for bench in dist/win64/*_bench.exe; do
    echo "== $(basename "$bench")"
    VELORIN_WINE_STATE=$state tests/wine/wine-run.sh "$bench"
done
