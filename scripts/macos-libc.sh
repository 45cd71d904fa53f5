#!/usr/bin/env bash
# Prints where Apple's own macOS 13 C headers and libSystem's text stub lie
# once scripts/install-deps.sh has put them there, for the Mac build check
# (scripts/check-mac-build.sh): a cache of the machine's, outside the clone
# and never committed. TESVAR_MACOS_LIBC puts it elsewhere.
set -euo pipefail
echo "${TESVAR_MACOS_LIBC:-${XDG_CACHE_HOME:-$HOME/.cache}/tesvar/macos-13-libc}"
