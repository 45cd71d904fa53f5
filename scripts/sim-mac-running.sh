#!/usr/bin/env bash
# What runs on the simulated Macs whose roots are given: the process id of
# every program checked in with one of them and still running as that
# program, one a line. A check-in is an entry in the Mac's
# /private/var/run/running-applications, named after its program's process
# id, over which that program holds a write lock (fcntl(2), a record lock)
# while it runs (src/platform/sim/README.md, "Running applications"). The
# kernel lists record locks in /proc/locks by holder and inode: an entry is
# live when the process it is named after holds such a lock on its inode.
# The try-out and the test command find a simulated Mac's processes this
# way, the tests through the same entries.
#
#   scripts/sim-mac-running.sh ROOT...
set -u
entries=()
for root in "$@"; do
  for entry in "$root/private/var/run/running-applications/"[0-9]*; do
    [ -f "$entry" ] || continue
    pid=${entry##*/}
    [[ $pid =~ ^[1-9][0-9]*$ ]] || continue
    inode=$(stat -c %i -- "$entry" 2>/dev/null) || continue
    entries+=("$pid $inode")
  done
done
# Read after the entries are found: an entry is locked before it is put in
# place, so a program whose entry was found has its lock listed by now.
locks=$(</proc/locks) || { echo "$0: cannot read /proc/locks" >&2; exit 1; }
for found in "${entries[@]}"; do
  pid=${found% *}
  inode=${found#* }
  # "ID: POSIX  ADVISORY  WRITE PID MAJOR:MINOR:INODE START END"
  if grep -q -E "^[0-9]+: POSIX +ADVISORY +WRITE +$pid [0-9a-f]+:[0-9a-f]+:$inode " \
       <<<"$locks"; then
    echo "$pid"
  fi
done
