// Test programs that link the bridge statically act as its loader: the load
// step runs before the first test and the unload step after the last.
// CTest runs every test in a process of its own, so each starts from the
// state the load step leaves.
#include <gtest/gtest.h>

#include "core_state.h"

int main(int argc, char **argv) {
  ge::core::LoadStep();
  testing::InitGoogleTest(&argc, argv);
  int result = RUN_ALL_TESTS();
  ge::core::UnloadStep();
  return result;
}
