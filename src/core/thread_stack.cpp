#include "thread_stack.h"

#if defined(_WIN32)
#include <errno.h>
#include <process.h>
#include <stdint.h>
#include <windows.h>
#endif

namespace ge::core {

int SetThreadStackSize(pthread_attr_t *attributes) {
  return pthread_attr_setstacksize(attributes, kThreadStackSize);
}

}  // namespace ge::core

#if defined(_WIN32)
// winpthreads hands a thread's stack size to _beginthreadex as the size to
// commit, so Windows still reserves the host program's default for every
// thread (1 MB for a spreadsheet, 2 MB for a MinGW program) and a smaller
// size saves no address space. Its call reaches the C runtime through the
// import slot __imp__beginthreadex; this module defines that slot itself,
// which the linker takes before the runtime's import library, and asks for
// the size as the reservation. Only the threads started by the copy of
// winpthreads linked into this module pass through here.
namespace {

using BeginThread = uintptr_t(__cdecl *)(void *security, unsigned stackSize,
                                         unsigned(__stdcall *start)(void *), void *argument,
                                         unsigned flags, unsigned *threadId);

// The runtime's own _beginthreadex, found in the runtime DLL that holds
// _endthreadex (whose import slot is the runtime's).
BeginThread RuntimeBeginThread() {
  static BeginThread found = [] {
    HMODULE runtime = nullptr;
    if (!GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(reinterpret_cast<void *>(&_endthreadex)), &runtime)) {
      return BeginThread{nullptr};
    }
    return reinterpret_cast<BeginThread>(
        reinterpret_cast<void *>(GetProcAddress(runtime, "_beginthreadex")));
  }();
  return found;
}

uintptr_t __cdecl BeginThreadReservingStack(void *security, unsigned stackSize,
                                            unsigned(__stdcall *start)(void *), void *argument,
                                            unsigned flags, unsigned *threadId) {
  BeginThread begin = RuntimeBeginThread();
  if (begin == nullptr) {
    errno = EAGAIN;
    return 0;
  }
  // A size of 0 keeps the program's default; the flag changes nothing then.
  if (stackSize != 0) flags |= STACK_SIZE_PARAM_IS_A_RESERVATION;
  return begin(security, stackSize, start, argument, flags, threadId);
}

}  // namespace

#if defined(_WIN64)
extern "C" void *__imp__beginthreadex;
void *__imp__beginthreadex = reinterpret_cast<void *>(&BeginThreadReservingStack);
#else
// The 32-bit symbol carries the C prefix underscore: written out in full.
extern "C" void *ge_imp_beginthreadex __asm__("__imp___beginthreadex");
void *ge_imp_beginthreadex = reinterpret_cast<void *>(&BeginThreadReservingStack);
#endif
#endif  // _WIN32
