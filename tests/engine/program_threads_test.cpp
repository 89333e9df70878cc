// Programs on many threads at once: in one workspace, globals are read and
// written whole; one input list serves parallel procedure calls; each thread
// prints to its own hooks; no engine lock is held while a hook runs; a
// thread cancelled inside a hook leaves the engine usable.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "program_test_support.h"

namespace enginetest {
namespace {

constexpr int kRounds = 300;

class ProgramThreads : public ProgramTest {
 protected:
  // Runs the bodies on threads started together, each with its hooks.
  static void RunTogether(const std::vector<std::function<std::string(int)>> &bodies) {
    enginetest::RunTogether(bodies, [] { HookThisThread(); });
  }
};

TEST_F(ProgramThreads, GlobalsAreWholeWhileManyProgramsRun) {
  ASSERT_EQ(Run("g = ones(1, 1); h = zeros(20, 20);").error, 0);
  const auto writer = [&](int t) -> std::string {
    const int k = 1 + t % 6;
    const std::string text = "g = ones(" + std::to_string(k) + ", " + std::to_string(k) + ") * " +
                             std::to_string(k) + "; h[" + std::to_string(k) +
                             ", .] = ones(1, 20) * " + std::to_string(k) + ";";
    GAUSS_Program *program = GAUSS_CompileString(ws_, text.c_str(), 0, 0);
    if (program == nullptr) return "compile";
    for (int i = 0; i < kRounds; ++i) {
      if (GAUSS_Execute(program) != 0) return "execute";
    }
    GAUSS_FreeProgram(program);
    return "";
  };
  const auto reader = [&](int t) -> std::string {
    // A k x k matrix of k sums to k^3: a mixture of two writes would not.
    const std::string c = "c" + std::to_string(t);
    const std::string text = c + " = g; ok" + std::to_string(t) + " = rows(" + c + ") == cols(" +
                             c + ") and sumc(vec(" + c + ")) == rows(" + c +
                             ")^3 and rows(h) == 20;";
    GAUSS_Program *program = GAUSS_CompileString(ws_, text.c_str(), 0, 0);
    if (program == nullptr) return "compile";
    const std::string ok = "ok" + std::to_string(t);
    for (int i = 0; i < kRounds; ++i) {
      if (GAUSS_Execute(program) != 0) return "execute";
      Matrix flag(GAUSS_GetMatrix(ws_, ok.c_str()));
      if (!flag || flag->values[0] != 1) return "torn global";
    }
    GAUSS_FreeProgram(program);
    return "";
  };
  const auto host = [&](int) -> std::string {
    for (int i = 0; i < kRounds; ++i) {
      Matrix h(GAUSS_GetMatrix(ws_, "h"));
      if (!h || h->rows != 20 || h->cols != 20) return "h";
      // Each row is written whole by one assignment.
      for (int r = 0; r < 20; ++r) {
        for (int c = 1; c < 20; ++c) {
          if (h->values[r * 20 + c] != h->values[r * 20]) return "torn row";
        }
      }
    }
    return "";
  };
  RunTogether({writer, writer, writer, reader, reader, reader, host});
}

TEST_F(ProgramThreads, OneInputListServesParallelProcedureCalls) {
  ASSERT_EQ(Run("proc (2) = moments(x); retp(sumc(x), x' * x); endp;").error, 0);
  GAUSS_ArgList_t *input = GAUSS_CreateArgList();
  ASSERT_EQ(GAUSS_MoveMatrixToArg(input, MakeMatrix(4, 1, {1, 2, 3, 4}).release(), 0), 0);
  const auto caller = [&](int) -> std::string {
    GAUSS_Program *program = GAUSS_CreateProgram(ws_, 1);
    for (int i = 0; i < kRounds; ++i) {
      GAUSS_ArgList_t *results = GAUSS_CallProc(program, "moments", input);
      if (results == nullptr) return "call failed";
      Matrix sum(GAUSS_CopyArgToMatrix(results, 1));
      Matrix squares(GAUSS_CopyArgToMatrix(results, 2));
      GAUSS_FreeArgList(results);
      if (!sum || !squares || sum->values[0] != 10 || squares->values[0] != 30)
        return "wrong results";
      if (input->count != 1) return "input changed";
    }
    GAUSS_FreeProgram(program);
    return "";
  };
  RunTogether({caller, caller, caller, caller, caller});
  GAUSS_FreeArgList(input);
}

TEST_F(ProgramThreads, EachThreadPrintsToItsOwnHook) {
  const auto printer = [&](int t) -> std::string {
    const std::string mark = "thread" + std::to_string(t) + "\n";
    std::string expected;
    for (int i = 0; i < 100; ++i) {
      const RunResult r = RunIn(ws_, "print \"thread" + std::to_string(t) + "\";");
      if (r.error != 0) return "run failed";
      expected += mark;
      if (r.output != mark) return "foreign output: " + r.output;
    }
    return "";
  };
  RunTogether({printer, printer, printer, printer});
}

// Thread A's output hook waits for thread B, which meanwhile uses the same
// workspace in every way; a lock held across the hook would block B, and A
// would give up waiting.
TEST_F(ProgramThreads, NoEngineLockIsHeldWhileAHookRuns) {
  namespace fs = std::filesystem;
  const fs::path file = fs::temp_directory_path() / "mtengrt_hook_lock_test.txt";
  ASSERT_EQ(Run("outname = \"" + file.generic_string() +
                "\"; output file = ^outname reset; "
                "proc p(x); retp(x + 1); endp;")
                .error,
            0);
  static std::atomic<bool> inHook;
  static std::atomic<bool> otherDone;
  inHook = false;
  otherDone = false;
  static bool waitedInVain;
  waitedInVain = false;
  std::thread a([&] {
    GAUSS_HookProgramOutput([](const char *) {
      inHook = true;
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (!otherDone && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      waitedInVain = !otherDone;
    });
    GAUSS_Program *program = GAUSS_CompileString(ws_, "g = 1; print g;", 0, 0);
    GAUSS_Execute(program);
    GAUSS_FreeProgram(program);
  });
  while (!inHook) std::this_thread::yield();
  // Globals, procedures, the output file, argument lists and the registry.
  EXPECT_EQ(Output("g = p(g); print g; proc p2(x); retp(x); endp; output off; output on;"),
            "      2.00000000\n");
  GAUSS_ArgList_t *input = GAUSS_CreateArgList();
  GAUSS_MoveMatrixToArg(input, MakeMatrix(1, 1, {1}).release(), 0);
  GAUSS_Program *caller = GAUSS_CreateProgram(ws_, 0);
  GAUSS_ArgList_t *results = GAUSS_CallProc(caller, "p2", input);
  EXPECT_NE(results, nullptr);
  GAUSS_FreeArgList(results);
  GAUSS_FreeArgList(input);
  GAUSS_FreeProgram(caller);
  PutMatrix("fromhost", 1, 1, {3});
  otherDone = true;
  a.join();
  EXPECT_FALSE(waitedInVain);
  Run("output off;");
  std::error_code ignored;
  fs::remove(file, ignored);
}

// A thread cancelled while it waits in a hook (a cancellation point) must
// leave no lock held and nothing broken; repeated, so a leak would add up
// under the leak checker.
TEST_F(ProgramThreads, AThreadCancelledInsideAHookLeavesTheEngineUsable) {
  static std::atomic<int> entered;
  struct Job {
    GAUSS_Workspace *ws;
    const char *text;
  };
  const auto body = [](void *arg) -> void * {
    const Job *job = static_cast<const Job *>(arg);
    GAUSS_HookProgramInputCharBlocking([]() -> int {
      ++entered;
      for (;;) {
        pthread_testcancel();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    GAUSS_HookProgramOutput([](const char *) {
      ++entered;
      for (;;) {
        pthread_testcancel();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    GAUSS_Program *program = GAUSS_CompileString(job->ws, job->text, 0, 0);
    GAUSS_Execute(program);
    GAUSS_FreeProgram(program);
    return nullptr;
  };
  const char *const programs[] = {
      "proc w(x); local k; k = keyw; retp(x + k); endp; big = ones(50, 50); y = w(big);",
      "s = \"text\"; for i (1, 3, 1); print (s $+ \"x\"); endfor;",
  };
  for (int round = 0; round < 10; ++round) {
    for (const char *text : programs) {
      entered = 0;
      Job job{ws_, text};
      pthread_t thread;
      ASSERT_EQ(pthread_create(&thread, nullptr, body, &job), 0);
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (entered == 0 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
      ASSERT_GT(entered.load(), 0) << "the program never reached its hook: " << text;
      ASSERT_EQ(pthread_cancel(thread), 0);
      void *result = nullptr;
      ASSERT_EQ(pthread_join(thread, &result), 0);
      EXPECT_EQ(result, PTHREAD_CANCELED);
      // Everything the cancelled thread touched still works.
      EXPECT_EQ(Output("big = zeros(2, 2); s = \"again\"; format 1,0; print rows(big);"), "2\n");
    }
  }
  EXPECT_EQ(GAUSS_GetSymbolType(ws_, "y"), GAUSS_TYPE_NONE);
}

// Runs `program` on a thread of its own that waits in its first print's
// hook while `meanwhile` runs on the calling thread: two runs of the
// workspace that overlap.
void RunWhilePausedAtAPrint(GAUSS_Workspace *ws, const char *program,
                            const std::function<void()> &meanwhile) {
  static std::atomic<bool> inHook;
  static std::atomic<bool> otherDone;
  inHook = false;
  otherDone = false;
  std::thread paused([&] {
    GAUSS_HookProgramOutput([](const char *) {
      inHook = true;
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (!otherDone && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    GAUSS_Program *compiled = GAUSS_CompileString(ws, program, 0, 0);
    GAUSS_Execute(compiled);
    GAUSS_FreeProgram(compiled);
  });
  while (!inHook) std::this_thread::yield();
  meanwhile();
  otherDone = true;
  paused.join();
}

// A batch: calls of one procedure on threads started together, each seeding
// its own draws with `rndseed 1000 + k`. Run twice, and once call after call,
// it gives the same rows: no call draws from another's generator.
TEST_F(ProgramThreads, ABatchThatSeedsEachCallIsExactlyReproducible) {
  ASSERT_EQ(Run("proc (1) = sim(k); local s, i; rndseed 1000 + k; s = 0; i = 0; "
                "do while i < 200; s = s + rndn(1, 1); i = i + 1; endo; "
                "retp(s ~ rndu(1, 1)); endp;")
                .error,
            0);
  constexpr int kCalls = 8;
  const auto call = [&](int k) -> std::vector<double> {
    GAUSS_Program *program = GAUSS_CreateProgram(ws_, 1);
    GAUSS_ArgList_t *input = GAUSS_CreateArgList();
    GAUSS_MoveMatrixToArg(input, MakeMatrix(1, 1, {static_cast<double>(k)}).release(), 0);
    GAUSS_ArgList_t *results = GAUSS_CallProc(program, "sim", input);
    std::vector<double> row;
    if (results != nullptr) {
      Matrix m(GAUSS_CopyArgToMatrix(results, 1));
      if (m) row = ValuesOf(*m);
    }
    GAUSS_FreeArgList(results);
    GAUSS_FreeArgList(input);
    GAUSS_FreeProgram(program);
    return row;
  };
  const auto batch = [&] {
    std::vector<std::vector<double>> rows(kCalls);
    std::vector<std::function<std::string(int)>> bodies(kCalls, [&](int k) -> std::string {
      rows[static_cast<std::size_t>(k)] = call(k);
      return rows[static_cast<std::size_t>(k)].size() == 2 ? "" : "call failed";
    });
    RunTogether(bodies);
    return rows;
  };
  std::vector<std::vector<double>> oneAfterAnother;
  for (int k = 0; k < kCalls; ++k) oneAfterAnother.push_back(call(k));
  EXPECT_NE(oneAfterAnother[0], oneAfterAnother[1]);  // the seeds differ
  EXPECT_EQ(batch(), oneAfterAnother);
  EXPECT_EQ(batch(), oneAfterAnother);
}

// Runs made one after another continue one sequence. A run's rndseed seeds
// that run alone, and runs that overlapped leave the workspace's state as it
// was: here thread A draws twice around a print whose hook waits while the
// main thread seeds and draws.
TEST_F(ProgramThreads, EachRunDrawsFromItsOwnGeneratorState) {
  Output("rndseed 5; a = rndu(3, 1);");
  Output("b = rndu(3, 1);");
  Output("rndseed 5; c = rndu(6, 1);");
  std::vector<double> ab = Values("a", 3, 1);
  const std::vector<double> b = Values("b", 3, 1);
  ab.insert(ab.end(), b.begin(), b.end());
  EXPECT_EQ(ab, Values("c", 6, 1));

  Output("rndseed 9;");
  RunWhilePausedAtAPrint(ws_, "a1 = rndu(1, 1); print 1; a2 = rndu(1, 1);",
                         [&] { Output("rndseed 1; m = rndu(4, 1);"); });
  Output("after = rndu(2, 1);");
  Output("rndseed 9; expected = rndu(2, 1);");
  const std::vector<double> expected = Values("expected", 2, 1);
  EXPECT_EQ((std::vector<double>{Scalar("a1"), Scalar("a2")}), expected);
  EXPECT_EQ(Values("after", 2, 1), expected);
  Output("rndseed 1; m1 = rndu(4, 1);");
  EXPECT_EQ(Values("m", 4, 1), Values("m1", 4, 1));
}

// A run that starts while another runs, without seeding, draws from a
// stream of its own rather than repeating the other's numbers. Thread A
// waits in its print's hook while the main thread runs.
TEST_F(ProgramThreads, RunsThatOverlapWithoutSeedingDrawDifferentNumbers) {
  Output("rndseed 3;");
  RunWhilePausedAtAPrint(ws_, "first = rndu(4, 1); print 1;",
                         [&] { Output("second = rndu(4, 1);"); });
  EXPECT_NE(Values("first", 4, 1), Values("second", 4, 1));
  Output("rndseed 3; expected = rndu(4, 1);");
  EXPECT_EQ(Values("first", 4, 1), Values("expected", 4, 1)) << "the first run took the state";
}

}  // namespace
}  // namespace enginetest
