#!/usr/bin/env bash
# Run once in the i686 test machine when its image is made: makes the Wine template prefix of
# the test worlds with the session's own script (tests/wine/wine-session.sh, copied into the
# shared folder) and keeps it in the image as /opt/velorin/prefix; each test run links it in as
# its template, so wineboot (minutes under emulation) runs only here.
set -euo pipefail
state=/opt/velorin/template
rm -rf /opt/velorin && mkdir -p /opt/velorin
bash /host/wine/wine-session.sh template "$state"
mv "$state/prefix" /opt/velorin/prefix
mv "$state/made" /opt/velorin/desktop
rm -rf "$state"
du -sh /opt/velorin/prefix
