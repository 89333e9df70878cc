# Cross build for 64-bit Windows (x86_64) with MinGW-w64 from Debian 12, POSIX
# thread model (std::thread, std::mutex and thread_local on winpthreads).
# Test programs run under Wine through CMAKE_CROSSCOMPILING_EMULATOR.
# Packages: scripts/setup-cross.sh.
#
# Everything is linked statically (libgcc, libstdc++, winpthreads): the DLLs
# and test programs need no runtime DLL beside them, only Windows' own DLLs.
# Each linked module (every DLL and EXE) therefore carries its own copy of
# those runtimes; see the notes at the end of this file.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(VANTREL_MINGW_TRIPLE x86_64-w64-mingw32)

# The -posix compilers by name, whatever update-alternatives says.
set(CMAKE_C_COMPILER   ${VANTREL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VANTREL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER  ${VANTREL_MINGW_TRIPLE}-windres)
# CMake cannot derive the binutils prefix from a name ending in -posix, and the
# host's ar/ranlib would make archives without a usable index for PE objects.
set(CMAKE_AR      ${VANTREL_MINGW_TRIPLE}-ar      CACHE FILEPATH "")
set(CMAKE_RANLIB  ${VANTREL_MINGW_TRIPLE}-ranlib  CACHE FILEPATH "")
set(CMAKE_NM      ${VANTREL_MINGW_TRIPLE}-nm      CACHE FILEPATH "")
set(CMAKE_OBJDUMP ${VANTREL_MINGW_TRIPLE}-objdump CACHE FILEPATH "")
set(CMAKE_OBJCOPY ${VANTREL_MINGW_TRIPLE}-objcopy CACHE FILEPATH "")
set(CMAKE_STRIP   ${VANTREL_MINGW_TRIPLE}-strip   CACHE FILEPATH "")
set(CMAKE_LINKER  ${VANTREL_MINGW_TRIPLE}-ld      CACHE FILEPATH "")
set(CMAKE_DLLTOOL ${VANTREL_MINGW_TRIPLE}-dlltool CACHE FILEPATH "")

# Headers, libraries and CMake packages come from the MinGW-w64 sysroot only,
# never from the host; programs (code generators, python, ...) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${VANTREL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static runtimes in every EXE and DLL.
set(CMAKE_EXE_LINKER_FLAGS_INIT    "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# 64-bit programs run with Wine's 64-bit loader.  Debian 12 has it only as
# /usr/lib/wine/wine64 (not in PATH); starting it directly saves the ~60 ms per
# process that /usr/bin/wine spends starting the 32-bit loader, which then
# hands a 64-bit program over to wine64.
find_program(VANTREL_WINE NAMES wine64 wine64-stable
             PATHS /usr/lib/wine /opt/wine-stable/bin NO_CMAKE_FIND_ROOT_PATH)
if(NOT VANTREL_WINE)
  find_program(VANTREL_WINE NAMES wine wine-stable NO_CMAKE_FIND_ROOT_PATH)
endif()
if(VANTREL_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VANTREL_WINE})
endif()

# Notes on the static runtimes:
#  - C++ exceptions must not cross a DLL boundary on i686: the DWARF-2 unwinder
#    of each module only knows that module's frames, so a throw that leaves a
#    DLL ends in std::terminate.  Catch at every exported function.
#  - pthread_t values, thread cancellation and pthread keys belong to the copy
#    of winpthreads in the module that made them: join or cancel a thread in
#    the module that created it.
#  - Memory from malloc/new may be freed in another module (all copies use
#    msvcrt.dll's heap), but keep allocation and release in one module anyway.
