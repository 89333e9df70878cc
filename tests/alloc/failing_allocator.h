// A failing allocator for tests: the test program that links
// failing_allocator.cpp replaces every form of operator new and delete
// (plain, array, nothrow, aligned, sized) and, where the C library lets a
// program replace them (glibc without a sanitizer), malloc, calloc and
// realloc. While a plan is armed, the k-th counted allocation fails (once,
// or every allocation from the k-th on): operator new throws
// std::bad_alloc, the nothrow forms and the C functions return null.
//
// On Linux the engine library's allocations resolve to these replacements
// as well; a Windows DLL keeps the allocator of its own runtime, so there
// only the statically linked bridge's allocations are counted.
#ifndef VANTREL_TESTS_ALLOC_FAILING_ALLOCATOR_H
#define VANTREL_TESTS_ALLOC_FAILING_ALLOCATOR_H

namespace vt::alloc {

// Arms the plan: counting restarts, allocation number k fails, and with
// `persistent` every later one too.
void FailAt(long k, bool persistent);
// Disarms: allocations succeed and are no longer counted, until Resume
// goes on with the same plan and count.
void Stop();
void Resume();

// Allocations counted and failed since the last FailAt.
long Counted();
long Failed();

// Whether malloc, calloc and realloc are counted too, not only operator new.
bool CountsMalloc();

// Where operator new last threw std::bad_alloc on the calling thread: the
// call stack is recorded with glibc and printed to standard error.
void RecordThrow();
void PrintLastThrow();

// While one lives, the calling thread's allocations are neither counted nor
// failed: for the test's own bookkeeping inside a step.
class Exempt {
 public:
  Exempt();
  ~Exempt();
  Exempt(const Exempt &) = delete;
  Exempt &operator=(const Exempt &) = delete;
};

}  // namespace vt::alloc

#endif  // VANTREL_TESTS_ALLOC_FAILING_ALLOCATOR_H
