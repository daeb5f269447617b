#!/usr/bin/env bash
# Two socat pty pairs linked as COM ports in the Wine session's prefix, for the serial
# component's pty tests, Velorin's end-to-end and reliability tests, the main job and the
# benchmarks:
#   COM5 <-> COM6   the port under test and its far end
#   COM7 <-> COM8   a pair whose socat is stopped on request, so the far end vanishes with
#                   both COM names, and started again on request, as a USB reader unplugged
#                   and plugged in again
# A Windows program cannot stop socat itself: it creates STATE/vanish (Z:\...) and a watcher
# started here stops the second socat and answers with STATE/vanished; then STATE/return makes
# the watcher start the pair again under the same COM names and answer with STATE/returned.
# While the pair is away, STATE/refuse links COM7 to /dev/null, answered with STATE/refusing: a
# port that opens but takes no setting (Wine refuses every serial request on a device that is no
# terminal); STATE/return links the pair again.
#   pty-pairs.sh start STATE    (VELORIN_WINE_STATE names the Wine session)
#   pty-pairs.sh stop STATE     stops what start started, by process id
set -euo pipefail

command=${1:?start or stop}
state=$(mkdir -p "${2:?state folder}" && cd "$2" && pwd)
session=${VELORIN_WINE_STATE:?VELORIN_WINE_STATE names the Wine session folder}
prefix=$(sed -n 's/^WINEPREFIX=//p' "$session/env")
[[ -n $prefix ]] || { echo "no Wine session in $session" >&2; exit 1; }
devices=$prefix/dosdevices

source "$(dirname "${BASH_SOURCE[0]}")/pids.sh"

stop() {
    stop_pid "$state/watcher.pid"
    stop_pid "$state/socat1.pid"
    stop_pid "$state/socat2.pid"
    for n in 5 6 7 8; do rm -f "$devices/com$n"; done
    rm -f "$state"/{a,b,c,d,vanish,vanished,return,returned,refuse,refusing}
}

start_pair() {  # number, first link, second link
    # Each start's log after the one before: the ptys of every cycle, for a failure's reading.
    # VELORIN_PTY_TRACE=1 adds each relayed chunk with its time (-v): whether bytes sent apart
    # reached the far end apart, or bunched in the relay.
    local trace=()
    [[ ${VELORIN_PTY_TRACE:-0} == 1 ]] && trace=(-v)
    setsid socat -d -d "${trace[@]}" "pty,raw,echo=0,link=$state/$2" "pty,raw,echo=0,link=$state/$3" \
        >>"$state/socat$1.log" 2>&1 </dev/null &
    echo $! >"$state/socat$1.pid"
    for _ in $(seq 100); do [[ -L $state/$2 && -L $state/$3 ]] && return 0; sleep 0.05; done
    echo "socat did not make its ptys" >&2
    cat "$state/socat$1.log" >&2
    exit 1
}

link_pair() {  # number of the first COM port, first link, second link
    ln -sfn "$(readlink -f "$state/$2")" "$devices/com$1"
    ln -sfn "$(readlink -f "$state/$3")" "$devices/com$(($1 + 1))"
}

start() {
    stop
    rm -f "$state"/socat[12].log
    mkdir -p "$devices"
    start_pair 1 a b
    start_pair 2 c d
    link_pair 5 a b
    link_pair 7 c d
    setsid bash "${BASH_SOURCE[0]}" watch "$state" >"$state/watcher.log" 2>&1 </dev/null &
    echo $! >"$state/watcher.pid"
    echo "COM5<->COM6 $(readlink -f "$state/a") $(readlink -f "$state/b"); COM7<->COM8 (vanishes on request)"
}

# Runs until stopped: the requests of the Windows side for the second pair.
watch() {
    while [[ -d $state ]]; do
        if [[ -f $state/vanish && ! -f $state/vanished ]]; then
            stop_pid "$state/socat2.pid"
            # The COM names go with the ptys, as an unplugged reader's port goes. Left, they
            # would name pty numbers the system gives to the next pty made on this machine (by
            # another session's socat, say): a port that opens, where a scan never comes.
            rm -f "$devices/com7" "$devices/com8"
            touch "$state/vanished"
            echo "$(date +%T.%N) vanished"
        elif [[ -f $state/refuse && -f $state/vanished && ! -f $state/refusing ]]; then
            ln -sfn /dev/null "$devices/com7"
            touch "$state/refusing"
        elif [[ -f $state/return && -f $state/vanished ]]; then
            start_pair 2 c d
            link_pair 7 c d
            rm -f "$state"/{vanish,vanished,return,refuse,refusing}
            touch "$state/returned"
            echo "$(date +%T.%N) returned: COM7 $(readlink "$devices/com7"), COM8 $(readlink "$devices/com8")"
        fi
        sleep 0.1
    done
}

case $command in
start) start ;;
stop) stop ;;
watch) watch ;;
*) echo "usage: $0 start|stop STATE" >&2; exit 2 ;;
esac
