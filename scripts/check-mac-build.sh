#!/usr/bin/env bash
# Compiles the macOS side on Linux, as far as Linux allows: the project's
# Apple branch is configured through a Darwin toolchain
# (tests/mac-sdk/darwin.toolchain.cmake) against the project's own
# declarations of the Apple API it calls (tests/mac-sdk/), every .mm file and
# every shared .cc file is compiled into a 64-bit Arm Mach-O object with
# -Wall -Wextra -Werror, and the static libraries are built. Nothing is
# linked, since there is no macOS linker or SDK here, and nothing is run.
# Then it checks what the project itself must get right: each compile line
# targets arm64 and macOS 13.4, so does each object, and each bundle's
# generated Info.plist carries its keys and that minimum version.
#
#   scripts/check-mac-build.sh [BUILD_DIR]     (default: build-mac-check)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-mac-check}
arch=arm64
minimum=13.4

fail() {
  echo "check-mac-build: $*" >&2
  exit 1
}

tool() {
  command -v "$1" || command -v "$1-14" || fail "$1 is missing (Debian's llvm-14)"
}
objdump=$(tool llvm-objdump)
ar=$(tool llvm-ar)
nm=$(tool llvm-nm)
cxxfilt=$(tool llvm-cxxfilt)

# Afresh every time, so that nothing from an earlier configure (a -D, say)
# stands in for what the project must set itself.
rm -rf "$build"
cmake -S . -B "$build" -G Ninja \
  --toolchain tests/mac-sdk/darwin.toolchain.cmake \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null

# The static libraries, and main.cc as each bundle compiles it.
mapfile -t mains < <(ninja -C "$build" -t targets all |
  sed -n 's|^\(CMakeFiles/[^:]*/src/entry/main\.cc\.o\): .*|\1|p')
[ "${#mains[@]}" -eq 2 ] || fail "expected main.cc in two bundles"
targets=(tesvar_logic tesvar_platform "${mains[@]}")
ninja -C "$build" "${targets[@]}" >"$build/compile.log" 2>&1 || {
  grep -v '^\[' "$build/compile.log" | tail -n 60 >&2
  fail "the macOS side does not compile (all of it: $build/compile.log)"
}

# The compile lines, one per source.
commands=$(ninja -C "$build" -t commands "${targets[@]}" | grep -e ' -c ')
# Every .mm file and every shared .cc file (main.cc once per bundle).
expected=$(find src/platform/mac -name '*.mm'
           find src -name '*.cc' ! -name '*_test.cc' ! -path 'src/platform/*')
while read -r source; do
  grep -q -e " -c $PWD/$source\$" <<<"$commands" || fail "$source not compiled"
done <<<"$expected"
sources=$(( $(echo "$expected" | wc -l) + 1 ))
[ "$(echo "$commands" | wc -l)" -eq "$sources" ] ||
  fail "expected $sources compile lines, found $(echo "$commands" | wc -l)"
for flag in "-arch $arch" "-mmacosx-version-min=$minimum" -Wall -Wextra \
            -Werror; do
  missing=$(echo "$commands" | grep -v -e " $flag " || true)
  [ -z "$missing" ] || fail "compiled without $flag: $(head -n 1 <<<"$missing")"
done

# What the compiler made of them.
objects=$(find "$build/CMakeFiles" -name '*.o')
[ "$(echo "$objects" | wc -l)" -eq "$sources" ] || fail "objects missing"
while read -r object; do
  headers=$("$objdump" --macho --private-headers "$object")
  grep -q -E '^MH_MAGIC_64 +ARM64 ' <<<"$headers" ||
    fail "$object is not a 64-bit Arm Mach-O object"
  grep -A4 LC_BUILD_VERSION <<<"$headers" |
    grep -q -E "^ +minos $minimum\$" || fail "$object is not for macOS $minimum"
done <<<"$objects"
for library in tesvar_logic tesvar_platform; do
  [ -n "$("$ar" t "$build/lib$library.a")" ] || fail "lib$library.a is empty"
done

# What a link would find: every seam operation that the logic and main call
# is defined by the macOS implementation, with the same signature. A seam
# header that changed without the .mm file following fails here.
platform_symbols() {  # --defined-only or --undefined-only, then files
  local which=$1
  shift
  "$nm" "$which" -j "$@" 2>/dev/null | grep -e '8platform' | sort -u || true
}
needed=$(platform_symbols --undefined-only "$build/libtesvar_logic.a" \
           "${mains[@]/#/$build/}")
defined=$(platform_symbols --defined-only "$build/libtesvar_platform.a")
[ -n "$needed" ] || fail "the logic calls no seam operation"
unresolved=$(comm -23 <(echo "$needed") <(echo "$defined"))
[ -z "$unresolved" ] ||
  fail "seam operations the macOS side does not define:
$(echo "$unresolved" | "$cxxfilt" -_)"

# The bundles' metadata.
value() {  # KEY FILE: the string stored under KEY.
  awk -v key="<key>$1</key>" '
    found { sub(/^[ \t]*<string>/, ""); sub(/<\/string>[ \t]*$/, ""); print; exit }
    index($0, key) { found = 1 }' "$2"
}
check_bundle() {  # TARGET NAME IDENTIFIER
  local plist="$build/$1-Info.plist"
  [ -f "$plist" ] || fail "no Info.plist for $2"
  local key expected
  while read -r key expected; do
    [ "$(value "$key" "$plist")" = "$expected" ] ||
      fail "$2: $key is '$(value "$key" "$plist")', not '$expected'"
  done <<LIST
CFBundleIdentifier $3
CFBundleExecutable $2
CFBundleName $2
CFBundlePackageType APPL
CFBundleInfoDictionaryVersion 6.0
LSMinimumSystemVersion $minimum
LIST
}
check_bundle tesvar-permission-repair "Tesvar Permission Repair" \
  com.dorvane.tesvar.permissionrepair
check_bundle tesvar-uninstaller "Tesvar Uninstaller" \
  com.dorvane.tesvar.uninstaller

echo "check-mac-build: $sources sources compiled for $arch, macOS $minimum;" \
     "both Info.plist files carry their keys (nothing linked or run)"
