# Cross build for 32-bit Windows (i686) with Debian 12's MinGW-w64, POSIX
# thread model: std::thread, std::mutex and thread_local run on winpthreads.
# Test programs run under Wine through CMAKE_CROSSCOMPILING_EMULATOR.
# Packages and the Wine prefix: scripts/setup-cross.sh.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(VANTREL_MINGW_TRIPLE i686-w64-mingw32)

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

# SSE2 arithmetic instead of the x87 unit: every processor that runs a
# supported Windows has SSE2, and with it doubles are rounded as in the 64-bit
# builds (no 80-bit intermediates), so the fixed code paths give the same bits
# on all three builds; Eigen vectorises with it too.  long double stays the
# 80-bit x87 type.  A 32-bit Windows caller (a host, a thread start) keeps the
# stack 4-byte aligned only: functions that spill SSE values realign it.
set(CMAKE_C_FLAGS_INIT   "-msse2 -mfpmath=sse -mincoming-stack-boundary=2")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse -mincoming-stack-boundary=2")

# Every EXE and DLL links libgcc, libstdc++ and winpthreads statically, so
# that it needs only Windows' own DLLs (KERNEL32, msvcrt, ...): a DLL loaded by
# a host program from another folder would not find libstdc++-6.dll,
# libgcc_s_dw2-1.dll or libwinpthread-1.dll beside itself, and another
# plugin's copies could be loaded first.
set(CMAKE_EXE_LINKER_FLAGS_INIT    "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# 32-bit programs run with Wine's 32-bit loader (package wine32:i386);
# Debian's /usr/bin/wine starts it directly.
find_program(VANTREL_WINE NAMES wine wine-stable NO_CMAKE_FIND_ROOT_PATH)
include(${CMAKE_CURRENT_LIST_DIR}/wine-emulator.cmake)

# What static runtimes mean for code crossing a module boundary (each EXE and
# DLL has its own copy of each runtime), as checked under Wine:
#  - A C++ exception must not leave a DLL: the DWARF-2 unwinder of i686 knows
#    only its own module's frames, so the throw ends in std::terminate.  Catch
#    everything at every exported function.  (On x86_64 the SEH unwinder
#    crosses modules, but the rule holds for both.)
#  - A pthread_t is meaningful only to the module whose winpthreads made it:
#    join, cancel and detach a thread in the module that created it.
#    pthread keys, cancellation and thread-exit handling are per module too.
#  - The heap is one (all copies use msvcrt.dll's malloc), so memory may be
#    freed by another module; keep allocation and release together anyway.
