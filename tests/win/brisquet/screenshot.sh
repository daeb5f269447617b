#!/usr/bin/env bash
# Shows Brisquet's window in the test session's display and saves a picture of it, for a person
# to look at (layout, Japanese text).   screenshot.sh BRISQUET_EXE OUTPUT_PNG [ARGS...]
# Works for any of our programs whose window shows at start: give its .exe instead.
set -euo pipefail
exe=${1:?Brisquet.exe}
out=${2:?output PNG}
shift 2
name=$(basename "$exe")
class=$(tr '[:upper:]' '[:lower:]' <<<"$name")
run=$(cd "$(dirname "$0")/../../wine" && pwd)/wine-run.sh
state=${VELORIN_WINE_STATE:?VELORIN_WINE_STATE names the Wine session folder}
display=$(sed -n 's/^DISPLAY=//p' "$state/env")

# The session's Wine draws the frame and caption itself (the display has no window manager).
"$run" "$exe" "$@" >/dev/null 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true' EXIT

# The program's top-level X window: the one of its class (brisquet.exe) larger than an IME stub.
# Looked for during 20 s, times VELORIN_WINE_TIME_SCALE on a slower runner.
geometry=""
deadline=$((SECONDS + 20 * ${VELORIN_WINE_TIME_SCALE:-1}))
while ((SECONDS < deadline)); do
    geometry=$(xwininfo -display "$display" -root -tree 2>/dev/null |
        sed -n "s/.*(\"$class\" \"$class\")  *\([0-9]\{3,\}x[0-9]\{3,\}+[0-9-]*+[0-9-]*\).*/\1/p" | head -n 1)
    [[ -n $geometry ]] && break
    sleep 0.1
done
if [[ -z $geometry ]]; then
    echo "$name's window did not appear on $display within $((20 * ${VELORIN_WINE_TIME_SCALE:-1})) s; its windows:" >&2
    xwininfo -display "$display" -root -tree 2>&1 | grep -i "$class" >&2 || true
    exit 1
fi
sleep 1  # let it finish painting
import -display "$display" -window root -crop "$geometry" +repage "$out"
echo "$name's window ($geometry) saved to $out"
