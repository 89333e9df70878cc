// The replacement allocation functions; see failing_allocator.h.
#include "alloc/failing_allocator.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__GLIBC__) && !defined(VANTREL_ALLOC_TRACE)
// A build can define this as 0 beforehand to leave the stack recording out; where it stays
// undefined, the #if below reads it as 0.
#define VANTREL_ALLOC_TRACE 1
#endif
#if VANTREL_ALLOC_TRACE
#include <execinfo.h>
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(_WIN32) || \
    !defined(__GLIBC__) || defined(VANTREL_ALLOC_NO_MALLOC_SHIM)
#define VANTREL_ALLOC_MALLOC_SHIM 0
#else
#define VANTREL_ALLOC_MALLOC_SHIM 1
#endif

#if VANTREL_ALLOC_MALLOC_SHIM
#include <link.h>

#include <cstring>

// glibc's own entry points of its allocator, which the replacements below
// forward to (calling malloc there would call the replacement again).
extern "C" void *__libc_malloc(size_t size);
extern "C" void *__libc_calloc(size_t count, size_t size);
extern "C" void *__libc_realloc(void *block, size_t size);
#endif

namespace vt::alloc {
namespace {

// Shared by every thread that allocates: atomics, read without a lock.
std::atomic<bool> g_armed{false};
std::atomic<bool> g_persistent{false};
std::atomic<long> g_target{0};
std::atomic<long> g_counted{0};
std::atomic<long> g_failed{0};
// A depth, not a flag, so that nested Exempt objects on one thread work: the exemption ends when
// the outermost one is destroyed.
thread_local int t_exempt = 0;

// Whether this allocation fails; counts it while a plan is armed.
bool ShouldFail() {
  // The acquire pairs with the release store in FailAt: a thread that sees the plan armed also
  // sees its target and the zeroed counters. Exempt allocations leave here, before they take a
  // number.
  if (!g_armed.load(std::memory_order_acquire) || t_exempt > 0) return false;
  long n = g_counted.fetch_add(1) + 1;
  long k = g_target.load();
  // fetch_add gives each allocation its own number, so just one thread can draw n == k. With k =
  // 3, numbers 1 and 2 succeed, 3 fails, and 4 onwards fail only in a persistent plan. With k = 0
  // a plan that is not persistent merely counts, since n starts at 1.
  if (n < k || (n > k && !g_persistent.load())) return false;
  g_failed.fetch_add(1);
  return true;
}

#if VANTREL_ALLOC_MALLOC_SHIM
// The code of the dynamic loader and of the C library, whose own internal
// allocations are never failed: they end the process when they cannot
// allocate a thread's block for a loaded library's thread-local data or
// register a thread-local destructor, whoever asked for it.
constexpr int kSystemObjects = 2;
// Half-open address ranges, one slot for each object. A slot never filled keeps start and end at 0
// and so matches no address.
std::atomic<uintptr_t> g_systemStart[kSystemObjects], g_systemEnd[kSystemObjects];

// Called by dl_iterate_phdr for each loaded object; returning 0 keeps the walk going, as both
// objects have to be found.
int FindSystemObjects(dl_phdr_info *info, size_t, void *) {
  const char *name = info->dlpi_name;
  int which = name == nullptr                             ? -1
              : std::strstr(name, "/ld-linux") != nullptr ? 0
              : std::strstr(name, "/libc.so") != nullptr  ? 1
                                                          : -1;
  if (which < 0) return 0;
  // Widens one range over all loadable segments: with a load address of 0x7000 and segments at
  // 0x1000 (size 0x500) and 0x3000 (size 0x800), start becomes 0x8000 and end 0xA800.
  uintptr_t start = UINTPTR_MAX, end = 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr) &segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD) continue;
    uintptr_t first = info->dlpi_addr + segment.p_vaddr;
    if (first < start) start = first;
    if (first + segment.p_memsz > end) end = first + segment.p_memsz;
  }
  g_systemStart[which].store(start);
  g_systemEnd[which].store(end);
  return 0;
}

bool FromSystem(const void *caller) {
  auto address = reinterpret_cast<uintptr_t>(caller);
  for (int i = 0; i < kSystemObjects; ++i) {
    if (address >= g_systemStart[i].load() && address < g_systemEnd[i].load()) return true;
  }
  return false;
}
#endif

// Goes to __libc_malloc where malloc is replaced, otherwise one operator new would be counted
// twice. Size 0 becomes 1 because operator new must not return null for an empty request.
void *RawAllocate(size_t size) {
#if VANTREL_ALLOC_MALLOC_SHIM
  return __libc_malloc(size != 0 ? size : 1);
#else
  return std::malloc(size != 0 ? size : 1);
#endif
}

void *RawAllocateAligned(size_t size, size_t alignment) {
  // posix_memalign rejects an alignment smaller than a pointer, so 4 becomes 8 on a 64-bit system.
  if (alignment < sizeof(void *)) alignment = sizeof(void *);
#if defined(_WIN32)
  return _aligned_malloc(size != 0 ? size : 1, alignment);
#else
  void *block = nullptr;
  return posix_memalign(&block, alignment, size != 0 ? size : 1) == 0 ? block : nullptr;
#endif
}

// Must mirror RawAllocateAligned: a block from _aligned_malloc cannot be given to free.
void RawFreeAligned(void *block) {
#if defined(_WIN32)
  _aligned_free(block);
#else
  std::free(block);
#endif
}

void *Allocate(size_t size) { return ShouldFail() ? nullptr : RawAllocate(size); }
void *AllocateAligned(size_t size, std::align_val_t alignment) {
  return ShouldFail() ? nullptr : RawAllocateAligned(size, static_cast<size_t>(alignment));
}

}  // namespace

#if VANTREL_ALLOC_TRACE
namespace {
thread_local void *t_throwFrames[32];
thread_local int t_throwDepth = 0;
}  // namespace
void RecordThrow() { t_throwDepth = backtrace(t_throwFrames, 32); }
void PrintLastThrow() {
  // Writes straight to descriptor 2; backtrace_symbols would allocate its result with malloc,
  // which an armed plan could fail.
  if (t_throwDepth > 0) backtrace_symbols_fd(t_throwFrames, t_throwDepth, 2);
}
#else
void RecordThrow() {}
void PrintLastThrow() {}
#endif

void FailAt(long k, bool persistent) {
  // Disarmed first, so that an allocation starting while the fields change is not judged by a mix
  // of the old and new plan.
  g_armed.store(false);
#if VANTREL_ALLOC_MALLOC_SHIM
  // A filled loader slot marks the walk as done, so later plans reuse the ranges.
  if (g_systemEnd[0].load() == 0) dl_iterate_phdr(FindSystemObjects, nullptr);
#endif
  g_target.store(k);
  g_persistent.store(persistent);
  g_counted.store(0);
  g_failed.store(0);
  g_armed.store(true, std::memory_order_release);
}
void Stop() { g_armed.store(false, std::memory_order_release); }
// Leaves the count alone: with k = 7 and 5 counted before Stop, the second allocation after Resume
// fails.
void Resume() { g_armed.store(true, std::memory_order_release); }
long Counted() { return g_counted.load(); }
long Failed() { return g_failed.load(); }
bool CountsMalloc() { return VANTREL_ALLOC_MALLOC_SHIM != 0; }

// The depth belongs to the thread, so an Exempt has to be destroyed on the thread that created it.
Exempt::Exempt() { ++t_exempt; }
Exempt::~Exempt() { --t_exempt; }

}  // namespace vt::alloc

using vt::alloc::Allocate;
using vt::alloc::AllocateAligned;

void *operator new(size_t size) {
  void *block = Allocate(size);
  if (block == nullptr) {
    // Recorded before the throw, while the frames that asked for the memory are still on the
    // stack.
    vt::alloc::RecordThrow();
    throw std::bad_alloc();
  }
  return block;
}
void *operator new[](size_t size) { return operator new(size); }
// Returns null without recording a stack, so PrintLastThrow still shows the last real throw.
void *operator new(size_t size, const std::nothrow_t &) noexcept { return Allocate(size); }
void *operator new[](size_t size, const std::nothrow_t &) noexcept { return Allocate(size); }
void *operator new(size_t size, std::align_val_t alignment) {
  void *block = AllocateAligned(size, alignment);
  if (block == nullptr) {
    vt::alloc::RecordThrow();
    throw std::bad_alloc();
  }
  return block;
}
void *operator new[](size_t size, std::align_val_t alignment) {
  return operator new(size, alignment);
}
void *operator new(size_t size, std::align_val_t alignment, const std::nothrow_t &) noexcept {
  return AllocateAligned(size, alignment);
}
void *operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t &) noexcept {
  return AllocateAligned(size, alignment);
}

// Plain blocks come from the malloc family on each platform, so free takes them back; the sized
// forms ignore the size.
void operator delete(void *block) noexcept { std::free(block); }
void operator delete[](void *block) noexcept { std::free(block); }
void operator delete(void *block, size_t) noexcept { std::free(block); }
void operator delete[](void *block, size_t) noexcept { std::free(block); }
void operator delete(void *block, const std::nothrow_t &) noexcept { std::free(block); }
void operator delete[](void *block, const std::nothrow_t &) noexcept { std::free(block); }
void operator delete(void *block, std::align_val_t) noexcept { vt::alloc::RawFreeAligned(block); }
void operator delete[](void *block, std::align_val_t) noexcept { vt::alloc::RawFreeAligned(block); }
void operator delete(void *block, size_t, std::align_val_t) noexcept {
  vt::alloc::RawFreeAligned(block);
}
void operator delete[](void *block, size_t, std::align_val_t) noexcept {
  vt::alloc::RawFreeAligned(block);
}
void operator delete(void *block, std::align_val_t, const std::nothrow_t &) noexcept {
  vt::alloc::RawFreeAligned(block);
}
void operator delete[](void *block, std::align_val_t, const std::nothrow_t &) noexcept {
  vt::alloc::RawFreeAligned(block);
}

#if VANTREL_ALLOC_MALLOC_SHIM
// free stays glibc's: these hand out blocks of its allocator.
extern "C" void *malloc(size_t size) {
  // The return address must be read here, in the replacement itself, to name malloc's caller. The
  // caller is tested first so that allocations by the loader or C library do not use up a number.
  if (!vt::alloc::FromSystem(__builtin_return_address(0)) && vt::alloc::ShouldFail()) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_malloc(size);
}
extern "C" void *calloc(size_t count, size_t size) {
  if (!vt::alloc::FromSystem(__builtin_return_address(0)) && vt::alloc::ShouldFail()) {
    errno = ENOMEM;
    return nullptr;
  }
  // An overflowing count * size is left to __libc_calloc to refuse; such a call is counted, but
  // not as a failure of the plan.
  return __libc_calloc(count, size);
}
extern "C" void *realloc(void *block, size_t size) {
  // Size 0 is left out because glibc then frees the block and returns null, which is not a failed
  // allocation. When the plan fails a call, the old block stays valid and still belongs to the
  // caller.
  if (size != 0 && !vt::alloc::FromSystem(__builtin_return_address(0)) && vt::alloc::ShouldFail()) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_realloc(block, size);
}
#endif
