#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, where missing.
# Uses sudo when not run as root.
set -euo pipefail

packages=(cmake g++ ninja-build pkg-config libplist-dev nlohmann-json3-dev
          libgtest-dev clang libclang-rt-14-dev clang-format shellcheck
          # The try-out's summary of the event log.
          jq
          # The build check of the macOS side.
          llvm-14 lld-14 libc++-14-dev libc++abi-14-dev libc6-dev-arm64-cross)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" ||
    missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}" >&2
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
