# Sourced by the scripts that run Windows programs outside CTest (the main job, the benchmarks):
# a Wine session and, if asked, the pty pairs, under one state folder, stopped on every way out.
#   start_wine_world STATE [ports]   VELORIN_WINE_STATE is STATE/wine; "ports" also links the
#                                    pty pairs (COM5 <-> COM6, COM7 <-> COM8) in STATE/pty

start_wine_world() {
    local state=$1 ports=${2:-}
    export VELORIN_WINE_STATE=$state/wine
    _wine_world_state=$state
    # Set before anything starts, so a start that fails half-way is stopped too; each stop runs
    # whether or not the other one failed.
    trap stop_wine_world EXIT
    trap 'exit 130' INT TERM
    tests/wine/wine-session.sh start "$state/wine" >/dev/null
    if [[ $ports == ports ]]; then tests/wine/pty-pairs.sh start "$state/pty" >/dev/null; fi
}

stop_wine_world() {
    tests/wine/pty-pairs.sh stop "$_wine_world_state/pty" || true
    tests/wine/wine-session.sh stop "$_wine_world_state/wine" || true
}
