#!/usr/bin/env bash
# The project's whole check, as CI runs it (.ci/run). What it runs, in which
# order: README.md, "Try it, and test it"; how long that takes: README.md,
# "Timings". On a Mac it runs scripts/test-mac.sh instead, quick or not.
#
#   scripts/test.sh          every step
#   scripts/test.sh quick    the same without the sanitizer build and suite
#                            and the repeat step, for while you work
#
# It prints the steps, what fails (in full), the tests skipped and a
# closing summary; each step's whole output goes to a file in
# build/test-logs/, named after the step.
#
# Sourced rather than run, it defines its steps and runs nothing, so that a
# test can call one.
set -euo pipefail

# Each step's whole output from the last run, under the project folder.
logs_dir=build/test-logs

# Where the project's scripts are, however this one was reached.
scripts_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

usage() { echo "usage: scripts/test.sh [quick]"; }

# Ends the script for an argument it does not take, naming it.
refuse() {
  echo "scripts/test.sh: no such choice: '$1'" >&2
  usage >&2
  exit 2
}

install_deps() {
  scripts/install-deps.sh
}

# A fresh folder for this run's logs.
start_logs() {
  rm -rf "$logs_dir"
  mkdir -p "$logs_dir"
  echo "Each step's whole output goes to $logs_dir/."
}

# Runs the command after LOG with its whole output in LOG. When it fails,
# prints that output but the build's progress lines, says where the log
# is, and fails.
logged() {
  local log=$1
  shift
  if ! "$@" >"$log" 2>&1; then
    grep -v -E '^\[[0-9]+/[0-9]+\] ' "$log" >&2 || true
    echo "Failed: $*; its whole output is in $log." >&2
    exit 1
  fi
}

# CTest's lines as they come, without the start and pass line of each test:
# what failed, with its output, what was skipped, and the totals.
without_passes() {
  grep --line-buffered -v -E \
    '^ *Start +[0-9]+: |^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* +Passed +[0-9.]+ sec$' ||
    true
}

# Runs CTest with the arguments after LOG, its whole output in LOG, the
# output of each failed test printed in full; fails when a test failed.
run_ctest() {
  local log=$1
  shift
  if ! ctest "$@" --output-on-failure 2>&1 | tee "$log" | without_passes; then
    echo "Failed: ctest $*; its whole output is in $log." >&2
    exit 1
  fi
}

# Everything the run makes in the temporary folder, and every process it
# starts, can be told from what other work on the machine does.
make_run_tmp() {
  run_tmp=$(mktemp -d "${TMPDIR:-/tmp}/tesvar-test-XXXXXX")
  # Open to others as /tmp is: run as root, some tests run the tool as an
  # ordinary user in folders made here.
  chmod 755 "$run_tmp"
  export TMPDIR=$run_tmp
  trap 'rm -rf "$run_tmp"' EXIT
}

# Every C++, Objective-C++ and header file, against the project's
# .clang-format.
check_formatting() {
  echo "== formatting"
  local files=(src tests bench mac-sdk-stand-in packaging -type f
               \( -name '*.cc' -o -name '*.h' -o -name '*.mm' \))
  formatted=$(find "${files[@]}" | wc -l)
  find "${files[@]}" -exec clang-format --dry-run --Werror {} +
  echo "$formatted files, as .clang-format has them"
}

check_scripts() {
  echo "== shell scripts"
  scripts=(scripts/*.sh .ci/run bench/run.sh)
  shellcheck "${scripts[@]}"
  echo "${#scripts[@]} scripts, no findings"
}

check_mac_build() {
  echo "== the macOS side, built and linked for 64-bit Arm (not run)"
  logged "$logs_dir/mac-build.log" scripts/check-mac-build.sh
  tail -n 1 "$logs_dir/mac-build.log"
}

# "N tests" from a CTest log, with the skipped ones said.
suite_result() {
  local total skipped
  total=$(grep -o 'tests failed out of [0-9]*' "$1" | grep -o '[0-9]*$')
  skipped=$(grep -c '(Skipped)$' "$1" || true)
  if [ "$skipped" -gt 0 ]; then
    echo "$total tests ($skipped of them skipped)"
  else
    echo "$total tests"
  fi
}

# Each test that CTest's log LOG lists as skipped, with its reason: CTest
# keeps a passing test's output to itself, so the skipped ones are run
# again, alone, from the build folder BUILD, and GoogleTest's reason read.
print_skips() {
  local names
  names=$(sed -n 's/^[[:space:]]*[0-9]* - \([^ ]*\) (Skipped)$/\1/p' "$1" |
            paste -sd : -)
  [ -n "$names" ] || return 0
  echo "Skipped, and why:"
  "$2/tesvar_tests" --gtest_filter="$names" 2>&1 | awk '
    /^\[ RUN/ { name = $NF; why = ""; reading = 0; next }
    / Skipped$/ { reading = 1; next }
    /^\[  SKIPPED \]/ && reading { print "  " name ": " why; reading = 0; next }
    reading && NF { why = why (why == "" ? "" : " ") $0 }'
}

# Builds PRESET (only TARGET and what it needs, when one is named) and runs
# its tests; suites[PRESET] says how many passed.
run_suite() {
  local preset=$1 target=()
  [ $# -lt 2 ] || target=(--target "$2")
  local log="$logs_dir/$preset-tests.log"
  echo "== $preset build and tests"
  logged "$logs_dir/$preset-configure.log" cmake --preset "$preset"
  logged "$logs_dir/$preset-build.log" \
    cmake --build --preset "$preset" -j "$jobs" "${target[@]}"
  run_ctest "$log" --preset "$preset" -LE sweep -j "$test_jobs"
  suites[$preset]=$(suite_result "$log")
  print_skips "$log" "$(preset_build_dir "$preset")"
}

# Where PRESET builds, as CMakePresets.json says.
preset_build_dir() {
  jq -r --arg p "$1" \
    '.configurePresets[] | select(.name == $p) | .binaryDir' CMakePresets.json |
    sed "s|\${sourceDir}|$PWD|"
}

# How many runs the sweep made, from the "shard N: R runs" lines in the
# file $1.
sweep_runs() {
  { grep -o 'shard [0-9]*: [0-9]* runs' "$1" || true; } |
    awk '{ runs += $3 } END { print runs + 0 }'
}

# Every fault of the simulated Mac's fault switch at every call of both
# jobs, and every ordered pair of them (tests/sweep_e2e_test.cc), in
# shards side by side.
run_sweep() {
  echo "== the sweep: every fault at every call"
  local start=$SECONDS runs
  # Each shard says "shard N: R runs; ..." in its output, which CTest keeps
  # to itself for a test that passed but writes into its JUnit report.
  run_ctest "$logs_dir/sweep.log" --preset default -L sweep -j "$test_jobs" \
    --output-junit "$PWD/$logs_dir/sweep.xml"
  runs=$(sweep_runs "$logs_dir/sweep.xml")
  sweep="$(suite_result "$logs_dir/sweep.log"), $runs runs, in"
  sweep+=" $((SECONDS - start)) s"
  echo "The sweep's $(suite_result "$logs_dir/sweep.log") made $runs runs."
}

# A test that passes only most of the time hides a fault in the test or in
# the tool. The Release run's timings say which tests are quick.
repeat_quick_tests() {
  echo "== every test under a second, $repeats times over, with more jobs than cores"
  local fast log start
  fast=$(awk '$1 == "---" { exit } $3 < 1.0 { gsub(/[.]/, "\\.", $1); print $1 }' \
           build/Testing/Temporary/CTestCostData.txt | paste -sd '|' -)
  [ -n "$fast" ] || { echo "no timings from the Release run" >&2; exit 1; }
  log="$logs_dir/repeat.log"
  start=$SECONDS
  # Four to a core: the tests mostly wait on the processes they start.
  if ! ctest --preset default -R "^($fast)\$" --repeat until-fail:"$repeats" \
         -j $((jobs * 4)) --output-on-failure >"$log" 2>&1; then
    # The failures in full, without the thousands of lines of passes.
    without_passes <"$log"
    echo "Failed: a quick test, repeated; the whole output is in $log." >&2
    exit 1
  fi
  quick=$(grep -o 'tests failed out of [0-9]*' "$log" | grep -o '[0-9]*$')
  echo "$quick tests, $repeats times each: all passed in $((SECONDS - start)) s"
}

# The processes started by the run: TMPDIR is in their environment (or a
# folder under it), or their program lies in it. Both are compared as they
# are, never as a pattern: the folder's name may hold "c++", "[x]" or a
# newline. The looking is done with a TMPDIR of its own, so that what it
# starts does not find itself.
leftover_processes() {
  # Every process would match an empty name.
  [ -n "${run_tmp:-}" ] || { echo "leftover_processes: no run_tmp" >&2; return 1; }
  (
    export TMPDIR=/tmp
    local environ entry exe target folder
    {
      for environ in /proc/[0-9]*/environ; do
        while IFS= read -r -d '' entry; do
          if [[ $entry == "TMPDIR=$run_tmp" || $entry == "TMPDIR=$run_tmp/"* ]]
          then
            environ=${environ#/proc/}
            echo "${environ%/environ}"
            break
          fi
        done 2>/dev/null <"$environ" || true  # Gone, or not ours to read.
      done
      # Each link and its target, NUL-terminated: a target may hold a
      # newline.
      find /proc/[0-9]*/exe -maxdepth 0 -printf '%p\0%l\0' 2>/dev/null |
        while IFS= read -r -d '' exe && IFS= read -r -d '' target; do
          if [[ $target == "$run_tmp/"* ]]; then
            exe=${exe#/proc/}
            echo "${exe%/exe}"
          fi
        done
      # What still runs on a simulated Mac that the run left behind, by its
      # check-ins, whatever its environment says.
      find "$run_tmp" -path '*/private/var/run/running-applications' \
        -type d -print0 2>/dev/null |
        while IFS= read -r -d '' folder; do
          "$scripts_dir/sim-mac-running.sh" \
            "${folder%/private/var/run/running-applications}"
        done
    } | sort -un
  ) || true
}

# Fails, naming them, when the run left a folder in its temporary folder or
# a process running; kills those processes.
check_leftovers() {
  echo "== what the run left behind"
  local pids folders folder pid
  pids=$(leftover_processes)
  mapfile -d '' folders < <(find "$run_tmp" -mindepth 1 -maxdepth 1 -printf '%f\0')
  if [ -n "$pids" ] || [ ${#folders[@]} -gt 0 ]; then
    echo "The run left behind what a test or a script should" \
         "have removed or stopped:" >&2
    for folder in "${folders[@]}"; do echo "  folder: $folder" >&2; done
    for pid in $pids; do
      echo "  process $pid: $(tr '\0' ' ' 2>/dev/null </proc/"$pid"/cmdline)" >&2
    done
    # shellcheck disable=SC2086  # One word per process id.
    [ -z "$pids" ] || kill -KILL $pids 2>/dev/null || true
    exit 1
  fi
  echo "nothing: no folder, no process"
}

# The closing line: what passed, and how long the run took.
print_summary() {
  local elapsed=$((SECONDS - started)) took checks
  took="$((elapsed / 60)) m $((elapsed % 60)) s"
  checks="formatting ($formatted files), shellcheck (${#scripts[@]} scripts),"
  checks+=" the macOS build check; Release ${suites[default]}, the sweep"
  checks+=" ($sweep)"
  if [ "$mode" = quick ]; then
    echo "Quick check passed in $took: $checks; nothing left behind." \
         "Not run: the sanitizer build and suite, the repeat step."
    return
  fi
  echo "All passed in $took: $checks, sanitizers ${suites[sanitize]};" \
       "$quick quick tests $repeats times each; nothing left behind."
}

main() {
  mode=full
  if [ $# -gt 0 ]; then
    [ "$1" = quick ] || refuse "$1"
    [ $# -eq 1 ] || refuse "$2"
    mode=quick
  fi
  cd "$(dirname "$0")/.."
  started=$SECONDS

  # On a Mac: the Apple build, the seam's contract suite against AppKit and
  # Foundation, and the list of what a person checks (scripts/test-mac.sh).
  [ "$(uname -s)" != Darwin ] || exec scripts/test-mac.sh

  install_deps
  start_logs
  make_run_tmp
  check_formatting
  check_scripts
  check_mac_build

  jobs=$(nproc)
  # Most tests wait on processes rather than compute: run more than the
  # cores.
  test_jobs=$((jobs > 8 ? jobs : 8))
  declare -gA suites
  run_suite default
  run_sweep
  if [ "$mode" = full ]; then
    # The benchmark is built by the Release build; it is never run under
    # the sanitizers.
    run_suite sanitize tesvar_tests
    repeats=20
    repeat_quick_tests
  fi
  check_leftovers
  print_summary
}

if [[ ${BASH_SOURCE[0]} == "$0" ]]; then
  main "$@"
fi
