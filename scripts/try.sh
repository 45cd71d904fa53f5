#!/usr/bin/env bash
# Starts the tool in this terminal against a throwaway simulated Mac that has
# Tesvar installed and running, then shows what happened to it. However it
# ends (Ctrl-C included), every process the try-out started is stopped and
# waited for, and the simulated Mac's folder is removed. The exit status is
# 0 whenever the tool ran to its end, and 130 when Ctrl-C stopped it (the
# summary and the clean-up still come); 129 when its terminal was closed,
# 143 when it was sent SIGTERM (the clean-up still comes).
#
#   scripts/try.sh              the uninstaller (maintenance menu)
#   scripts/try.sh uninstaller  the same
#   scripts/try.sh repair       the permission repair bundle
#   scripts/try.sh -h | --help  what it takes, and nothing else
#
# Any other argument, or more than one, is refused by name with the usage
# line and status 2.
#
# With TESVAR_TRY_BUILD=DIR it takes the bundles and the stand-in Tesvar
# already built in DIR and builds nothing (the project's own test of this
# script does that).
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { echo "usage: scripts/try.sh [uninstaller|repair|-h|--help]"; }

print_help() {
  usage
  echo "  uninstaller   the uninstaller, with the maintenance menu (the default)"
  echo "  repair        the permission repair bundle"
  echo "  -h, --help    this text"
}

# Ends the script for an argument it does not take, naming it.
refuse() {
  echo "scripts/try.sh: no such choice: '$1'" >&2
  usage >&2
  exit 2
}

asked_for_help=
case "${1-uninstaller}" in
  uninstaller) bundle="Tesvar Uninstaller.app" ;;
  repair) bundle="Tesvar Permission Repair.app" ;;
  -h | --help) asked_for_help=1 ;;
  *) refuse "$1" ;;
esac
[ $# -le 1 ] || refuse "$2"
[ -z "$asked_for_help" ] || { print_help; exit 0; }

# The dialogs are drawn on the terminal and answered from its keyboard.
if ! { : </dev/tty; } 2>/dev/null; then
  echo "scripts/try.sh needs a terminal: it draws the tool's dialogs there" \
       "and reads your answers from the keyboard. Run it in a terminal" \
       "window, not from a pipe, a job or CI." >&2
  exit 2
fi

build=${TESVAR_TRY_BUILD:-}
if [ -z "$build" ]; then
  build=build
  scripts/install-deps.sh
  targets=(--target tesvar-bundles stand-in-tesvar)
  announcement="Building the two bundles and the stand-in Tesvar in build/"
  announcement+=" (how long the first build takes: README.md, \"Timings\")..."
  # Said only when there is something to build: before the first configure,
  # or at the first line in which the build compiles or links something.
  fresh=
  [ -f build/build.ninja ] || { fresh=1; echo "$announcement"; }
  if ! configured=$(cmake --preset default 2>&1); then
    echo "$configured" >&2
    exit 1
  fi
  # The build's own lines are said only when it fails: a build with nothing
  # to do would still say that it looked for new source files.
  if ! built=$(cmake --build --preset default -j "$(nproc)" "${targets[@]}" \
                 2>&1 |
               awk -v said="$fresh" -v announcement="$announcement" '
                 !said && / (Building|Linking) / {
                   print announcement > "/dev/stderr"; fflush("/dev/stderr")
                   said = 1
                 }
                 { print }'); then
    echo "$built" >&2
    echo "The build failed (see above)." >&2
    exit 1
  fi
fi

# The terminal's width; 80 when it does not say.
columns() {
  local size
  size=$(stty size </dev/tty 2>/dev/null) || size=
  size=${size##* }
  if [[ $size =~ ^[0-9]+$ ]] && [ "$size" -gt 0 ]; then
    echo "$size"
  else
    echo 80
  fi
}

# Each line of standard input wrapped at spaces to the terminal's width, one
# column short of its edge, indented by $1 spaces and its further lines by
# $2. A word longer than a line stays whole, on a line of its own.
wrap() {
  awk -v width="$(($(columns) - 1))" -v first="$1" -v rest="$2" '
    function spaces(n,  s) { s = ""; while (n-- > 0) s = s " "; return s }
    {
      text = $0; line = spaces(first); used = first; empty = 1
      while (match(text, /[^ ]+/)) {
        gap = substr(text, 1, RSTART - 1); word = substr(text, RSTART, RLENGTH)
        text = substr(text, RSTART + RLENGTH)
        if (!empty && used + length(gap) + length(word) > width) {
          print line; line = spaces(rest); used = rest; empty = 1
        }
        if (!empty) { line = line gap; used += length(gap) }
        line = line word; used += length(word); empty = 0
      }
      print line
    }'
}

# Says its arguments as one line, wrapped; its further lines indented by 2.
say() { printf '%s\n' "$*" | wrap 0 2; }

# The processes of the simulated Mac in $1, by process id: those that
# checked in with it (the stand-in Tesvar this script starts, and every
# Tesvar the tool opens).
processes_of() { scripts/sim-mac-running.sh "$1"; }

# Whether process $2 of the simulated Mac in $1 still runs.
is_running() { processes_of "$1" | grep -q -x -F "$2"; }

# The processes whose environment names $1 as their simulated Mac
# (TESVAR_SIM_ROOT), by process id: a Tesvar that the tool has just opened
# runs before it has checked in, and may not be found otherwise. The whole
# entry is compared as it is, never as a pattern: the folder's name may
# hold "c++", "[x]" or a line break.
# shellcheck disable=SC2317  # Called from the exit trap.
started_on() {
  local environ pid
  for environ in /proc/[0-9]*/environ; do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    names_root "$1" "$pid" && echo "$pid"
  done
}

# Whether process $2 was started with $1 as its simulated Mac. A process
# that has ended has no environment left to read.
# shellcheck disable=SC2317  # Called from the exit trap.
names_root() {
  local entry
  while IFS= read -r -d '' entry; do
    [[ $entry == "TESVAR_SIM_ROOT=$1" ]] && return 0
  done 2>/dev/null <"/proc/$2/environ"
  return 1
}

# Every process that the clean-up stops: those checked in with the
# simulated Mac in $1, and those started with it.
# shellcheck disable=SC2317  # Called from the exit trap.
all_processes_of() { { processes_of "$1"; started_on "$1"; } | sort -un; }

# Whether process $2 is still one of those.
# shellcheck disable=SC2317  # Called from the exit trap.
belongs_to() { is_running "$1" "$2" || names_root "$1" "$2"; }

# Kills every process of the simulated Mac in $1 and waits until each has
# ended. Each is tested again right before the signal, so that no process
# that took an ended one's id is signalled.
# shellcheck disable=SC2317  # Called from the exit trap.
stop_processes_of() {
  local pid
  for pid in $(all_processes_of "$1"); do
    belongs_to "$1" "$pid" && kill -KILL "$pid" 2>/dev/null
  done
  for pid in $(all_processes_of "$1"); do
    for _ in $(seq 500); do
      belongs_to "$1" "$pid" || break
      sleep 0.01
    done
  done
  [ -z "$(all_processes_of "$1")" ]
}

root=
# The exit trap. Nothing in it can end the script early or change its
# status: the terminal may be gone (closed, status 129), and then every
# line said to it fails, after the clean-up has been done all the same.
# shellcheck disable=SC2317  # The exit trap.
cleanup() {
  local status=$?
  set +e
  trap '' INT HUP TERM  # A second signal does not cut the clean-up short.
  [ -n "$root" ] || exit "$status"
  if stop_processes_of "$root"; then
    wait 2>/dev/null  # Reaps this script's own children.
    rm -rf "$root" 2>/dev/null || { stop_processes_of "$root"; rm -rf "$root"; }
  fi 2>/dev/null
  if [ -e "$root" ] || [ -n "$(all_processes_of "$root" 2>/dev/null)" ]; then
    say "Could not clean up the simulated Mac at $root." >&2 2>/dev/null
    exit 1
  fi
  say "Every process of the simulated Mac was stopped and its folder removed." \
    2>/dev/null
  exit "$status"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 143' TERM
trap 'exit 130' INT

# The install path, as the tool itself reports it (AppPath).
tool="$build/$bundle/Contents/MacOS/Tesvar Maintenance"
app_path=$("$tool" --plan | jq -r .app_path)

root=$(mktemp -d "${TMPDIR:-/tmp}/tesvar-mac-XXXXXX")
user_home=$(scripts/make-sim-mac.sh "$root" "$build/stand-in-tesvar")
events="$root/events.log"
unset TESVAR_SIM_ROOT TESVAR_SIM_ANSWERS TESVAR_SIM_EVENTS

TESVAR_SIM_ROOT="$root" "$root$app_path/Contents/MacOS/Tesvar" &
app_pid=$!
# Not a job of this script's: when the cleanup stops it, bash says nothing
# ("Killed ...") of it.
disown "$app_pid"
# It checks in once it answers a quit request as an app does; the tool must
# not find it before that.
for _ in $(seq 500); do
  [ -e "$root/private/var/run/running-applications/$app_pid" ] && break
  sleep 0.01
done
# Found as the cleanup would find it, or the cleanup could not stop it. It
# is this script's own child, not yet reaped: its id is still its own.
if ! is_running "$root" "$app_pid"; then
  echo "The stand-in Tesvar (process $app_pid) did not check in where" \
       "this script can see it; stopping." >&2
  kill -KILL "$app_pid" 2>/dev/null
  for _ in $(seq 500); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.01
  done
  exit 1
fi

say "A simulated Mac is at $root, with Tesvar running (process $app_pid)."
# From here Ctrl-C ends the tool, and the script goes on to say what
# happened, then cleans up.
interrupted=
trap 'interrupted=1' INT
tool_status=0
HOME="$user_home" TESVAR_SIM_ROOT="$root" TESVAR_SIM_EVENTS="$events" \
  "$tool" </dev/tty ||
  tool_status=$?
# The tool ran: from here on a step that fails leaves a line out of the
# summary, never the script's status.
set +e

# "a  b  c", or "nothing" for an empty folder.
listing() {
  local names joined
  mapfile -d '' names < <(find "$1" -mindepth 1 -maxdepth 1 -printf '%f\0' \
                            2>/dev/null)
  [ ${#names[@]} -gt 0 ] || { echo nothing; return; }
  printf -v joined '%s  ' "${names[@]}"
  echo "${joined%  }"
}

# The privacy panes by their System Settings anchor, as the tool's table of
# privacy services names them (src/shared/services.h, one row a line):
# {"Privacy_Accessibility": "Accessibility", ...}.
pane_names() {
  sed -n 's/^ *{"[^"]*", "\([^"]*\)", "\([^"]*\)"},$/\2\t\1/p' \
    src/shared/services.h |
    jq -R -n '[inputs | split("\t") | {(.[0]): .[1]}] | add // {}'
}

# The event log $1 (one JSON object a line, as src/platform/sim/README.md
# describes it) in plain words, one line an event, dialogs left out:
# "open-url x-apple.systempreferences:...", "trash /Applications/Tesvar.app
# to /Users/you/.Trash/Tesvar.app (moved)". An event it does not know is
# given with every member's name and value; a line cut short as it is.
# Control characters in a value stay escaped, so that none breaks the line.
plain_events() {
  jq -R -r --argjson panes "$(pane_names)" '
    # A value in words: a string as its text, an array as its items with
    # spaces between them, anything else as written.
    def words:
      if type == "string" then .
      elif type == "array" then map(words) | join(" ")
      else tojson end;
    def started: if .started then " (started)" else " (not started)" end;
    . as $line
    | (try fromjson catch null) as $e
    | if ($e | type) != "object" then
        if $line | startswith("{\"event\":\"alert\"") then empty
        else "(a line cut short) " + $line end
      elif $e.event == "alert" then empty
      elif $e.event == "launch" then
        "launch \($e.path)"
        + (($e.args // []) | if length == 0 then "" else " " + words end)
        + ($e | started)
      elif $e.event == "activate" then
        "activate (the tool came to the front, to show its dialogs)"
      elif $e.event == "open-app" then
        "open-app \($e.path)"
        + (if $e.brought_to_front then " (it ran already: brought to the front)"
           else ($e | started) end)
      elif $e.event == "open-url" then
        "open-url \($e.url)"
        + ($panes[$e.url | tostring | split("?") | .[1] // ""]
           | if . == null then "" else " (the \(.) pane)" end)
      elif $e.event == "reveal" then
        "reveal \($e.paths | words) (shown in Finder)"
      elif $e.event == "app-terminate" then
        "app-terminate \($e.path) (process \($e.pid))"
      elif $e.event == "trash" then
        "trash \($e.path)"
        + (if $e.to == null then "" else " to \($e.to)" end)
        + (if $e.moved then " (moved)" else " (not moved)" end)
      elif $e.event == "task-terminate"
      then
        [$e.event, ($e | to_entries[] | select(.key != "event")
                    | .value | words | select(. != ""))] | join(" ")
      else
        # One the summary does not know: every member, with its name.
        [$e.event, ($e | to_entries[] | select(.key != "event")
                    | .key + (.value | words
                              | if . == "" then "" else " " + . end))]
        | join(" ")
      end
    | gsub("(?<c>[\u0000-\u001f])"; .c | tojson | .[1:-1])
  ' "$1"
}

echo
if [ -n "$interrupted" ]; then
  say "(Ctrl-C: the tool was stopped.)"
elif [ "$tool_status" -ne 0 ]; then
  say "(The tool ended with status $tool_status; it should always end with 0.)"
fi
say "== Afterwards, on the simulated Mac =="
app_folder=$(dirname "$app_path")
say "${app_folder##*/}: $(listing "$root$app_folder")"
# "nothing" too when the Bin's folder was never made.
say "The Bin ($user_home/.Trash): $(listing "$root$user_home/.Trash")"
asked=no
grep -q "\"event\":\"app-terminate\",\"pid\":$app_pid,.*\"sent\":true" \
  "$events" 2>/dev/null &&
  asked=yes
if is_running "$root" "$app_pid"; then
  [ $asked = yes ] && how="was asked to quit but runs on" ||
    how="was not asked to quit by the tool; it runs on"
  how+=" until this script stops it"
else
  [ $asked = yes ] && how="was asked to quit and did" || how="has ended"
fi
say "Tesvar (process $app_pid, started by this script) $how."
# Tesvar opened by the tool: every other stand-in that runs from the
# simulated Mac now.
opened=$(grep -c '"event":"open-app".*"started":true' "$events" 2>/dev/null)
if [ "${opened:-0}" -gt 0 ]; then
  times="$opened times"
  [ "$opened" -eq 1 ] && times=once
  running=()
  for pid in $(processes_of "$root"); do
    [ "$pid" != "$app_pid" ] && running+=("$pid")
  done
  if [ ${#running[@]} -gt 0 ]; then
    say "The tool opened Tesvar again ($times): still running as process" \
        "${running[*]}, until this script stops it."
  else
    say "The tool opened Tesvar again ($times); it has ended since."
  fi
fi
say "What tccutil was asked:"
asked_of_tccutil=$(wrap 2 4 2>/dev/null <"$root/tccutil.log")
echo "${asked_of_tccutil:-  nothing}"
say "What the tool asked of the desktop:"
desktop=$(plain_events "$events" 2>/dev/null | wrap 2 4)
echo "${desktop:-  nothing}"
# Ctrl-C stopped the tool: the try-out did not run to its end.
[ -z "$interrupted" ] || exit 130
exit 0
