#!/usr/bin/env bash
# Builds the macOS side on Linux, as far as Linux allows, and checks what
# came out. The project's Apple branch is configured through a Darwin
# toolchain (mac-sdk-stand-in/darwin.toolchain.cmake): Apple's own macOS 13 C
# headers and libSystem stub, which scripts/install-deps.sh installs, and
# the project's own declarations of Apple's frameworks and stubs of the
# other libraries (mac-sdk-stand-in/). It is compiled with -Wall -Wextra
# -Werror and linked with LLD's Mach-O linker into the tool's two bundles,
# the stand-in Tesvar, and the seam's contract suite and its stand-in app
# (GoogleTest built from Debian's sources). Nothing is run: there is no Mac
# here. Nothing is signed either: codesign is Apple's, and the configure
# step leaves the bundles unsigned. First it checks that no symbol is listed
# by two of the library stubs; after the build:
#   - every compile line targets arm64 and macOS 13.4 and treats warnings as
#     errors, and every Objective-C++ line compiles under ARC;
#   - each bundle's layout, and the Info.plist keys of the tool's and the
#     stand-in Tesvar's;
#   - each executable (the tool's two, the stand-in Tesvar, the contract
#     suite and its stand-in): a
#     64-bit Arm Mach-O executable for macOS 13.4 that
#     loads only system libraries, from /usr/lib/ and
#     /System/Library/Frameworks/, with nothing left undefined: every symbol
#     it takes from outside is bound to one of those libraries.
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

# What it does next, so that the wait is not a silence.
say() {
  echo "check-mac-build: $*"
}

tool() {
  command -v "$1" || command -v "$1-14" || fail "$1 is missing (Debian's $2)"
}
objdump=$(tool llvm-objdump llvm-14)
nm=$(tool llvm-nm llvm-14)
tool ld64.lld lld-14 >/dev/null

# Library search paths of the build machine's own have no place in a Mac
# link.
unset LIBRARY_PATH

# Apple's own C headers and libSystem's stub, which the install step puts
# in a cache of the machine's; the toolchain reads where from here.
macos_libc=$(scripts/macos-libc.sh)
[ -f "$macos_libc/complete" ] ||
  fail "Apple's macOS 13 C headers are not in $macos_libc: run scripts/install-deps.sh"
export TESVAR_MACOS_LIBC=$macos_libc

# ---- The stubs --------------------------------------------------------------

# The symbols that the stub STUB exports, one a line. llvm-nm reads only a
# stub's first document, and Apple's libSystem stub holds one for each
# library it re-exports (libsystem_c, libsystem_kernel, ...), which the
# linker reads too: each document is read on its own.
stub_symbols() {  # STUB
  local parts part status=0
  parts=$(mktemp -d)
  awk -v parts="$parts" '/^--- / { n++ } { print > (parts "/" n ".tbd") }' "$1"
  for part in "$parts"/*.tbd; do
    "$nm" -j "$part" >>"$parts/symbols" || status=1
  done
  grep -v -e '^$' -e ':$' "$parts/symbols" | sort -u
  rm -rf "$parts"
  return "$status"
}

# A symbol is exported by one library only. Listed by two stubs, ld64.lld
# binds it to whichever it reads first, which may be a library that does not
# export it on a Mac, where dyld then refuses the binary (libc++.tbd once
# listed libSystem's ___cxa_atexit). llvm-nm reads the stubs as the linker
# does, an Objective-C class as the symbol of its class object.
say "checking that no symbol is listed by two library stubs"
twice=$(
  while IFS= read -r -d '' stub; do
    stub_symbols "$stub" | sed "s|\$| $stub|"
  done < <(find mac-sdk-stand-in "$macos_libc/lib" -name '*.tbd' -print0 |
             sort -z) |
    sort | awk '$1 == last { print $1 " is listed by " where " and by " $2 }
                { last = $1; where = $2 }') ||
  fail "llvm-nm could not read the library stubs"
[ -z "$twice" ] || fail "$twice"

# Afresh every time, so that nothing from an earlier configure (a -D, say)
# stands in for what the project must set itself.
rm -rf "$build"
mkdir -p "$build"
say "configuring the Apple branch in $build/ (Darwin toolchain, mac-sdk-stand-in/)"
cmake -S . -B "$build" -G Ninja \
  --toolchain mac-sdk-stand-in/darwin.toolchain.cmake \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
  -DTESVAR_TESTS=ON \
  >"$build/configure.log" 2>&1 || {
  tail -n 40 "$build/configure.log" >&2
  fail "the Apple branch does not configure"
}

# The project's compile lines, and GoogleTest's (from /usr/src/), which are
# not ours to hold to -Werror: counted apart, so that the number said here is
# the one checked below.
all_commands=$(ninja -C "$build" -t commands | grep -e ' -c ' | sort -u)
commands=$(grep -v -e ' -c /usr/src/' <<<"$all_commands")
# How long it takes: README.md, "Timings".
say "building $(wc -l <<<"$commands") of the project's sources (and" \
    "GoogleTest's $(grep -c -e ' -c /usr/src/' <<<"$all_commands")) for" \
    "$arch and macOS $minimum, and linking both bundles, the stand-in" \
    "Tesvar, the contract suite and its stand-in, unsigned (how long that" \
    "takes: README.md, \"Timings\")"
ninja -C "$build" >"$build/build.log" 2>&1 || {
  grep -v '^\[' "$build/build.log" | tail -n 60 >&2
  fail "the macOS side does not build (all of it: $build/build.log)"
}

# ---- The compile lines ------------------------------------------------------

say "checking the compile lines, the bundles and the executables"

# Every .mm file and every shared .cc file, main.cc once for each bundle,
# the contract suite with its macOS fixture and stand-in, and the stand-in
# Tesvar.
expected=$(find src/platform/mac tests/contract packaging -name '*.mm'
           find src -name '*.cc' ! -name '*_test.cc' ! -path 'src/platform/*'
           find tests/contract -name '*.cc' ! -name 'sim_*')
while read -r source; do
  grep -q -e " -c $PWD/$source\$" <<<"$commands" || fail "$source not compiled"
done <<<"$expected"
sources=$(( $(wc -l <<<"$expected") + 1 ))
[ "$(wc -l <<<"$commands")" -eq "$sources" ] ||
  fail "expected $sources compile lines, found $(wc -l <<<"$commands")"
for flag in "-arch $arch" "-mmacosx-version-min=$minimum" -Wall -Wextra \
            -Werror; do
  missing=$(grep -v -e " $flag " <<<"$commands" || true)
  [ -z "$missing" ] || fail "compiled without $flag: $(head -n 1 <<<"$missing")"
done
# Without ARC the code compiles too, and then frees objects too early.
missing=$(grep -e '\.mm$' <<<"$commands" | grep -v -e ' -fobjc-arc ' || true)
[ -z "$missing" ] || fail "compiled without -fobjc-arc: $(head -n 1 <<<"$missing")"

# ---- The bundles ------------------------------------------------------------

plist_string() {  # KEY FILE: the string stored under KEY.
  awk -v key="<key>$1</key>" '
    found { sub(/^[ \t]*<string>/, ""); sub(/<\/string>[ \t]*$/, ""); print; exit }
    index($0, key) { found = 1 }' "$2"
}
plist_value() {  # KEY FILE: the element stored under KEY, as written.
  awk -v key="<key>$1</key>" '
    found { gsub(/^[ \t]+|[ \t]+$/, ""); print; exit }
    index($0, key) { found = 1 }' "$2"
}

check_executable() {  # PATH
  local executable=$1 headers libraries undefined bound unbound
  headers=$("$objdump" --macho --private-headers "$executable")
  grep -q -E '^MH_MAGIC_64 +ARM64 +[A-Z_0-9]+ +0x[0-9a-f]+ +EXECUTE ' \
    <<<"$headers" || fail "$executable is not a 64-bit Arm Mach-O executable"
  grep -A3 LC_BUILD_VERSION <<<"$headers" | grep -q -E '^ +platform macos$' ||
    fail "$executable is not built for macOS"
  grep -A4 LC_BUILD_VERSION <<<"$headers" |
    grep -q -E "^ +minos $minimum\$" || fail "$executable is not for macOS $minimum"
  grep -q -E '^ +cmd LC_MAIN$' <<<"$headers" || fail "$executable has no entry point"
  # Only the system's libraries, by their absolute install names.
  libraries=$(grep -A2 -E '^ +cmd LC_(LOAD|LOAD_WEAK|REEXPORT)_DYLIB$' \
                <<<"$headers" | sed -n 's/^ *name \(.*\) (offset [0-9]*)$/\1/p')
  [ -n "$libraries" ] || fail "$executable loads no library"
  while read -r library; do
    case $library in
      /usr/lib/*.dylib | /System/Library/Frameworks/*.framework/Versions/*) ;;
      *) fail "$executable loads $library, which is not a system library" ;;
    esac
  done <<<"$libraries"
  grep -q -E '^MH_MAGIC_64 .* NOUNDEFS .*TWOLEVEL' <<<"$headers" ||
    fail "$executable is not linked with every symbol resolved"
  # Every symbol taken from outside is bound to a library by name: none is
  # left to be looked up at run time in whatever happens to be loaded.
  undefined=$("$nm" -u -j "$executable" | sort -u)
  bound=$("$objdump" --macho --bind --lazy-bind --weak-bind "$executable" |
            awk '$NF ~ /^_|^dyld_stub_binder$/ && $(NF-1) !~ /flat-namespace|dynamic-lookup/ { print $NF }' |
            sort -u)
  unbound=$(comm -23 <(echo "$undefined") <(echo "$bound"))
  [ -z "$unbound" ] || fail "$executable leaves undefined: $unbound"
}

check_layout() {  # NAME: NAME.app holds its Info.plist and executable only.
  local bundle="$build/$1.app" plist executable entries
  plist="$bundle/Contents/Info.plist"
  [ -f "$plist" ] || fail "$1.app has no Contents/Info.plist"
  executable=$(plist_string CFBundleExecutable "$plist")
  [[ -f $bundle/Contents/MacOS/$executable && -x $bundle/Contents/MacOS/$executable ]] ||
    fail "$1.app has no executable at Contents/MacOS/$executable"
  entries=$(find "$bundle" -mindepth 1 -printf '%P\n' | sort | paste -sd ' ')
  [ "$entries" = "Contents Contents/Info.plist Contents/MacOS Contents/MacOS/$executable" ] ||
    fail "$1.app holds: $entries"
  check_executable "$bundle/Contents/MacOS/$executable"
}

check_bundle() {  # NAME IDENTIFIER: a bundle made from packaging/Info.plist.in.
  local plist="$build/$1.app/Contents/Info.plist" key expected name=${1##*/}
  check_layout "$1"
  while read -r key expected; do
    [ "$(plist_string "$key" "$plist")" = "$expected" ] ||
      fail "$1: $key is '$(plist_string "$key" "$plist")', not '$expected'"
  done <<LIST
CFBundleIdentifier $2
CFBundleExecutable $name
CFBundleName $name
CFBundlePackageType APPL
CFBundleInfoDictionaryVersion 6.0
LSMinimumSystemVersion $minimum
NSPrincipalClass NSApplication
LIST
  # Without it (or NSPrincipalClass) macOS draws the alerts at low
  # resolution on a Retina screen.
  [ "$(plist_value NSHighResolutionCapable "$plist")" = "<true/>" ] ||
    fail "$1: NSHighResolutionCapable is not true"
}
check_bundle "Tesvar Permission Repair" com.dorvane.tesvar.permissionrepair
check_bundle "Tesvar Uninstaller" com.dorvane.tesvar.uninstaller
check_bundle stand-in/Tesvar com.dorvane.tesvar
check_layout "Tesvar Contract Stand-in"
check_executable "$build/tesvar_contract_tests"

echo "check-mac-build: $sources of the project's sources compiled for $arch," \
     "macOS $minimum, against Apple's C headers (Darwin's numbers pinned)," \
     "and linked into both bundles, the stand-in Tesvar, the contract suite" \
     "and its stand-in: laid out, their keys in place, loading only system" \
     "libraries, nothing left undefined, no symbol in two stubs (nothing run)"
