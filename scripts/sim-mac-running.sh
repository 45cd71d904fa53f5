#!/usr/bin/env bash
# What runs on the simulated Macs whose roots are given: the process id of
# every program checked in with one of them and still running as that
# program, one a line. A check-in is an entry in the Mac's
# /private/var/run/running-applications, held locked by its program while
# it runs; a shared lock is had only once it has ended
# (src/platform/sim/README.md, "Running applications"). The try-out and the
# test command find a simulated Mac's processes this way, the tests through
# the same entries.
#
#   scripts/sim-mac-running.sh ROOT...
set -u
for root in "$@"; do
  for entry in "$root/private/var/run/running-applications/"[0-9]*; do
    [ -f "$entry" ] || continue
    flock -s -n "$entry" true 2>/dev/null || echo "${entry##*/}"
  done
done
