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
set -euo pipefail
cd "$(dirname "$0")/.."

fail() {
  echo "test-mac: $*" >&2
  exit 1
}
step() {
  echo "== $*"
}

[ "$(uname -s)" = Darwin ] || fail "this runs on a Mac"

step "what the build needs"
xcode-select -p >/dev/null 2>&1 ||
  fail "Xcode's command-line tools are missing: xcode-select --install"
command -v python3 >/dev/null || fail "python3 is missing: xcode-select --install"
missing=()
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
if [ ${#missing[@]} -gt 0 ]; then
  if [ "${TESVAR_INSTALL_MISSING:-}" = 1 ] && [ -n "$prefix" ]; then
    brew install "${missing[@]}"
  else
    fail "missing: ${missing[*]}. Install them with Homebrew (https://brew.sh):
  brew install ${missing[*]}"
  fi
fi

build="build-mac-test"
step "building the Apple branch with the contract suite in $build, signed ad hoc"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESVAR_TESTS=ON \
  -DTESVAR_CODESIGN_IDENTITY=- ${prefix:+-DCMAKE_PREFIX_PATH="$prefix"} \
  >/dev/null || fail "configure failed"
cmake --build "$build" || fail "build failed"

step "the contract suite against AppKit and Foundation"
# One test at a time: they share the Bin and the running applications.
ctest --test-dir "$build" --output-on-failure -j 1 ||
  fail "the contract suite failed"

bundles=("Tesvar Permission Repair" "Tesvar Uninstaller")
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

step "what a person checks by hand (README.md, \"Checking on a Mac\")"
awk '/^## Checking on a Mac/ { shown = 1; next } /^## / { shown = 0 } shown' \
  README.md
