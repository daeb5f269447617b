#!/usr/bin/env bash
# Runs in the i686 test machine at each test run: unpacks the clone's sources, its win32 build
# (test programs in build/win32/bin) and its shipped programs (dist/win32) at the same absolute
# paths as on the host (the CTest files name absolute paths; the test kit finds dist/win32 from
# bin/), gives the Wine session the prefix kept in the image, runs the win32 CTest entries and
# leaves the results in the shared folder. Programs must run from the machine's own disk: started from the 9p
# folder they crashed at their first instruction.
set -uo pipefail
source /host/job.env   # SOURCE_DIR, RELIABILITY_CODES, CTEST_ARGS, GTEST_FILTER, RELIABILITY_SEED/METHOD
[[ -n ${GTEST_FILTER:-} ]] && export GTEST_FILTER
[[ -n ${RELIABILITY_SEED:-} ]] && export VELORIN_RELIABILITY_SEED=$RELIABILITY_SEED
[[ -n ${RELIABILITY_METHOD:-} ]] && export VELORIN_RELIABILITY_METHOD=$RELIABILITY_METHOD
tar -C / -xf /host/payload.tar || exit 1
build=$SOURCE_DIR/build/win32
mkdir -p "$build/wine-session"
rm -rf "$build/wine-session/prefix"
cp -a /opt/velorin/prefix "$build/wine-session/prefix" || exit 1
cd "$SOURCE_DIR" || exit 1
echo "i686 machine: $(uname -srm), $(nproc) processors; wine $(wine --version 2>/dev/null)"
# CTEST_ARGS: a person's choice of programs (VELORIN_I686_CTEST_ARGS), split at spaces.
# shellcheck disable=SC2086
VELORIN_RELIABILITY_CODES=$RELIABILITY_CODES ctest --preset win32 ${CTEST_ARGS:-} 2>&1 | tee /host/ctest.log
status=${PIPESTATUS[0]}
cp "$build/Testing/Temporary/LastTest.log" /host/ 2>/dev/null
cp "$build"/brisquet-window.png "$build"/velorin-settings.png /host/ 2>/dev/null
exit "$status"
