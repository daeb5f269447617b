#!/usr/bin/env bash
# The Wine session the Windows tests run in: a private Xvfb on a free display, a private
# WINEPREFIX under the state folder with the fonts of a Japanese Windows, and one persistent
# wineserver for the whole run.
#   wine-session.sh start STATE   starts them and writes STATE/env for wine-run.sh
#   wine-session.sh stop STATE    stops what start started, by process id
set -euo pipefail

command=${1:?start or stop}
state=$(mkdir -p "${2:?state folder}" && cd "$2" && pwd)
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

source "$(dirname "${BASH_SOURCE[0]}")/pids.sh"

stop() {
    if [[ -f $state/env ]]; then
        # Ends the Wine processes of this prefix only (tests that died half-way leave some).
        mapfile -t session <"$state/env"
        env "${session[@]}" "$wineserver" -k 2>/dev/null || true
    fi
    stop_pid "$state/wineserver.pid"
    stop_pid "$state/xvfb.pid"
    rm -f "$state/env"
}

# The fonts of a Japanese Windows and frames drawn by Wine, for every program of the session;
# run at each start, so an existing prefix gets them too.
dress_prefix() {
    # Wine's own fonts (Marlett draws the caption buttons; Tahoma, MS Sans Serif) come with
    # fonts-wine in Wine's data folder. Debian's wine 8 does not look there: it loads the
    # prefix's C:\windows\Fonts and fontconfig's folders only (measured: "Marlett" came out as
    # IPAGothic, and the close box showed the letter r). Linked, so package updates reach them.
    local fonts=$state/prefix/drive_c/windows/Fonts
    [[ -f /usr/share/wine/fonts/marlett.ttf ]] || { echo "Wine's fonts are missing: install fonts-wine" >&2; exit 1; }
    mkdir -p "$fonts"
    ln -sf /usr/share/wine/fonts/*.ttf /usr/share/wine/fonts/*.fon "$fonts/"
    # The Japanese faces our windows ask for, from fonts-ipafont-gothic: ＭＳ Ｐゴシック and
    # MS UI Gothic are proportional, ＭＳ ゴシック is monospaced (also under their English
    # names). Without them every one fell back to the monospaced IPAGothic, wider than the
    # proportional face. A replacement makes the face answer to the name asked for.
    local -A faces=(
        ["ＭＳ Ｐゴシック"]=IPAPGothic ["MS PGothic"]=IPAPGothic ["MS UI Gothic"]=IPAPGothic
        ["ＭＳ ゴシック"]=IPAGothic ["MS Gothic"]=IPAGothic
    )
    local face
    for face in "${!faces[@]}"; do
        set_value 'HKCU\Software\Wine\Fonts\Replacements' "$face" "${faces[$face]}"
    done
    # The display has no window manager: Wine draws the frames and caption buttons itself, as
    # Windows does, instead of leaving windows without a title bar.
    set_value 'HKCU\Software\Wine\X11 Driver' Decorated N
}

set_value() {  # KEY NAME DATA, a string value in the prefix's registry
    env "${session[@]}" "$wine" reg add "$1" /v "$2" /d "$3" /f >/dev/null 2>&1 ||
        { echo "cannot set $2 in $1" >&2; exit 1; }
}

start() {
    stop
    local display=""
    for n in $(seq 91 250); do
        if [[ ! -e /tmp/.X11-unix/X$n && ! -e /tmp/.X$n-lock ]]; then display=$n; break; fi
    done
    [[ -n $display ]] || { echo "no free X display" >&2; exit 1; }

    setsid Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >"$state/xvfb.log" 2>&1 </dev/null &
    echo $! >"$state/xvfb.pid"
    for _ in $(seq 100); do [[ -e /tmp/.X11-unix/X$display ]] && break; sleep 0.1; done
    [[ -e /tmp/.X11-unix/X$display ]] || { echo "Xvfb did not start" >&2; cat "$state/xvfb.log" >&2; exit 1; }

    cat >"$state/env" <<ENV
DISPLAY=:$display
WINEPREFIX=$state/prefix
WINESERVER=$wineserver
WINEDEBUG=-all
WINEDLLOVERRIDES=mscoree,mshtml=
LANG=ja_JP.UTF-8
LC_ALL=ja_JP.UTF-8
ENV
    # LC_ALL as well as LANG: with LANG alone Wine fell back to code page 1252 here. The glibc
    # locale itself comes from scripts/install-deps.sh; without it Wine still uses code page 932
    # but cannot make file names outside ASCII. Passed through env(1), not the shell, which may
    # not know the locale.
    mapfile -t session <"$state/env"

    if [[ ! -f $state/prefix/system.reg ]]; then
        env "${session[@]}" "$wine" wineboot -i >"$state/wineboot.log" 2>&1
        env "${session[@]}" "$wineserver" -w
    fi
    setsid env "${session[@]}" "$wineserver" -f -p >"$state/wineserver.log" 2>&1 </dev/null &
    echo $! >"$state/wineserver.pid"
    dress_prefix
    # The first program started also brings up Wine's desktop and services.
    env "${session[@]}" "$wine" cmd /c exit >/dev/null 2>&1 || true
    echo "wine session on :$display, prefix $state/prefix"
}

case $command in
start) start ;;
stop) stop ;;
*) echo "usage: $0 start|stop STATE" >&2; exit 2 ;;
esac
