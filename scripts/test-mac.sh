#!/usr/bin/env bash
# What scripts/test.sh does on a Mac: builds the Apple branch with the
# contract suite and signs ad hoc, runs the suite against AppKit and
# Foundation, checks --plan from both bundles and each bundle's signature,
# then prints what only a person can check. Stops at the first step that
# fails, saying which. Needs Xcode's command-line tools, CMake, Ninja,
# GoogleTest and nlohmann-json (from Homebrew); says how to install what is
# missing, or installs it with Homebrew when TESVAR_INSTALL_MISSING=1 (as the
# hosted workflow sets). Downloads nothing otherwise.
#
#   scripts/test.sh      (on macOS it runs this)
#
# Sourced rather than run, it defines its steps and runs nothing, so that a
# test can call one (print_hand_checks, on any system).
set -euo pipefail

fail() {
  echo "test-mac: $*" >&2
  exit 1
}
step() {
  echo "== $*"
}

# Prints the section "Checking on a Mac" of the Markdown file DOC, up to the
# next section; fails, saying so, when there is none or it is empty, so that
# a moved or renamed section cannot leave the person with nothing to check.
print_hand_checks() {  # DOC
  local list
  list=$(awk '/^## Checking on a Mac$/ { shown = 1; next }
              /^## / { shown = 0 } shown' "$1") ||
    fail "cannot read $1"
  [ -n "${list//[[:space:]]/}" ] ||
    fail "no hand-check list under \"## Checking on a Mac\" in $1"
  echo "$list"
}

check_tools() {
  step "what the build needs"
  xcode-select -p >/dev/null 2>&1 ||
    fail "Xcode's command-line tools are missing: xcode-select --install"
  command -v python3 >/dev/null || fail "python3 is missing: xcode-select --install"
  local missing=() formula
  command -v cmake >/dev/null || missing+=(cmake)
  command -v ninja >/dev/null || missing+=(ninja)
  prefix=""
  if command -v brew >/dev/null; then
    prefix=$(brew --prefix)
    for formula in googletest nlohmann-json; do
      brew list --versions "$formula" >/dev/null 2>&1 || missing+=("$formula")
    done
  else
    [ -f /usr/local/include/gtest/gtest.h ] || missing+=(googletest)
    [ -f /usr/local/include/nlohmann/json.hpp ] || missing+=(nlohmann-json)
  fi
  [ ${#missing[@]} -gt 0 ] || return 0
  if [ "${TESVAR_INSTALL_MISSING:-}" = 1 ] && [ -n "$prefix" ]; then
    brew install "${missing[@]}"
  else
    fail "missing: ${missing[*]}. Install them with Homebrew (https://brew.sh):
  brew install ${missing[*]}"
  fi
}

# What the results depend on, for the record that MAC.md asks for: the
# macOS version, the SDK the build links against (AppKit keeps older
# behaviour for apps linked against an older SDK) and the compiler.
print_this_mac() {
  step "this Mac"
  echo "macOS $(sw_vers -productVersion) ($(sw_vers -buildVersion)), $(uname -m)"
  echo "SDK: macOS $(xcrun --show-sdk-version 2>/dev/null || echo unknown) at $(xcrun --show-sdk-path 2>/dev/null || echo unknown)"
  echo "compiler: $(xcrun clang --version 2>/dev/null | head -n 1)"
  echo "language: $(defaults read -g AppleLanguages 2>/dev/null | tr -d ' \n' || echo unknown)"
}

build_and_run_suite() {
  step "building the Apple branch with the contract suite in $build, signed ad hoc"
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESVAR_TESTS=ON \
    -DTESVAR_CODESIGN_IDENTITY=- ${prefix:+-DCMAKE_PREFIX_PATH="$prefix"} \
    >/dev/null || fail "configure failed"
  cmake --build "$build" || fail "build failed"

  step "the contract suite against AppKit and Foundation"
  # One test at a time: they share the Bin and the running applications.
  ctest --test-dir "$build" --output-on-failure -j 1 ||
    fail "the contract suite failed"
  print_full_disk_access "$build/Testing/Temporary/LastTest.log"
}

# Prints what the suite's Full Disk Access probes found, from CTest's log
# LOG, and what a skip means: under Full Disk Access the Bin is not private,
# and the test of its privacy skips, which settles nothing.
print_full_disk_access() {  # LOG
  step "Full Disk Access of this runner, as the contract suite found it"
  awk '/^Full Disk Access probes:/ { shown = 1 }
       shown { print } /^  so this runner/ { exit }' "$1" 2>/dev/null |
    grep . || echo "(the probes left nothing in $1)"
  echo "A test that skipped has settled nothing: run the suite again from an app without Full Disk Access (MAC.md)."
}

# --plan from each bundle parses as the report, and each bundle's signature
# verifies.
check_bundles() {
  local bundles=("Tesvar Permission Repair" "Tesvar Uninstaller") name
  step "--plan from both bundles"
  for name in "${bundles[@]}"; do
    "$build/$name.app/Contents/MacOS/$name" --plan | python3 -c '
import json, sys
plan = json.load(sys.stdin)
members = {"bundle_id", "app_path", "services", "preserves_account_data",
           "requires_user_confirmation", "grants_permissions"}
assert set(plan) == members, sorted(plan)
assert plan["bundle_id"] == "com.dorvane.tesvar"
assert plan["app_path"] == "/Applications/Tesvar.app"
assert plan["services"] == ["Accessibility", "ListenEvent"]
for key in ("preserves_account_data", "requires_user_confirmation",
            "grants_permissions"):
    assert isinstance(plan[key], bool), key
' || fail "$name: --plan is not the report"
    echo "$name: --plan parses with its six members"
  done

  step "signatures"
  for name in "${bundles[@]}"; do
    codesign --verify --strict --verbose=1 "$build/$name.app" ||
      fail "$name.app: the signature does not verify"
  done
}

main() {
  cd "$(dirname "$0")/.."
  [ "$(uname -s)" = Darwin ] || fail "this runs on a Mac"
  build="build-mac-test"
  check_tools
  print_this_mac
  build_and_run_suite
  check_bundles
  step "what a person checks by hand (MAC.md, \"Checking on a Mac\")"
  print_hand_checks MAC.md
}

if [[ ${BASH_SOURCE[0]} == "$0" ]]; then
  main "$@"
fi
