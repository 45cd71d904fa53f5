#!/usr/bin/env bash
# The breaks' substitutions are perl's, with perl's $1, never the shell's.
# shellcheck disable=SC2016
# How many wrong implementations of the seam the contract suite refuses: each
# break below is one small change to the simulated Mac (a dropped check, a
# swapped value, a missing refusal), made alone in a scratch copy of the
# tree, built, and run against `ctest -R ^Contract`. A maintainer's tool, not
# part of the project's check.
#
#   scripts/audit-contract.sh              the breaks M01-M42, contract suite
#   scripts/audit-contract.sh --all        also the whole suite (column A)
#   scripts/audit-contract.sh --plumbing   also M43-M48, counted apart
#   scripts/audit-contract.sh M05 M31      only these breaks
#   scripts/audit-contract.sh --logs DIR   keeps each run's CTest log in DIR
#
# The tree it runs from is never written to: the working tree as it is
# (tracked and untracked files, ignored ones left out) is copied into a
# temporary folder, built there once, and rebuilt after each break. The
# folder goes when the script ends, however it ends (Ctrl-C included).
#
# Each break is one line: its kind (core: counted; apart: run but not
# counted; plumbing: with --plumbing, counted apart), its id, its file in
# src/platform/sim/, what it does, and one or more perl substitutions, each
# of which must change the file. One that no longer matches is reported as
# "PATTERN GONE" and counted apart: edit its line to the code as it is now.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=6
test_jobs=10

# The breaks, in the order of the table.
breaks=()
core() { breaks+=("core" "$@" "|"); }
apart() { breaks+=("apart" "$@" "|"); }
plumbing() { breaks+=("plumbing" "$@" "|"); }

core M01 file_manager.cc "every failed stat is 'nothing' (EACCES -> kNothing)" 's/return errno == ENOENT/return true || errno == ENOENT/'
core M02 file_manager.cc "ENOENT -> kUnknown" 's/errno == ENOENT \|\| errno == ENOTDIR/errno == ENOTDIR/'
core M03 file_manager.cc "existence by lstat: a dangling link exists" 's/if \(stat\(host\.c_str\(\), &st\) == 0\)/if (lstat(host.c_str(), &st) == 0)/'
core M04 file_manager.cc "existence: the Bin's privacy dropped" 's/if \(sim::ReachesBin\(host\)\) return Existence::kUnknown;//'
core M05 url.cc "/private taken off whether or not the shorter path exists" 's/ExistenceAtPath\(resolved\.substr\(8\)\) == Existence::kExists/true/'
core M06 url.cc "resolution into the Bin gives a path instead of null" 's/if \(reached_bin\) return nullptr;//'
core M07 session.cc "a path that resolves only in part is kept whole as written" 's/return NormalizePath\(resolved \+ path\.substr\(end\)\);/return end == path.size() ? NormalizePath(resolved) : path;/'
core M08 session.cc "a link in the last component is not resolved" 's/for \(std::size_t end = path\.size\(\);/for (std::size_t end = path.rfind(\x27\/\x27);/'
core M09 folder.cc "OpenFolder without O_NOFOLLOW (opens a link's target)" 's/O_DIRECTORY \| O_NOFOLLOW \| O_CLOEXEC/O_DIRECTORY | O_CLOEXEC/'
core M10 folder.cc "OpenFolder: the Bin's privacy dropped" 's/ \|\| sim::ReachesBin\(host\)\) return nullptr;/) return nullptr;/'
core M11 folder.cc "PathOfFolder stale: the first answer for a folder is kept" 's/^#include <filesystem>$/#include <filesystem>\n#include <map>/m' 's/const std::string host = folder \? HostPathOf\(folder\) : "";/static std::map<int, std::string> seen;\n  const std::string host = folder ? seen.emplace(folder->fd, HostPathOf(folder)).first->second : "";/'
core M12 folder.cc "a removed folder (no links left) still says where it was" 's/ && st\.st_nlink != 0//'
core M13 folder.cc "PathOfFolder: the root not taken off (host path)" 's/return host\.empty\(\) \? "" : sim::MacPath\(host\);/return host;/'
core M14 plist.cc "Info.plist: a link inside the bundle is not followed" 's/O_RDONLY \| O_NONBLOCK/O_RDONLY | O_NOFOLLOW | O_NONBLOCK/'
core M15 plist.cc "Info.plist: a file that is not regular (FIFO) is opened and read" 's/ && S_ISREG\(st\.st_mode\)//'
core M16 ../folder.h "Info.plist size bound 1 MiB -> 16 MiB" 's/kMaxInfoPlistBytes = 1 << 20/kMaxInfoPlistBytes = 16 << 20/'
core M17 folder.cc "IdentifierInFolder: the Bin's privacy dropped" 's/if \(here\.empty\(\) \|\| sim::ReachesBin\([^)]*\)\)/if (here.empty())/'
core M18 session.cc "the Bin is not private anywhere" 's/(\*reached_bin =)/$1 false \&\& (/' 's/(IsOrIsIn\(resolved, ResolveLinks\(bin\)\));/$1);/'
core M19 file_manager.cc "the move lands beside the old place (renamed 'X 2.app')" 's/bin = sim::HomeBin\(\);/bin = sim::HostPath(sim::Parent(mac));/'
core M20 file_manager.cc "moving a link moves its target" 's/const std::string item = sim::HostPath\(mac\), bin/bool ignored = false;\n  const std::string item = sim::ResolveLinksOutsideBins(sim::HostPath(mac), &ignored), bin/'
core M21 file_manager.cc "a name collision in the Bin replaces the item there" 's/RENAME_NOREPLACE/0/'
core M22 file_manager.cc "resulting URL is the item's old path" 's/: FileURLWithPath\(sim::MacPath\(moved_to\)\)/: FileURLWithPath(path)/'
core M23 file_manager.cc "resulting URL null after a move (the header allows it)" 's/\*resulting =\s*moved_to\.empty\(\) \?/*resulting = true ?/'
# M24 (an item on another volume goes to the home Bin) is gone with what it
# broke: the simulated Mac has one volume now, and moves within it only.
core M25 process.cc "entries no longer live are listed (liveness dropped in listing)" 's/const bool live = app\.entry >= 0 && StillCheckedIn\(app\.entry, app\.pid\);/const bool live = app.entry >= 0;/'
core M26 running_application.cc "terminate by pid with no liveness test (reused pid signalled)" 's/sim::SignalIfStillCheckedIn\(\s*app->entry, app->pid, app->pidfd, SIGTERM\)/kill(app->pid, SIGTERM) == 0/'
# M27 and M29 break the sending helper that terminate calls for a checked-in
# app (the fault switch's kill of Tesvar goes through it too).
core M27 process.cc "terminate without the liveness test (pidfd of a process that exec'd)" 's/if \(!StillCheckedIn\(entry, pid\)\) return false;//'
core M28 running_application.cc "terminate sends SIGKILL" 's/SIGTERM/SIGKILL/g'
core M29 process.cc "terminate sends two SIGTERMs (kill and pidfd)" 's/(if \(!StillCheckedIn\(entry, pid\)\) return false;)/$1\n  kill(pid, signal);/'
core M30 running_application.cc "isTerminated by the pid's existence, not the check-in" 's/return !sim::StillCheckedIn\(app->entry, app->pid\);/return kill(app->pid, 0) != 0;/'
core M31 running_application.cc "an app opened but not checked in is not listed" 's/if \(child->identifier != identifier \|\|/if (true || child->identifier != identifier ||/'
core M32 running_application.cc "the identifier filter dropped (every check-in listed)" 's/sim::CheckedInAt\(sim::CurrentSettings\(\)\.root, identifier\)/sim::CheckedInAt(sim::CurrentSettings().root)/'
core M33 workspace.cc "open: apps this process opened not counted as running (second open starts another)" 's/found \|= child->resolved == resolved;/found |= false && child->resolved == resolved;/'
core M34 workspace.cc "open: checked-in apps not counted as running" 's/found \|= sim::ResolveLinksOutsideBins/found |= false && sim::ResolveLinksOutsideBins/'
core M35 workspace.cc "opening a Settings pane also opens /Applications/Tesvar.app" 's/(event\["url"\] = url->text;\n\s*sim::RecordEvent\(event\);)/$1\n  OpenApplicationAtURL(FileURLWithPath("\/Applications\/Tesvar.app"), nullptr);/'
core M36 workspace.cc "open: an app in the Bin can be started" 's/const bool running = !in_bin && /const bool running = /' 's/!in_bin && !running && Launch/!running && Launch/'
core M37 task.cc "exit status: every exit reads 0" 's/return WEXITSTATUS\(status\);/return 0;/'
core M38 task.cc "task terminate sends SIGKILL" 's/task->process->Signal\(SIGTERM\)/task->process->Signal(SIGKILL)/'
core M39 task.cc "task terminate sends nothing" 's/task->process->Signal\(SIGTERM\);//'
core M40 task.cc "task output not sent to the null device" 's/task->output_to_null && task->error_to_null\);/false);/'
# M41: after an exit the slice polls nothing more and sleeps to its date.
core M41 process.cc "a slice never ends early on a watched exit" 's/\+\+slices\.ended_early;\n(\s*)return;/fds.clear();\n$1continue;/'
core M42 process.cc "a slice overruns its date by 0.3 s" 's/deadline - std::chrono::steady_clock::now\(\)/deadline + std::chrono::milliseconds(300) - std::chrono::steady_clock::now()/'
plumbing M43 answers.cc "pressed button's result off by one" 's/: 1000 \+ \(button - alert\.buttons\.begin\(\)\);/: 1001 + (button - alert.buttons.begin());/'
plumbing M44 dialog.cc "checkbox setState: ignored" 's/checkbox->state = state;/(void)state;/'
plumbing M45 dialog.cc "no answer left: the first button is pressed instead of -1001" 's/ModalResponse result = sim::kRefusedResult;/ModalResponse result = kFirstButtonReturn;/'
plumbing M46 events.cc "event log opened with O_TRUNC instead of O_APPEND" 's/O_WRONLY \| O_APPEND \| O_CREAT/O_WRONLY | O_TRUNC | O_CREAT/'
plumbing M47 file_manager.cc "trash event says moved:true always" 's/event\["moved"\] = !moved_to\.empty\(\);/event["moved"] = true;/'
plumbing M48 session.cc "own bundle: any folder X/Contents/MacOS counts, not only X.app" 's/name\.size\(\) > 4 && name\.ends_with\("\.app"\)/true/'

usage() {
  echo "usage: scripts/audit-contract.sh [--all] [--plumbing] [--logs DIR] [ID...]"
}

whole_suite=false
with_plumbing=false
keep_logs=""
only=()
while [ $# -gt 0 ]; do
  case $1 in
    --all) whole_suite=true ;;
    --plumbing) with_plumbing=true ;;
    --logs)
      [ $# -ge 2 ] || { usage >&2; exit 2; }
      mkdir -p "$2"
      keep_logs=$(cd "$2" && pwd)
      shift
      ;;
    M[0-9][0-9]) only+=("$1") ;;
    -h | --help) usage; exit 0 ;;
    *) usage >&2; exit 2 ;;
  esac
  shift
done

# Everything the audit makes lies here, and goes with it.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tesvar-audit-XXXXXX")
cleanup() {
  [ -z "$keep_logs" ] || cp -r "$scratch/logs/." "$keep_logs/" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP
# Open to others as /tmp is: run as root, some tests run the tool as an
# ordinary user in folders made under TMPDIR.
chmod 755 "$scratch"
tree=$scratch/tree
build=$scratch/build
logs=$scratch/logs
mkdir -p "$tree" "$logs" "$scratch/tmp"
chmod 755 "$scratch/tmp"
export TMPDIR=$scratch/tmp

say() { echo "audit: $*" >&2; }

# The working tree as it is, uncommitted changes included.
copy_tree() {
  git -C "$repo" ls-files -z --cached --others --exclude-standard |
    (cd "$repo" && tar --null --ignore-failed-read -T - -cf -) |
    tar -xf - -C "$tree"
}

# The test binary and what its tests run; everything with --all.
build_tree() {
  local targets=(--target tesvar_tests)
  ! $whole_suite || targets=()
  cmake --build "$build" -j "$jobs" "${targets[@]}" >"$logs/build" 2>&1
}

# Whether the tests matching |regex| all pass; their log in $logs/$2.
suite_passes() {
  ctest --test-dir "$build" -j "$test_jobs" --timeout 120 -R "$1" \
    >"$logs/$2" 2>&1
}

# The tests that failed, from a CTest log.
failed_tests() {
  sed -n 's/^[[:space:]]*[0-9]* - \([^ ]*\) .*/\1/p' "$1" | tr '\n' ' '
}

# Applies each substitution to |file|; false, saying which, when one
# changes nothing.
apply_break() {
  local id=$1 file=$2
  shift 2
  local substitution before
  for substitution in "$@"; do
    before=$(cat "$file")
    perl -0777 -i -pe "$substitution" "$file"
    if [ "$before" == "$(cat "$file")" ]; then
      say "$id: PATTERN GONE in ${file#"$tree"/}: $substitution"
      return 1
    fi
  done
}

is_chosen() {
  local id=$1 kind=$2 wanted
  if [ ${#only[@]} -gt 0 ]; then
    for wanted in "${only[@]}"; do [ "$wanted" == "$id" ] && return 0; done
    return 1
  fi
  [ "$kind" != plumbing ] || $with_plumbing
}

say "copying the tree to $tree"
copy_tree
say "building it once (later builds after each break are incremental)"
cmake -S "$tree" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  >"$logs/configure" 2>&1
if ! build_tree; then
  tail -n 20 "$logs/build" >&2
  say "the unbroken tree did not build (or the build was interrupted)"
  exit 1
fi
if ! suite_passes '^Contract' baseline; then
  say "the contract suite fails on the unbroken tree: $(failed_tests "$logs/baseline")"
  exit 1
fi

rows=()
declare -A caught=([core]=0 [apart]=0 [plumbing]=0)
declare -A counted=([core]=0 [apart]=0 [plumbing]=0)
declare -A whole=([core]=0 [apart]=0 [plumbing]=0)
gone=()
unbuilt=()
survivors=()
i=0
while [ $i -lt ${#breaks[@]} ]; do
  kind=${breaks[i]} id=${breaks[i + 1]} name=${breaks[i + 2]}
  change=${breaks[i + 3]}
  substitutions=()
  i=$((i + 4))
  while [ "${breaks[i]}" != "|" ]; do
    substitutions+=("${breaks[i]}")
    i=$((i + 1))
  done
  i=$((i + 1))
  is_chosen "$id" "$kind" || continue

  file=$tree/src/platform/sim/$name
  cp "$file" "$scratch/original"
  c=- a=-
  if ! apply_break "$id" "$file" "${substitutions[@]}"; then
    c="PATTERN GONE" a=""
    gone+=("$id")
  elif ! build_tree; then
    say "$id: the break does not build (see the lines below)"
    grep -m 5 'error' "$logs/build" >&2 || true
    c="BUILD FAILED" a=""
    unbuilt+=("$id")
  else
    counted[$kind]=$((counted[$kind] + 1))
    if suite_passes '^Contract' "$id.contract"; then
      [ "$kind" != core ] || survivors+=("$id")
    else
      c="✓"
      caught[$kind]=$((caught[$kind] + 1))
      say "$id caught by $(failed_tests "$logs/$id.contract")"
    fi
    if $whole_suite; then
      if ! suite_passes '.' "$id.all"; then
        a="✓"
        whole[$kind]=$((whole[$kind] + 1))
      fi
    else
      a=""
    fi
  fi
  # Restored with a new time, so that the next build compiles it again.
  cp "$scratch/original" "$file"
  say "$id [$kind]: contract ${c}"
  rows+=("| $id | \`$name\` | $change | $c | $a |")
done

echo
echo "| id | file | the change | C | A |"
echo "|---|---|---|---|---|"
printf '%s\n' "${rows[@]}"
echo
for kind in core apart plumbing; do
  [ "${counted[$kind]}" -gt 0 ] || continue
  line="$kind: the contract suite caught ${caught[$kind]} of ${counted[$kind]}"
  $whole_suite && line+=", the whole suite ${whole[$kind]}"
  echo "$line"
done
[ ${#survivors[@]} -eq 0 ] || echo "not caught (core): ${survivors[*]}"
if [ ${#gone[@]} -gt 0 ] || [ ${#unbuilt[@]} -gt 0 ]; then
  echo "NOT RUN: pattern gone: ${gone[*]:-none}; does not build: ${unbuilt[*]:-none}"
  echo "Update those lines of scripts/audit-contract.sh to the code as it is."
  exit 1
fi
