#!/usr/bin/env bash
# Starts the tool in this terminal against a throwaway simulated Mac that has
# Tesvar installed and running, then shows what happened to it.
#
#   scripts/try.sh              the uninstaller (maintenance menu)
#   scripts/try.sh repair       the permission repair bundle
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" >/dev/null

case "${1:-uninstaller}" in
  repair) bundle="build/Tesvar Permission Repair.app" ;;
  *) bundle="build/Tesvar Uninstaller.app" ;;
esac

root=$(mktemp -d /tmp/tesvar-mac-XXXXXX)
trap 'kill "$app_pid" 2>/dev/null || true; rm -rf "$root"' EXIT
user_home=$(scripts/make-sim-mac.sh "$root" build/stand-in-tesvar)

export TESVAR_SIM_ROOT="$root" TESVAR_SIM_EVENTS="$root/events.log"
unset TESVAR_SIM_ANSWERS
"$root/Applications/Tesvar.app/Contents/MacOS/Tesvar" &
app_pid=$!

echo "A simulated Mac is at $root, with Tesvar running (process $app_pid)."
HOME="$user_home" "$bundle/Contents/MacOS/Tesvar Maintenance" </dev/tty

echo
echo "== Afterwards, on the simulated Mac =="
echo "Applications: $(find "$root/Applications" -mindepth 1 -maxdepth 1 -printf '%f  ')"
if [ -d "$root$user_home/.Trash" ]; then
  echo "The Bin ($user_home/.Trash):" \
       "$(find "$root$user_home/.Trash" -mindepth 1 -maxdepth 1 -printf '%f  ')"
else
  echo "The Bin: empty"
fi
if kill -0 "$app_pid" 2>/dev/null; then
  echo "Tesvar is still running."
else
  echo "Tesvar was asked to quit and did."
fi
echo "What tccutil was asked:"
sed 's/^/  /' "$root/tccutil.log" 2>/dev/null || echo "  nothing"
echo "What the tool asked of the desktop ($TESVAR_SIM_EVENTS):"
grep -v '"event":"alert"' "$TESVAR_SIM_EVENTS" | sed 's/^/  /' || true
