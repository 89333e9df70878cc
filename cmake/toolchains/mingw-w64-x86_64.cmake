# Cross build for 64-bit Windows (x86_64) with Debian 12's MinGW-w64, POSIX
# thread model: std::thread, std::mutex and thread_local run on winpthreads.
# Test programs run under Wine through CMAKE_CROSSCOMPILING_EMULATOR.
# Packages and the Wine prefix: scripts/setup-cross.sh.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(VANTREL_MINGW_TRIPLE x86_64-w64-mingw32)

# The -posix compilers by name, whatever update-alternatives says (the -win32
# ones have no std::thread).  CMake finds the matching binutils (ar, ranlib,
# objdump, dlltool ...) from the compiler's name.
set(CMAKE_C_COMPILER   ${VANTREL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VANTREL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER  ${VANTREL_MINGW_TRIPLE}-windres)

# Headers, libraries and CMake packages from the MinGW-w64 sysroot only, never
# the host's (find_package(GTest) must not find Linux's GoogleTest); programs
# (code generators, scripts) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${VANTREL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every EXE and DLL links libgcc, libstdc++ and winpthreads statically, so
# that it needs only Windows' own DLLs (KERNEL32, msvcrt, ...): a DLL loaded by
# a host program from another folder would not find libstdc++-6.dll,
# libgcc_s_seh-1.dll or libwinpthread-1.dll beside itself, and another
# plugin's copies could be loaded first.
set(CMAKE_EXE_LINKER_FLAGS_INIT    "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# 64-bit programs run with Wine's 64-bit loader.  Debian 12 has it only as
# /usr/lib/wine/wine64 (not in PATH); starting it directly saves the ~60 ms per
# process that /usr/bin/wine spends in the 32-bit loader before it hands a
# 64-bit program over to wine64.
find_program(VANTREL_WINE NAMES wine64 wine64-stable
             PATHS /usr/lib/wine /opt/wine-stable/bin NO_CMAKE_FIND_ROOT_PATH)
if(NOT VANTREL_WINE)
  find_program(VANTREL_WINE NAMES wine wine-stable NO_CMAKE_FIND_ROOT_PATH)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/wine-emulator.cmake)

# What static runtimes mean for code crossing a module boundary (each EXE and
# DLL has its own copy of each runtime), as checked under Wine:
#  - A C++ exception must not leave a DLL.  Here on x86_64 the SEH unwinder
#    does cross modules, but on i686 (DWARF-2) the throw ends in
#    std::terminate, and the same sources build for both: catch everything at
#    every exported function.
#  - A pthread_t is meaningful only to the module whose winpthreads made it:
#    join, cancel and detach a thread in the module that created it.
#    pthread keys, cancellation and thread-exit handling are per module too.
#  - The heap is one (all copies use msvcrt.dll's malloc), so memory may be
#    freed by another module; keep allocation and release together anyway.
