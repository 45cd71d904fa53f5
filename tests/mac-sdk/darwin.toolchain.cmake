# Configures the project's Apple branch on Linux, to compile (never link) the
# macOS side against the declarations in this folder, which stand in for the
# SDK. It names no architecture and no macOS version: those must come from
# the project itself, as on a Mac.
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_OSX_SYSROOT "${CMAKE_CURRENT_LIST_DIR}")

# The tools are the build machine's own, from Debian's clang and LLVM.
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

# Nothing can be linked for macOS here.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# The C library's headers are Debian's for 64-bit Arm, standing in for the
# SDK's (libc++ needs them): searched after every other folder, with the GNU
# interfaces that libc++ uses, and with clang's Darwin meaning of __nonnull
# put aside for glibc's own. libc++ is macOS's C++ library.
set(TESVAR_MAC_CHECK_FLAGS
    "-stdlib=libc++ -U__nonnull -D_GNU_SOURCE -idirafter /usr/aarch64-linux-gnu/include")
set(CMAKE_CXX_FLAGS_INIT "${TESVAR_MAC_CHECK_FLAGS}")
set(CMAKE_OBJCXX_FLAGS_INIT "${TESVAR_MAC_CHECK_FLAGS}")
