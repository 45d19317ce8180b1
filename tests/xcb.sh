#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a test program on the xcb platform under a virtual X server, where the keys, focus and
# window places are those of an X11 desktop (the offscreen platform hides them).
#   xcb.sh SCREEN PROGRAM [ARGUMENT...]     SCREEN as Xvfb takes it, e.g. 1600x1200x24
# Exits 77 (CTest's skip) with a message when xvfb-run is missing.
set -euo pipefail
screen=$1
shift
if ! command -v xvfb-run >/dev/null; then
    echo "SKIPPED: xvfb-run is not installed (Debian's xvfb; ./run test installs it)" >&2
    exit 77
fi
export QT_QPA_PLATFORM=xcb
# The X keyboard library copies names out of the server's replies with strndup, bounded by their
# length and not ended by a NUL: under the address sanitizer's strict string checks that reads as
# an overflow in the system's library, so its strndup is left unchecked (the program's own are few).
[[ -z ${ASAN_OPTIONS:-} ]] || export ASAN_OPTIONS="$ASAN_OPTIONS:intercept_strndup=0"
exec xvfb-run -a -s "-screen 0 $screen" "$@"
