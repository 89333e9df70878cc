# Included by both MinGW toolchain files once they have found VANTREL_WINE:
# the test programs run under Wine with the address-space layout fixed
# (setarch -R, inherited by every program Wine starts).
#
# Debian's Wine has no preloader, so nothing holds Wine's fixed addresses
# before the C library starts: the kernel places the heap (brk) of the 64-bit
# loader, linked at 0x7d000000, anywhere in the 1 GB above it, and about one
# start in 7000 finds its heap over 0x7ffe0000, where Wine must map the shared
# user data page.  That start ends at once with status 1 and, under
# WINEDEBUG=-all, no word ("err:virtual:virtual_alloc_first_teb wine: failed to
# map the shared user data: c0000018"): a test program with no output, a peer
# program not started, or a test listing that fails the build.  With the layout
# fixed the heap starts right after the loader, 47 MB below that page.  The
# 32-bit loader's heap is randomized over 32 MB only and stays below that page,
# but the prefix's services and any 64-bit program a test starts are 64-bit
# Wine programs, and one rule keeps both builds alike.
find_program(VANTREL_SETARCH NAMES setarch NO_CMAKE_FIND_ROOT_PATH)
if(VANTREL_WINE)
  if(VANTREL_SETARCH)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${VANTREL_SETARCH} -R ${VANTREL_WINE})
  else()
    set(CMAKE_CROSSCOMPILING_EMULATOR ${VANTREL_WINE})
  endif()
endif()
