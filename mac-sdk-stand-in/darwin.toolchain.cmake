# Configures the project's Apple branch on Linux, to compile and link the
# macOS side against the declarations and library stubs in this folder,
# which stand in for the SDK. Nothing built with it can run here. It names
# no architecture and no macOS version: those must come from the project
# itself, as on a Mac.
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_OSX_SYSROOT "${CMAKE_CURRENT_LIST_DIR}")

# The tools are the build machine's own, from Debian's clang, LLVM and LLD.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
find_program(TESVAR_CLANGXX NAMES clang++ REQUIRED)
set(CMAKE_CXX_COMPILER "${TESVAR_CLANGXX}")
set(CMAKE_OBJCXX_COMPILER "${TESVAR_CLANGXX}")
# A Darwin target with neither architecture nor version in it: -arch and
# -mmacosx-version-min, which the project's settings give, fill them in.
set(CMAKE_CXX_COMPILER_TARGET apple-darwin)
set(CMAKE_OBJCXX_COMPILER_TARGET apple-darwin)
find_program(CMAKE_AR NAMES llvm-ar llvm-ar-14 REQUIRED)
find_program(CMAKE_RANLIB NAMES llvm-ranlib llvm-ranlib-14 REQUIRED)
find_program(CMAKE_INSTALL_NAME_TOOL
             NAMES llvm-install-name-tool llvm-install-name-tool-14 REQUIRED)
# LLD's Mach-O linker, which takes the same options as Apple's ld and reads
# the text-based stubs (.tbd) in usr/lib and System/Library/Frameworks here.
find_program(TESVAR_LD64 NAMES ld64.lld ld64.lld-14
             PATHS /usr/lib/llvm-14/bin REQUIRED)

# The C library's headers and libSystem's stub are Apple's own, of macOS 13
# for 64-bit Arm, which scripts/install-deps.sh puts where
# scripts/macos-libc.sh says and scripts/check-mac-build.sh passes on in
# TESVAR_MACOS_LIBC. They are searched after clang's own headers, in the
# order Zig, which ships them, searches them: those of the architecture,
# then of macOS 13, then of every macOS. libc++ is macOS's C++ library.
if(NOT DEFINED ENV{TESVAR_MACOS_LIBC}
   OR NOT EXISTS "$ENV{TESVAR_MACOS_LIBC}/complete")
  message(FATAL_ERROR "Apple's macOS 13 C headers are not installed at "
          "'$ENV{TESVAR_MACOS_LIBC}': run scripts/install-deps.sh")
endif()
set(TESVAR_MACOS_LIBC_DIR "$ENV{TESVAR_MACOS_LIBC}")
set(TESVAR_MAC_CHECK_FLAGS "-stdlib=libc++")
foreach(folder aarch64-macos.13-none any-macos.13-any any-macos-any)
  string(APPEND TESVAR_MAC_CHECK_FLAGS " -idirafter ${TESVAR_MACOS_LIBC_DIR}/include/${folder}")
endforeach()
set(CMAKE_CXX_FLAGS_INIT "${TESVAR_MAC_CHECK_FLAGS}")
set(CMAKE_OBJCXX_FLAGS_INIT "${TESVAR_MAC_CHECK_FLAGS}")
set(TESVAR_MAC_LINK_FLAGS "-stdlib=libc++ -fuse-ld=lld -L${TESVAR_MACOS_LIBC_DIR}/lib")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${TESVAR_MAC_LINK_FLAGS}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${TESVAR_MAC_LINK_FLAGS}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${TESVAR_MAC_LINK_FLAGS}")

# Libraries and packages are looked for in this folder only, never among the
# build machine's own: GoogleTest is built for the target from Debian's
# sources, and nlohmann-json, header-only, is found in usr/local/include
# here.
set(CMAKE_FIND_ROOT_PATH "${CMAKE_CURRENT_LIST_DIR}")
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(TESVAR_GTEST_SOURCE /usr/src/googletest CACHE PATH
    "GoogleTest's source folder, to build it for this platform")
