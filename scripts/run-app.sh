#!/usr/bin/env bash
# Sets up and builds the program alone (no tests), then starts it.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
# The packages first, then the display: one run tells what both lack, so a user on a
# fresh machine learns it all at the first try. (build.sh checks the packages again
# below, and finds them installed.)
setup=0
bash "$here/scripts/setup.sh" app || setup=$?
# Without a display the program cannot open its window: say so before a long build.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "This program needs a desktop session (or Xvfb): set DISPLAY or WAYLAND_DISPLAY." >&2
    exit 1
fi
[ "$setup" -eq 0 ] || exit "$setup"
bash "$here/scripts/build.sh" app
exec "${BUILD_DIR:-$here/build}/bin/pondwhirl-downloader"
