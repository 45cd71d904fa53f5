#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds, and runs every
# test: the unit and end-to-end tests in the Release build and again under
# AddressSanitizer and UndefinedBehaviorSanitizer, then a short run of each
# fuzz target on its corpus.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

echo "== formatting"
# Every C++, Objective-C++ and header file, against the project's
# .clang-format.
find src tests fuzz bench -type f \
  \( -name '*.cc' -o -name '*.h' -o -name '*.mm' \) \
  -exec clang-format --dry-run --Werror {} +

jobs=$(nproc)
# Most tests wait on processes rather than compute: run more than the cores.
test_jobs=$((jobs > 8 ? jobs : 8))

for preset in default sanitize; do
  echo "== $preset build and tests"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$test_jobs"
done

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
