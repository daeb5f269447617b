# Sourced by the session scripts: stopping what they started, by the process id they recorded.

# alive PID: the process exists and is not a zombie waiting for its parent to reap it.
alive() {
    kill -0 "$1" 2>/dev/null && ! grep -qs '^State:[[:space:]]*Z' "/proc/$1/status"
}

# stop_pid FILE: TERM the process whose id FILE holds, KILL it if it lingers, remove FILE.
stop_pid() {
    local file=$1 pid
    [[ -f $file ]] || return 0
    pid=$(cat "$file")
    if alive "$pid"; then
        kill "$pid" 2>/dev/null || true
        for _ in $(seq 50); do alive "$pid" || break; sleep 0.1; done
        kill -9 "$pid" 2>/dev/null || true
    fi
    rm -f "$file"
}
