// The stack of the library's threads: small enough that a batch of 1023
// live threads fits in a 32-bit host, and deep enough that the engine's
// recursion check, not the stack's end, stops a runaway program.
#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "core_state.h"
#include "exec_state.h"
#include "support/bridge_test.h"
#include "support/process_state.h"
#include "thread_stack.h"
#include "vantrel_ge.h"

namespace {

using vt::TakeErrorText;

// The address space reserved for the calling thread's stack.
std::size_t OwnStackReservation() {
#if defined(_WIN32)
  MEMORY_BASIC_INFORMATION here = {};
  VirtualQuery(&here, &here, sizeof here);
  char *const base = static_cast<char *>(here.AllocationBase);
  std::size_t total = 0;
  MEMORY_BASIC_INFORMATION region = {};
  for (char *p = base;
       VirtualQuery(p, &region, sizeof region) != 0 && region.AllocationBase == base;
       p += region.RegionSize) {
    total += region.RegionSize;
  }
  return total;
#else
  pthread_attr_t attributes;
  std::size_t size = 0;
  if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
    pthread_attr_getstacksize(&attributes, &size);
    pthread_attr_destroy(&attributes);
  }
  return size;
#endif
}

// The least stack the system gives a thread, whatever it is asked for:
// Wine reserves at least 1 MB.
std::size_t SystemMinimumStack() {
#if defined(_WIN32)
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  if (ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr) return 1u << 20;
#endif
  return 0;
}

void *RecordReservation(void *out) {
  *static_cast<std::size_t *>(out) = OwnStackReservation();
  return nullptr;
}

class ThreadStackTest : public testing::Test {
 protected:
  void SetUp() override {
    ge_ErrorMode(0);
    ASSERT_EQ(ge_CreateWorkspace(1, "Workspace#1"), 0);
    ASSERT_EQ(ge_CreateArgList(1), 0);
  }
  static int Run(std::string code) { return ge_Exec(code.data(), 0, 0, 1); }
  static int Arm(const char *name) {
    std::string text = name;
    return ge_ThreadSet(1, text.data(), 1);
  }
  static int Collect() {
    char empty[1] = "";
    return ge_ThreadSet(2, empty, 0);
  }
};

TEST_F(ThreadStackTest, TheLibrarysThreadsReserveTheChosenStackNotTheDefault) {
  std::size_t reserved = 0;
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, vt::state::ThreadAttributes(), RecordReservation, &reserved),
            0);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
  const std::size_t wanted = std::max(ge::core::kThreadStackSize, SystemMinimumStack());
  std::printf("stack reserved per library thread: %zu KB (asked for %zu KB)\n", reserved >> 10,
              ge::core::kThreadStackSize >> 10);
  EXPECT_GE(reserved, ge::core::kThreadStackSize);
  // Rounding to the allocation granularity and a guard page at most.
  EXPECT_LE(reserved, wanted + (64u << 10));
}

// A procedure that recurses without end, inverting a matrix at every level
// so that the linear-algebra frames are on the stack too.
constexpr char kRunaway[] =
    "proc runaway(n); local a; depth = n; a = inv(eye(4) + n); retp(runaway(n + 1)); endp;";

TEST_F(ThreadStackTest, RunawayRecursionIsAnEngineErrorInEveryKindOfThread) {
  ASSERT_EQ(Run(kRunaway), 0);
  // A synchronous run.
  EXPECT_EQ(Run("x = runaway(1);"), 1);
  std::string report = TakeErrorText();
  EXPECT_NE(report.find("nested too deeply"), std::string::npos) << report;
  double depth = 0;
  ASSERT_EQ(ge_MatGet("depth", &depth), 0);
  std::printf("deepest recursion of runaway(n) in a library thread: %.0f levels\n", depth);
  EXPECT_GT(depth, 50) << "the budget still allows real recursion";

  // Batch threads side by side, each recursing until the engine stops it.
  double start = 1;
  ASSERT_EQ(ge_MatPutArg(1, 0, 1, 1, &start), 0);
  ASSERT_EQ(Arm("r"), 0);
  std::string name = "runaway";
  for (int k = 0; k < 4; ++k) ASSERT_EQ(ge_Exec(name.data(), 1, 2, 2), 0);
  // Each thread reports its own failure before it ends; the gathering that
  // follows reports the missing results in its turn.
  for (int slot = 1; slot <= 4; ++slot) {
    ASSERT_EQ(vt::state::SlotRunning(slot), 1);
    while (vt::state::SlotBusy(slot)) std::this_thread::yield();
    EXPECT_EQ(vt::state::SlotStatus(slot), 1) << "thread " << slot;
  }
  report = TakeErrorText();
  EXPECT_NE(report.find("nested too deeply"), std::string::npos) << report;
  EXPECT_EQ(Collect(), 1);
  ASSERT_EQ(ge_ThreadCloseall(), 0);
  EXPECT_EQ(Run("y = 1;"), 0) << "the engine stays usable";
}

#if defined(_WIN32) && !defined(_WIN64)
// A spreadsheet may already hold half of a 32-bit address space. Reserved
// in pieces: a fresh process has no single free gigabyte.
std::vector<void *> ReserveAddressSpace(std::size_t bytes) {
  constexpr std::size_t kPiece = 16u << 20;
  std::vector<void *> pieces;
  for (std::size_t done = 0; done < bytes; done += kPiece) {
    void *piece = VirtualAlloc(nullptr, kPiece, MEM_RESERVE, PAGE_NOACCESS);
    if (piece == nullptr) break;
    pieces.push_back(piece);
  }
  return pieces;
}

TEST_F(ThreadStackTest, ABatchOf1023RealRunsCompletesBesideAGigabyteTheHostHolds) {
  std::vector<void *> held = ReserveAddressSpace(1u << 30);
  ASSERT_EQ(held.size(), 64u) << "the test could not reserve 1 GB";
  ASSERT_EQ(Run("proc work(n); local a; if n > 0; retp(work(n - 1)); endif;"
                "a = inv(eye(6) * 2 + ones(6, 6)); retp(sumc(sumc(a))); endp;"),
            0);
  double levels = 8;
  ASSERT_EQ(ge_MatPutArg(1, 0, 1, 1, &levels), 0);
  ASSERT_EQ(Arm("r"), 0);
  std::string name = "work";
  for (int k = 0; k < 1023; ++k) ASSERT_EQ(ge_Exec(name.data(), 1, 2, 2), 0) << TakeErrorText();
  ASSERT_EQ(Collect(), 0) << TakeErrorText();
  int rows = 0, cols = 0;
  ASSERT_EQ(ge_MatSize("r", &rows, &cols), 0);
  ASSERT_EQ(rows, 1023);
  ASSERT_EQ(cols, 1);
  std::vector<double> r(1023);
  ASSERT_EQ(ge_MatGet("r", r.data()), 0);
  // inv(2I + J) for 6 x 6 sums to 6 / (2 + 6) = 0.75.
  for (double value : r) ASSERT_NEAR(value, 0.75, 1e-12);
  for (void *piece : held) VirtualFree(piece, 0, MEM_RELEASE);
}
#endif

}  // namespace
