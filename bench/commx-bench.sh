#!/usr/bin/env bash
# Runs commx_bench in its own Wine session with the pty pairs of the CommX tests linked as
# COM5 <-> COM6. Build the win64 preset first (or pass the program's path).
set -euo pipefail
cd "$(dirname "$0")/.."
bench=${1:-dist/win64/commx_bench.exe}
state=$PWD/build/commx-bench
tests/wine/wine-session.sh start "$state/session" >/dev/null
trap 'VELORIN_WINE_STATE=$state/session tests/win/commx/pty-pairs.sh stop "$state/pty"; tests/wine/wine-session.sh stop "$state/session"' EXIT
VELORIN_WINE_STATE=$state/session tests/win/commx/pty-pairs.sh start "$state/pty" >/dev/null
VELORIN_WINE_STATE=$state/session tests/wine/wine-run.sh "$bench"
