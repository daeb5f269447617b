#!/usr/bin/env bash
# Runs every benchmark program, each in its own Wine session, and prints their figures.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset win64 >/dev/null
cmake --build --preset win64

echo "== sendkey_bench"
state=$PWD/build/bench-session
tests/wine/wine-session.sh start "$state" >/dev/null
trap 'tests/wine/wine-session.sh stop "$state"' EXIT
VELORIN_WINE_STATE=$state tests/wine/wine-run.sh dist/win64/sendkey_bench.exe
tests/wine/wine-session.sh stop "$state"
trap - EXIT

echo "== commx_bench"
bash bench/commx-bench.sh dist/win64/commx_bench.exe
