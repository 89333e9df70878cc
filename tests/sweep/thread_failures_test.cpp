// Thread creation and joining failing on purpose (Linux): a host workflow
// that reaches every operation starting or joining a thread runs again and
// again, the k-th thread call failing for k = 1, 2, ... until a run
// completes without reaching a failure; once failing a single call, once
// failing every call from the k-th on. Every failure reached must end in
// its operation's report (status 1, the operation's caller and EAGAIN's
// number), or, for the join of a thread detached earlier, in no report and
// a later join. Afterwards the host's way out (close all, collect) leaves
// no thread unjoined, no stack of the pool taken and no lock held, and
// valid work succeeds. The same launches run once more with every stack of
// the pool held, so that their threads are created on stacks of the thread
// library's own.
//
// Windows: the bridge's calls go to winpthreads, linked into the DLL, and
// cannot be interposed from the test program; this test is built on Linux
// only.
#include <errno.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bridge_thread_sites.h"
#include "exec_state.h"
#include "input_hooks.h"
#include "run_stacks.h"
#include "support/bridge_test.h"
#include "support/process_state.h"
#include "support/scripted_engine.h"
#include "sweep/failing_threads.h"
#include "vantrel_ge.h"

namespace {

using vt::ThreadCall;
namespace failing = vt::failing_threads;

// A host call of the workflow (or a few that belong together), and the
// callers its failed creations and joins are reported under. (The join of a
// thread detached earlier, after its end, which launches and collections
// make, is not reported: it is retried by a later call.)
struct ThreadStep {
  const char *name;
  std::function<int()> call;
  std::vector<std::string> createCallers;
  std::vector<std::string> joinCallers;
};

// The reports of the current step's calls (each call empties the error
// text first).
std::vector<std::string> g_reports;
int Keep(int status) {
  std::string report = vt::TakeErrorText();
  if (!report.empty()) g_reports.push_back(report);
  return status;
}

int FirstFailure(std::initializer_list<int> statuses) {
  for (int status : statuses) {
    if (status != 0) return 1;
  }
  return 0;
}

int Exec(std::string code, int list = 1, int type = 1) {
  return ge_Exec(code.data(), list, list, type);
}

int ArmBatch(const char *result, int argIndex) {
  std::string name(result);
  return ge_ThreadSet(1, name.data(), argIndex);
}
int Collect() {
  char none[] = "";
  return ge_ThreadSet(2, none, 0);
}

// A batch launch of "row" whose thread has finished its work on return (a
// launch that failed has no work to finish).
int LaunchRow(int list, int slot) {
  int status = Exec("row", list, 2);
  vt::WaitUntilFinished(slot);
  return status;
}

// A batch launch in `slot` of a program that polls for a key until fed
// one; on return it is polling (or has ended, had a key been waiting).
int LaunchPolling(vt::ScriptedEngine &engine, int slot) {
  int before = engine.polls();
  int status = Exec("poll", 1, 1);
  if (status != 0) return status;
  while (engine.polls() <= before && vt::state::SlotBusy(slot)) std::this_thread::yield();
  return 0;
}

std::vector<ThreadStep> Workflow(vt::ScriptedEngine &engine) {
  const std::string launch = "ge_Exec: pthread_create";
  const std::string feedCreate = "ge_WorkThread: pthread_create";
  const std::string feedJoin = "ge_WorkThread: pthread_join error";
  const std::string collectJoin = "ge_ThreadSet: pthread_join error";
  return {
      {"synchronous ge_Exec",
       [] { return Exec("print ran"); },
       {launch},
       {"ge_Exec: pthread_join error"}},
      {"batch collected by ge_ThreadSet",
       [] {
         return FirstFailure({Keep(ArmBatch("rows", 1)), Keep(LaunchRow(1, 1)),
                              Keep(LaunchRow(1, 2)), Keep(Collect())});
       },
       {launch},
       {collectJoin}},
      {"ge_ThreadClose of a finished thread",
       [] {
         return FirstFailure({Keep(ArmBatch("", 0)), Keep(LaunchRow(1, 1)), Keep(ge_ThreadClose(1)),
                              Keep(Collect())});
       },
       {launch},
       {"ge_ThreadClose", collectJoin}},
      {"ge_ThreadCloseall",
       [] {
         return FirstFailure({Keep(ArmBatch("", 0)), Keep(LaunchRow(1, 1)), Keep(LaunchRow(1, 2)),
                              Keep(ge_ThreadCloseall()), Keep(Collect())});
       },
       {launch},
       {"ge_ThreadClose", collectJoin}},
      {"ge_ThreadDetach, a keyboard feed",
       [&engine] {
         int statuses[] = {Keep(ArmBatch("", 0)),
                           Keep(LaunchRow(1, 1)),
                           Keep(ge_ThreadDetach(1)),
                           Keep(LaunchPolling(engine, 2)),
                           0,
                           0,
                           0};
         if (statuses[3] == 0) {
           // Detached while it polls; the fed key ends it, and the
           // collection joins it for the library's part.
           statuses[4] = Keep(ge_ThreadDetach(2));
           statuses[5] = Keep(ge_WorkThread(1, 'x', 0));
           if (statuses[5] == 0) vt::WaitUntilFinished(2);
         }
         statuses[6] = Keep(Collect());
         for (int status : statuses) {
           if (status != 0) return 1;
         }
         return 0;
       },
       {launch, feedCreate},
       {"ge_ThreadDetach", feedJoin, collectJoin}},
      {"keyboard feed", [] { return ge_WorkThread(2, 100000, 0); }, {feedCreate}, {feedJoin}},
  };
}

// Whether one of the step's reports is that of a failed thread call with
// one of `callers`.
bool ReportedAs(const std::vector<std::string> &reports, const std::vector<std::string> &callers) {
  for (const std::string &report : reports) {
    for (const std::string &caller : callers) {
      const std::string expected =
          "Error " + std::to_string(EAGAIN) + " called by " + caller + ".  \n";
      if (report.compare(0, expected.size(), expected) == 0) return true;
    }
  }
  return false;
}

std::string Joined(const std::vector<std::string> &reports) {
  std::string text;
  for (const std::string &report : reports) text += "\"" + report + "\" ";
  return text;
}

// Before a join fails: waits until the thread's run has done its work, so
// that nothing it does (a run's checks empty the error text) comes after
// the report of the failed join. A thread no slot records any more is a
// run detached earlier, joined only after its end.
void WaitForTheRunsWork(pthread_t thread) {
  for (int slot = 0; slot < ge::exec::kSlotCount; ++slot) {
    ge::exec::RunPtr run = ge::exec::SlotRun(slot);
    if (run == nullptr || !pthread_equal(run->thread, thread)) continue;
    while (ge::exec::FlagsOf(*run).busy) std::this_thread::yield();
    return;
  }
}

// The host's way out of whatever the failures left: close everything, end
// a collection or a batch left armed, feed a key to a run still polling.
void Recover() {
  ge_ThreadCloseall();
  ge_WorkThread(1, 'x', 0);
  vt::state::WaitUntilEveryRunEnded();
  ge_HookInputChar();  // the key, when no run took it
  if (vt::state::ThreadCount() != -1) Collect();
  ge_ErrorClear();
  ge_OutputBufferClear();
}

// Threads that hold every stack of the pool until released, so that the
// library's next launch takes the thread library's own stack.
class PoolHolders {
 public:
  // Starts threads on pooled stacks until none is free; false when a
  // thread could not be started.
  bool TakeEveryStack() {
    while (ge::exec::FreeRunStacks() > 0) {
      Holder holder;
      if (ge::exec::CreateThreadOnRunStack(&holder.thread, &PoolHolders::Hold, this,
                                           &holder.stack) != 0) {
        return false;
      }
      holders_.push_back(holder);
      if (holder.stack == ge::exec::kNoRunStack) return false;  // the pool ran dry meanwhile
    }
    return true;
  }

  // Ends the holders and gives their stacks back.
  void Release() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      released_ = true;
    }
    wake_.notify_all();
    for (const Holder &holder : holders_) {
      pthread_join(holder.thread, nullptr);
      ge::exec::ReturnRunStack(holder.stack);
    }
    holders_.clear();
  }

  ~PoolHolders() { Release(); }

 private:
  struct Holder {
    pthread_t thread;
    int stack = ge::exec::kNoRunStack;
  };

  static void *Hold(void *argument) {
    auto *self = static_cast<PoolHolders *>(argument);
    std::unique_lock<std::mutex> lock(self->mutex_);
    self->wake_.wait(lock, [self] { return self->released_; });
    return nullptr;
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  bool released_ = false;
  std::vector<Holder> holders_;
};

class ThreadFailureSweep : public testing::Test {
 protected:
  void SetUp() override {
    ge_ErrorMode(0);
    ASSERT_EQ(ge_CreateWorkspace(1, "Threads#1"), 0);
    ASSERT_EQ(ge_CreateArgList(1), 0);
    const double one = 1;
    ASSERT_EQ(ge_MatPutArg(1, 0, 1, 1, &one), 0);
    fullPool_ = ge::exec::FreeRunStacks();
    failing::SetBeforeFailedJoin(WaitForTheRunsWork);
  }
  void TearDown() override {
    failing::Stop();
    failing::SetBeforeFailedJoin(nullptr);
    Recover();
  }

  // After the recovery every thread has been joined, and valid work of
  // every kind succeeds.
  void ExpectUsable(const std::string &plan) {
    Recover();
    EXPECT_EQ(vt::state::ExecMode(), 0) << plan;
    EXPECT_EQ(vt::state::ThreadCount(), -1) << plan;
    ASSERT_EQ(Exec("print ok"), 0) << plan << ": " << vt::TakeErrorText();
    EXPECT_EQ(vt::TakeOutput(), "ok") << plan;
    ASSERT_EQ(ArmBatch("rows", 1), 0) << plan << ": " << vt::TakeErrorText();
    ASSERT_EQ(Exec("row", 1, 2), 0) << plan << ": " << vt::TakeErrorText();
    ASSERT_EQ(Collect(), 0) << plan << ": " << vt::TakeErrorText();
    int rows = 0, cols = 0;
    ASSERT_EQ(ge_MatSize("rows", &rows, &cols), 0) << plan;
    EXPECT_EQ(rows * 10 + cols, 13) << plan << ": one row of three";
    ASSERT_EQ(ge_WorkThread(2, 100000, 0), 0) << plan << ": " << vt::TakeErrorText();
    // Every stack of the pool is back: no thread was left unjoined.
    EXPECT_EQ(ge::exec::FreeRunStacks(), fullPool_) << plan << ": stacks held by unjoined threads";
  }

  vt::ScriptedEngine engine_;
  int fullPool_ = 0;
};

TEST_F(ThreadFailureSweep, EveryFailedCreateOrJoinEndsAsItsOperationDefines) {
  const std::vector<ThreadStep> workflow = Workflow(engine_);
  for (const ThreadStep &step : workflow) {
    g_reports.clear();
    ASSERT_EQ(Keep(step.call()), 0) << step.name << ": " << Joined(g_reports);
  }
  ExpectUsable("without failures");

  // A thread detached while it works is joined, for the library's part, by
  // the first launch or collection after its end; when that join fails, a
  // later one joins it. (Its site tells these joins apart below.)
  ASSERT_EQ(ArmBatch("", 0), 0);
  ASSERT_EQ(LaunchPolling(engine_, 1), 0);
  ASSERT_EQ(ge_ThreadDetach(1), 0);
  ASSERT_EQ(ge_WorkThread(1, 'x', 0), 0);
  vt::WaitUntilFinished(1);
  failing::FailAtCall(1, false);
  ASSERT_EQ(Collect(), 0) << vt::TakeErrorText();
  failing::Stop();
  ASSERT_EQ(failing::Failed(), 1) << "the collection joins the detached thread";
  const void *const retriedJoinSite = failing::Failures()[0].site;
  EXPECT_EQ(ge::exec::FreeRunStacks(), fullPool_ - 1) << "not joined yet";
  ExpectUsable("a failed join of a detached thread");

  std::map<ThreadCall, std::set<const void *>> sites{{ThreadCall::kJoin, {retriedJoinSite}}};
  std::set<std::string> outcomes;  // operation and the call that failed in it
  int retriedJoins = 0;
  for (bool persistent : {false, true}) {
    int k = 1;
    for (;; ++k) {
      const std::string plan =
          std::string(persistent ? "failing from thread call " : "failing thread call ") +
          std::to_string(k);
      failing::FailAtCall(k, persistent);
      int reached = 0;
      for (const ThreadStep &step : workflow) {
        ge_ErrorClear();
        g_reports.clear();
        int before = failing::Failed();
        int status = Keep(step.call());
        if (failing::Failed() == before) continue;
        ++reached;
        // What the step must report: every kind of call that failed in
        // it, but for the retried joins of detached threads.
        std::vector<std::string> callers;
        bool onlyRetried = true;
        const std::vector<vt::ThreadFailure> made = failing::Failures();
        for (size_t i = static_cast<size_t>(before); i < made.size(); ++i) {
          if (made[i].site == retriedJoinSite) continue;
          onlyRetried = false;
          const auto &kind =
              made[i].call == ThreadCall::kCreate ? step.createCallers : step.joinCallers;
          callers.insert(callers.end(), kind.begin(), kind.end());
        }
        const std::string where = plan + ", in " + step.name;
        if (onlyRetried) {
          ++retriedJoins;
          if (!persistent) {
            EXPECT_EQ(status, 0) << where << ": " << Joined(g_reports);
            EXPECT_TRUE(g_reports.empty()) << where << ": " << Joined(g_reports);
          }
        } else {
          EXPECT_EQ(status, 1) << where << ": " << Joined(g_reports);
          EXPECT_TRUE(ReportedAs(g_reports, callers)) << where << ": reports " << Joined(g_reports);
          for (size_t i = static_cast<size_t>(before); i < made.size(); ++i) {
            outcomes.insert(std::string(step.name) + ": " + vt::NameOf(made[i].call));
          }
        }
        if (!persistent) break;
      }
      failing::Stop();
      for (const vt::ThreadFailure &failure : failing::Failures())
        sites[failure.call].insert(failure.site);
      if (reached == 0) break;
      ExpectUsable(plan);
      if (HasFatalFailure()) return;
    }
    std::printf(
        "%s: %d runs, the last without reaching a failure\n",
        persistent ? "failing from the k-th thread call on" : "failing the k-th thread call", k);
  }

  // With every pooled stack held (a full batch and its neighbour still
  // running, or detached runs that have not ended), a launch creates its
  // thread on a stack of the thread library's: the same failures there.
  {
    PoolHolders holders;
    ASSERT_TRUE(holders.TakeEveryStack());
    const std::vector<std::pair<std::string, std::function<int()>>> launches = {
        {"synchronous ge_Exec", [] { return Exec("print ran"); }},
        {"batch launch",
         [] {
           return FirstFailure(
               {Keep(ArmBatch("rows", 1)), Keep(Exec("row", 1, 2)), Keep(Collect())});
         }},
        // Such a thread is detached by the thread library, not kept for a
        // later join.
        {"batch launch detached while it polls",
         [this] {
           int statuses[] = {Keep(ArmBatch("", 0)), Keep(LaunchPolling(engine_, 1)), 0, 0, 0};
           if (statuses[1] == 0) {
             statuses[2] = Keep(ge_ThreadDetach(1));
             statuses[3] = Keep(ge_WorkThread(1, 'x', 0));
             vt::WaitUntilFinished(1);
           }
           statuses[4] = Keep(Collect());
           for (int status : statuses) {
             if (status != 0) return 1;
           }
           return 0;
         }},
    };
    for (const auto &launch : launches) {
      const std::string where = "with the pool empty, " + launch.first;
      ge_ErrorClear();
      g_reports.clear();
      failing::FailAtCall(1, false);
      int status = Keep(launch.second());
      failing::Stop();
      ASSERT_EQ(failing::Failed(), 1) << where;
      EXPECT_EQ(failing::Failures()[0].call, ThreadCall::kCreate) << where;
      sites[ThreadCall::kCreate].insert(failing::Failures()[0].site);
      EXPECT_EQ(status, 1) << where;
      EXPECT_TRUE(ReportedAs(g_reports, {"ge_Exec: pthread_create"}))
          << where << ": reports " << Joined(g_reports);
      Recover();
      // And the same launch without a failure runs on such a stack.
      g_reports.clear();
      EXPECT_EQ(Keep(launch.second()), 0) << where << ", not failing: " << Joined(g_reports);
      Recover();
    }
    EXPECT_EQ(ge::exec::FreeRunStacks(), 0) << "the pool stays empty: the launches had their own";
  }
  ExpectUsable("launches with the pool empty");

  // Sites per thread call in the bridge's sources for this platform.
  std::map<std::string, int> sourceSites;
  for (const char *call : kBridgeThreadSites) sourceSites[call]++;
  int total = 0, exercised = 0;
  std::string missed;
  for (ThreadCall call : {ThreadCall::kCreate, ThreadCall::kJoin}) {
    int inSources = sourceSites[vt::NameOf(call)];
    int reached = std::min(inSources, static_cast<int>(sites[call].size()));
    total += inSources;
    exercised += reached;
    if (reached < inSources) {
      missed += std::string(" ") + vt::NameOf(call) + " " + std::to_string(reached) + "/" +
                std::to_string(inSources);
    }
  }
  std::printf("failing thread services exercised: %d of %d call sites\n", exercised, total);
  if (!missed.empty()) std::printf("thread calls with sites not reached:%s\n", missed.c_str());
  for (const std::string &outcome : outcomes) std::printf("  reported: %s\n", outcome.c_str());
  std::printf("joins of detached threads failed, retried later: %d\n", retriedJoins);
}

}  // namespace
