#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds, and runs every
# test: the unit and end-to-end tests in the Release build and again under
# AddressSanitizer and UndefinedBehaviorSanitizer, then a short run of each
# fuzz target on its corpus.
set -euo pipefail
cd "$(dirname "$0")/.."

# On a Mac: the Apple build, the seam's contract suite against AppKit and
# Foundation, and the list of what a person checks (scripts/test-mac.sh).
[ "$(uname -s)" != Darwin ] || exec scripts/test-mac.sh

scripts/install-deps.sh

echo "== formatting"
# Every C++, Objective-C++ and header file, against the project's
# .clang-format.
find src tests fuzz bench -type f \
  \( -name '*.cc' -o -name '*.h' -o -name '*.mm' \) \
  -exec clang-format --dry-run --Werror {} +

echo "== shell scripts"
shellcheck scripts/*.sh .ci/run bench/run.sh

echo "== the macOS side, compiled for 64-bit Arm (not linked, not run)"
scripts/check-mac-build.sh

jobs=$(nproc)
# Most tests wait on processes rather than compute: run more than the cores.
test_jobs=$((jobs > 8 ? jobs : 8))

for preset in default sanitize; do
  echo "== $preset build and tests"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$test_jobs"
done

echo "== every test under a second, 20 times over, with more jobs than cores"
# A test that passes only most of the time hides a fault in the test or in
# the tool. The Release run's timings say which tests are quick.
repeats=20
fast=$(awk '$1 == "---" { exit } $3 < 1.0 { gsub(/[.]/, "\\.", $1); print $1 }' \
         build/Testing/Temporary/CTestCostData.txt | paste -sd '|' -)
[ -n "$fast" ] || { echo "no timings from the Release run" >&2; exit 1; }
log=$(mktemp)
start=$SECONDS
if ! ctest --preset default -R "^($fast)\$" --repeat until-fail:$repeats \
       -j $((jobs * 2 > 4 ? jobs * 2 : 4)) >"$log" 2>&1; then
  # The failures, without the thousand lines of tests that passed.
  grep -v -E '^ +Start +[0-9]+:|Passed +[0-9.]+ sec$' "$log" | tail -n 100
  exit 1
fi
echo "$(grep -o '[0-9]* tests failed out of [0-9]*' "$log" | sed 's/.* of //')" \
     "tests, $repeats times each: all passed in $((SECONDS - start)) s"
rm -f "$log"

echo "== fuzz targets, briefly"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for target in plist answers paths; do
  # New inputs go to a scratch folder, never into the checked-in corpus.
  mkdir -p "$scratch/$target"
  dict=(); [ -f "fuzz/$target.dict" ] && dict=(-dict="fuzz/$target.dict")
  "build-fuzz/fuzz/fuzz_$target" "${dict[@]}" -max_total_time=10 -timeout=5 \
    -artifact_prefix="$scratch/" "$scratch/$target" "fuzz/corpus/$target" \
    2>"$scratch/$target.log" || { tail -n 40 "$scratch/$target.log"; exit 1; }
  echo "fuzz_$target: $(grep -o 'Done [0-9]* runs' "$scratch/$target.log")"
done
