#!/usr/bin/env bash
# Runs one Windows test program in a world of its own: a private Wine session (its own Xvfb
# display, a prefix linked from the run's template, its own wineserver) with the pty pairs
# linked in that prefix (COM5 <-> COM6, COM7 <-> COM8: tests/wine/pty-pairs.sh). Programs share
# no display, foreground, port or file, so CTest runs them side by side. The command of every
# program registered with velorin_wine_test().
#   wine-test.sh WORLD TEMPLATE PROGRAM [ARGS...]   TEMPLATE: made by wine-session.sh template
#   wine-test.sh stop-all WORLDS                    stops what the worlds under WORLDS left
# An argument holding @world-ports@ gets the world's pty state folder in its place: the folder
# the program's requests to unplug and plug the reader go to.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

stop_world() {  # WORLD
    VELORIN_WINE_STATE=$1/wine "$here/pty-pairs.sh" stop "$1/pty" >/dev/null 2>&1 || true
    "$here/wine-session.sh" stop "$1/wine" >/dev/null 2>&1 || true
}

if [[ ${1:-} == stop-all ]]; then
    for world in "${2:?worlds folder}"/*/; do [[ -d ${world}wine ]] && stop_world "${world%/}"; done
    exit 0
fi

world=$(mkdir -p "${1:?world folder}" && cd "$1" && pwd)
template=${2:?template folder}
shift 2
# What a run killed on its time limit left, stopped by the ids it recorded.
stop_world "$world"
trap 'stop_world "$world"' EXIT
trap 'exit 130' INT TERM
export VELORIN_WINE_STATE=$world/wine
"$here/wine-session.sh" start "$world/wine" "$template" >"$world/session.log" 2>&1 ||
    { cat "$world/session.log" >&2; exit 1; }
VELORIN_PTY_TRACE=1 "$here/pty-pairs.sh" start "$world/pty" >>"$world/session.log" 2>&1 ||
    { cat "$world/session.log" >&2; exit 1; }
command=()
for argument in "$@"; do command+=("${argument//@world-ports@/$world/pty}"); done
status=0
"$here/wine-run.sh" "${command[@]}" || status=$?
exit "$status"
