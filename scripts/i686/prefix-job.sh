#!/usr/bin/env bash
# Run once in the i686 test machine when its image is made: makes the Wine prefix of the test
# session with the session's own script (tests/wine/wine-session.sh, copied into the shared
# folder) and keeps it in the image as /opt/velorin/prefix; each test run copies it into its
# session folder, so wineboot (minutes under emulation) runs only here.
set -euo pipefail
state=/opt/velorin/session
rm -rf /opt/velorin && mkdir -p /opt/velorin
bash /host/wine/wine-session.sh start "$state"
bash /host/wine/wine-session.sh stop "$state"
mv "$state/prefix" /opt/velorin/prefix
rm -rf "$state"
du -sh /opt/velorin/prefix
