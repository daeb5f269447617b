#!/usr/bin/env bash
# A Wine session the Windows tests run in: a private Xvfb on a free display, a private
# WINEPREFIX under the state folder with the fonts of a Japanese Windows, and one persistent
# wineserver for the session.
#   wine-session.sh template DIR          makes DIR/prefix once, dressed and saved, for sessions
#                                         to start from (kept while DIR/made names its desktop)
#   wine-session.sh start STATE [DIR]     starts them and writes STATE/env for wine-run.sh; the
#                                         prefix is linked from DIR's template when given
#   wine-session.sh stop STATE            stops what start started, by process id
set -euo pipefail

command=${1:?template, start or stop}
state=$(mkdir -p "${2:?state folder}" && cd "$2" && pwd)
wine=/usr/lib/wine/wine64
# The test display: "bare" (no window manager), "unmanaged" (Wine's windows not left to one) or
# "openbox" (that window manager started on it).
desktop=${VELORIN_WINE_DESKTOP:-bare}
wineserver=/usr/lib/wine/wineserver

source "$(dirname "${BASH_SOURCE[0]}")/pids.sh"

stop() {
    if [[ -f $state/env ]]; then
        # Ends the Wine processes of this prefix only (tests that died half-way leave some).
        mapfile -t session <"$state/env"
        env "${session[@]}" "$wineserver" -k 2>/dev/null || true
    fi
    stop_pid "$state/wineserver.pid"
    stop_pid "$state/window-manager.pid"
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
    # Without a window manager, Wine waits about 2 s at every hide or destroy of a top-level
    # window it lets one manage, for the manager's answer; unmanaged windows need none.
    if [[ $desktop == unmanaged ]]; then set_value 'HKCU\Software\Wine\X11 Driver' Managed N; fi
}

set_value() {  # KEY NAME DATA, a string value in the prefix's registry
    env "${session[@]}" "$wine" reg add "$1" /v "$2" /d "$3" /f >/dev/null 2>&1 ||
        { echo "cannot set $2 in $1" >&2; exit 1; }
}

# start_display: Xvfb on the first free display from :91, into STATE/xvfb.pid and $display. Sessions
# start side by side, so a display another one took between the look and the start is passed
# over: the display is ours once its lock file holds our Xvfb's id.
start_display() {
    local n pid
    for n in $(seq 91 400); do
        [[ ! -e /tmp/.X11-unix/X$n && ! -e /tmp/.X$n-lock ]] || continue
        setsid Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >"$state/xvfb.log" 2>&1 </dev/null &
        pid=$!
        for _ in $(seq 100); do
            alive "$pid" || break
            [[ -e /tmp/.X11-unix/X$n && $(tr -d ' ' </tmp/.X$n-lock 2>/dev/null) == "$pid" ]] && break
            sleep 0.1
        done
        if alive "$pid" && [[ $(tr -d ' ' </tmp/.X$n-lock 2>/dev/null) == "$pid" ]]; then
            echo "$pid" >"$state/xvfb.pid"
            display=$n
            return 0
        fi
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    echo "no free X display" >&2
    cat "$state/xvfb.log" >&2
    exit 1
}

# link_prefix TEMPLATE_PREFIX: the session's prefix as a copy of the template, Wine's own
# programs and libraries (system32, syswow64: hundreds of megabytes nobody writes) hard-linked,
# everything a program may write (registry, users, Fonts, dosdevices) copied.
link_prefix() {
    rm -rf "$state/prefix"
    copy_level "$1" "$1" "$state/prefix"
}
copy_level() {  # ROOT FROM TO: FROM's entries into TO, the folders on the way to system32 entered
    local root=$1 from=$2 to=$3 entry
    mkdir -p "$to"
    for entry in "$from"/* "$from"/.[!.]*; do
        [[ -e $entry || -L $entry ]] || continue
        case ${entry#"$root"/} in
        drive_c | drive_c/windows) copy_level "$root" "$entry" "$to/${entry##*/}" ;;
        drive_c/windows/system32 | drive_c/windows/syswow64) cp -al "$entry" "$to/" ;;
        *) cp -a "$entry" "$to/" ;;
        esac
    done
}

start() {
    local template=${1:-}
    stop
    local display=""
    start_display

    if [[ $desktop == openbox ]]; then
        DISPLAY=:$display setsid openbox --sm-disable >"$state/window-manager.log" 2>&1 </dev/null &
        echo $! >"$state/window-manager.pid"
        for _ in $(seq 100); do
            xprop -display ":$display" -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
            sleep 0.1
        done
    fi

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

    if [[ -n $template ]]; then
        [[ -f $template/made ]] || { echo "no template prefix in $template: run wine-session.sh template $template" >&2; exit 1; }
        link_prefix "$template/prefix"
    else
        if [[ ! -f $state/prefix/system.reg ]]; then
            env "${session[@]}" "$wine" wineboot -i >"$state/wineboot.log" 2>&1
        fi
        # Dressed before the session's own server starts, and waited for: the registry is saved
        # when that transient server ends, so a copy of the prefix holds the dress too.
        dress_prefix
        env "${session[@]}" "$wineserver" -w
    fi
    setsid env "${session[@]}" "$wineserver" -f -p >"$state/wineserver.log" 2>&1 </dev/null &
    echo $! >"$state/wineserver.pid"
    # The first program started also brings up Wine's desktop and services.
    env "${session[@]}" "$wine" cmd /c exit >/dev/null 2>&1 || true
    echo "wine session on :$display, prefix $state/prefix"
}

# template: a session started and stopped, its dressed prefix kept for others to start from.
template() {
    if [[ $(cat "$state/made" 2>/dev/null) == "$desktop" && -f $state/prefix/system.reg ]]; then
        echo "wine template $state/prefix (kept)"
        return 0
    fi
    rm -rf "$state/made" "$state/prefix"
    start
    stop
    echo "$desktop" >"$state/made"
    echo "wine template $state/prefix"
}

case $command in
template) template ;;
start) start "${3:-}" ;;
stop) stop ;;
*) echo "usage: $0 template|start|stop STATE [TEMPLATE]" >&2; exit 2 ;;
esac
