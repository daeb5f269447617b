#!/usr/bin/env bash
# Runs a Windows program in the Wine session that wine-session.sh started. CTest uses it as
# the emulator of the MinGW builds; VELORIN_WINE_STATE names the session's state folder.
set -euo pipefail
state=${VELORIN_WINE_STATE:?VELORIN_WINE_STATE names the Wine session folder}
[[ -f $state/env ]] || { echo "no Wine session in $state: run wine-session.sh start $state" >&2; exit 1; }
# Through env(1), not the shell: bash would try (and fail) to switch its own locale.
mapfile -t session <"$state/env"
exec env "${session[@]}" /usr/lib/wine/wine64 "$@"
