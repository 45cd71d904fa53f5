#!/usr/bin/env bash
# Builds the two bundles for release on a Mac with Xcode's command-line
# tools, signs each with the hardened runtime and a secure timestamp under a
# Developer ID, has Apple notarize it, staples the ticket, checks that
# Gatekeeper accepts it, and leaves a zip of each in build-mac-release/dist/.
# Gatekeeper on macOS 15 no longer lets users open an unnotarized download
# the easy way. Stops at the first step that fails, saying which.
#
#   scripts/release-mac.sh IDENTITY PROFILE
#
# IDENTITY: a "Developer ID Application: ..." identity in the keychain.
# PROFILE: a notarytool keychain profile, stored once with
#   xcrun notarytool store-credentials PROFILE --apple-id ... --team-id ...
set -euo pipefail
cd "$(dirname "$0")/.."

fail() {
  echo "release-mac: $*" >&2
  exit 1
}
step() {
  echo "== $*"
}
trap 'fail "stopped: the command at line $LINENO failed"' ERR

[ $# -eq 2 ] || {
  sed -n '2,13s/^# \{0,1\}//p' "$0" >&2
  exit 2
}
identity=$1
profile=$2

[ "$(uname -s)" = Darwin ] || fail "this runs on a Mac"
for tool in cmake codesign ditto spctl plutil security xcrun; do
  command -v "$tool" >/dev/null || fail "$tool is missing"
done
for tool in notarytool stapler; do
  xcrun --find "$tool" >/dev/null 2>&1 ||
    fail "$tool is missing: install Xcode's command-line tools (xcode-select --install)"
done
case $identity in
  "Developer ID Application: "*) ;;
  *) fail "'$identity' is not a Developer ID Application identity" ;;
esac
security find-identity -v -p codesigning | grep -q -F "\"$identity\"" ||
  fail "no valid code-signing identity '$identity' in the keychain"

build="build-mac-release"
dist="$build/dist"
step "Building Release in $build, from scratch"
rm -rf "$build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTESVAR_CODESIGN_IDENTITY= ||
  fail "configure failed"
cmake --build "$build" --config Release || fail "build failed"
mkdir -p "$dist"

for name in "Tesvar Permission Repair" "Tesvar Uninstaller"; do
  bundle="$build/$name.app"
  [ -d "$bundle" ] || fail "the build left no $bundle"

  step "$name: signing under $identity"
  codesign --force --options runtime --timestamp --sign "$identity" \
    "$bundle" || fail "$name: signing failed"

  step "$name: notarizing (this waits for Apple)"
  upload="$build/$name.upload.zip"
  ditto -c -k --keepParent "$bundle" "$upload" || fail "$name: zip failed"
  result="$build/$name.notarization.json"
  xcrun notarytool submit "$upload" --keychain-profile "$profile" --wait \
    --output-format json >"$result" ||
    fail "$name: submission failed (is '$profile' a stored notarytool profile?)"
  status=$(plutil -extract status raw -o - "$result") ||
    fail "$name: no status in $result"
  if [ "$status" != Accepted ]; then
    id=$(plutil -extract id raw -o - "$result" 2>/dev/null || echo ID)
    fail "$name: notarization $status; see" \
         "xcrun notarytool log $id --keychain-profile '$profile'"
  fi

  step "$name: stapling the ticket"
  xcrun stapler staple "$bundle" || fail "$name: stapling failed"

  step "$name: verifying"
  codesign --verify --deep --strict --verbose=2 "$bundle" ||
    fail "$name: the signature does not verify"
  spctl --assess --type execute --verbose=4 "$bundle" ||
    fail "$name: Gatekeeper does not accept it"

  ditto -c -k --keepParent "$bundle" "$dist/$name.zip" ||
    fail "$name: zip failed"
done
step "Done: $dist"
ls -l "$dist"
