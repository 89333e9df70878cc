// Objects that carry a reader/writer lock return all of their memory when
// they are freed, on every target (on Windows the standard library's lock
// kept what its first use allocated).
#include <gtest/gtest.h>

#include "engine_test_support.h"
#include "support/heap_in_use.h"

namespace enginetest {
namespace {

// Each freed list is held back until 1024 further lists have been freed
// (registry.h): the heap is measured once that hold-back is full.
constexpr int kWarmUp = 1100;
constexpr int kRounds = 1000;
constexpr long long kAllowedGrowthPerRound = 16;

class LockRelease : public EngineTest {};

TEST_F(LockRelease, ArgumentListsAndWorkspacesReturnTheirMemory) {
  const auto listRound = [] {
    GAUSS_ArgList_t *list = GAUSS_CreateArgList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(GAUSS_CopyArgToMatrix(list, 1), nullptr);  // takes the list's lock
    GAUSS_FreeArgList(list);
  };
  const auto workspaceRound = [] {
    GAUSS_Workspace *workspace = GAUSS_CreateWorkspace("w");
    ASSERT_NE(workspace, nullptr);
    EXPECT_EQ(GAUSS_GetSymbolType(workspace, "x"), GAUSS_TYPE_NONE);  // takes its lock
    GAUSS_FreeWorkspace(workspace);
  };
  for (int i = 0; i < kWarmUp; ++i) listRound();
  long long before = vt::HeapInUse();
  for (int i = 0; i < kRounds; ++i) listRound();
  EXPECT_LE(vt::HeapInUse() - before, kAllowedGrowthPerRound * kRounds) << "argument lists";

  for (int i = 0; i < 20; ++i) workspaceRound();
  before = vt::HeapInUse();
  for (int i = 0; i < kRounds; ++i) workspaceRound();
  EXPECT_LE(vt::HeapInUse() - before, kAllowedGrowthPerRound * kRounds) << "workspaces";
}

}  // namespace
}  // namespace enginetest
