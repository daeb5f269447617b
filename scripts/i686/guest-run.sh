#!/usr/bin/env bash
# Runs in the i686 test machine at each test run: unpacks the clone's sources, its win32 build
# (test programs in build/win32/bin) and its shipped programs (dist/win32) at the same absolute
# paths as on the host (the CTest files name absolute paths; the test kit finds dist/win32 from
# bin/), gives the test worlds the prefix kept in the image as their template (its files
# hard-linked into each world: the machine's disk is thrown away after the run), runs the win32 CTest entries side by side, one a
# processor, and leaves the results in the shared folder with the time of each step. Programs must run from the machine's own disk: started from the 9p
# folder they crashed at their first instruction.
set -uo pipefail
source /host/job.env   # SOURCE_DIR, RELIABILITY_CODES, CTEST_ARGS, GTEST_FILTER, RELIABILITY_SEED/METHOD
[[ -n ${GTEST_FILTER:-} ]] && export GTEST_FILTER
[[ -n ${RELIABILITY_SEED:-} ]] && export VELORIN_RELIABILITY_SEED=$RELIABILITY_SEED
[[ -n ${RELIABILITY_METHOD:-} ]] && export VELORIN_RELIABILITY_METHOD=$RELIABILITY_METHOD
began=$(date +%s)
step() { echo "i686 machine: $1 at $(($(date +%s) - began)) s"; }
tar -C / -xf /host/payload.tar || exit 1
step "payload unpacked"
build=$SOURCE_DIR/build/win32
# The template, the worlds and the shared session linked from it on the machine's disk, where the prefix is: the
# clone may be under /tmp, a memory file system here, and hard links do not cross file systems.
mkdir -p /opt/velorin/template /opt/velorin/worlds /opt/velorin/session
mv /opt/velorin/prefix /opt/velorin/template/prefix || exit 1
cp /opt/velorin/desktop /opt/velorin/template/made || exit 1
for folder in template worlds session; do
    rm -rf "$build/wine-$folder"
    ln -s "/opt/velorin/$folder" "$build/wine-$folder"
done
cd "$SOURCE_DIR" || exit 1
echo "i686 machine: $(uname -srm), $(nproc) processors, $(($(sed -n 's/^MemTotal: *\([0-9]*\).*/\1/p' /proc/meminfo) / 1024)) MB; wine $(wine --version 2>/dev/null)"
# CTEST_ARGS: a person's choice of programs (VELORIN_I686_CTEST_ARGS), split at spaces.
# shellcheck disable=SC2086
VELORIN_RELIABILITY_CODES=$RELIABILITY_CODES ctest --preset win32 -j "$(nproc)" ${CTEST_ARGS:-} 2>&1 | tee /host/ctest.log
status=${PIPESTATUS[0]}
step "tests run"
cp "$build/Testing/Temporary/LastTest.log" /host/ 2>/dev/null
cp "$build"/brisquet-window.png "$build"/velorin-settings.png /host/ 2>/dev/null
# A failed run's pty logs (each relayed chunk with its time, the unplug watcher's answers): the
# machine's disk does not outlive the run.
if [[ $status != 0 ]]; then
    for logs in /opt/velorin/worlds/*/pty; do
        world=$(basename "$(dirname "$logs")")
        mkdir -p "/host/pty-logs/$world" && cp "$logs"/*.log "/host/pty-logs/$world/" 2>/dev/null
    done
fi
exit "$status"
