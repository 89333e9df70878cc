// A workspace, an argument list and the scripted engine, for tests of the
// execution machinery.
#ifndef VANTREL_TESTS_EXEC_EXEC_FIXTURE_H
#define VANTREL_TESTS_EXEC_EXEC_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "core_state.h"
#include "errors.h"
#include "exec_state.h"
#include "support/bridge_test.h"
#include "support/process_state.h"
#include "support/scripted_engine.h"
#include "vantrel_ge.h"

namespace vt {

class ExecTest : public testing::Test {
 protected:
  void SetUp() override {
    ge_ErrorMode(0);
    ASSERT_EQ(ge_CreateWorkspace(1, "Workspace#1"), 0);
    ASSERT_EQ(ge_CreateArgList(1), 0);
  }

  // Every thread a test started has ended before the scripted engine it
  // calls goes away.
  void TearDown() override {
    ge_WorkThread(1, 'x', 0);  // a run still polling takes its key and ends
    vt::state::WaitUntilEveryRunEnded();
  }

  // Runs engine code synchronously; the status of ge_Exec.
  static int Run(std::string code) { return ge_Exec(code.data(), 0, 0, 1); }
  static int Call(std::string procedure, int in = 0, int out = 0) {
    return ge_Exec(procedure.data(), in, out, 2);
  }

  static std::string TakeOutput() { return vt::TakeOutput(); }

  static int Mode() { return vt::state::ExecMode(); }
  static int Count() { return vt::state::ThreadCount(); }

  static void WaitUntilFinished(int slot) { vt::WaitUntilFinished(slot); }
  static void WaitUntilGone(int slot) { vt::WaitUntilGone(slot); }

  // Waits until a "poll" run has polled at least once more.
  void WaitUntilPolling() {
    int before = engine.polls();
    while (engine.polls() <= before) std::this_thread::yield();
  }

  ScriptedEngine engine;
};

}  // namespace vt

#endif  // VANTREL_TESTS_EXEC_EXEC_FIXTURE_H
