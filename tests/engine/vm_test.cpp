// What the bytecode machine must keep of the language's running rules: the
// steps each statement and loop round counts, errors in source order when a
// local holds nothing yet, calls that see a procedure defined anew while the
// run goes on, and globals read whole while another thread replaces them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "mtengrt/error_numbers.h"
#include "mtengrt/interp/limits.h"
#include "program_test_support.h"

namespace enginetest {
namespace {

using ::testing::HasSubstr;

class Machine : public ProgramTest {
 protected:
  void TearDown() override {
    mtengrt::interp::SetExecutionLimits(mtengrt::interp::ExecutionLimits());
    ProgramTest::TearDown();
  }
  void Budget(std::uint64_t steps) {
    mtengrt::interp::ExecutionLimits limits;
    limits.steps = steps;
    mtengrt::interp::SetExecutionLimits(limits);
  }
};

struct Counted {
  const char *label;
  const char *program;
  std::uint64_t steps;  // statements and loop rounds it runs
};

// A budget of n steps lets a program run n - 1 of them.
TEST_F(Machine, EveryStatementAndLoopRoundCountsOneStep) {
  const std::vector<Counted> cases = {
      {"two statements", "x = 1; y = 2;", 2},
      {"for: the statement, each round, each body statement", "for i (1, 3, 1); x = i; endfor;", 7},
      {"do while: also the round whose test fails", "i = 0; do while i < 3; i = i + 1; endo;", 9},
      {"do until", "i = 0; do until i >= 2; i = i + 1; endo;", 7},
      {"elseif tests count, the branch taken its statements",
       "if 0; x = 1; elseif 1; x = 2; else; x = 3; endif;", 3},
      {"the else branch", "if 0; x = 1; elseif 0; x = 2; else; x = 3; y = 4; endif;", 4},
      {"continue skips the rest of the body", "for i (1, 2, 1); continue; x = 1; endfor;", 5},
      {"break ends the loop", "for i (1, 5, 1); if i == 2; break; endif; endfor;", 6},
      {"a loop that never runs", "for i (1, 0, 1); x = i; endfor; y = 1;", 2},
      {"a definition counts where it stands, a declaration not at all",
       "proc f(a); local b; b = a; retp(b); endp; y = f(1);", 4},
      {"an if with nothing to run in a loop body",
       "proc g(n); local k; for k (1, n, 1); if 0; endif; endfor; retp(0); endp; y = g(2);", 8},
  };
  for (const Counted &c : cases) {
    Budget(c.steps + 1);
    EXPECT_EQ(Run(c.program).error, 0) << c.label;
    Budget(c.steps);
    EXPECT_EQ(Run(c.program).error, mtengrt::kStepBudgetExhausted) << c.label;
  }
}

struct Failing {
  const char *label;
  const char *program;
  int error;
  const char *printed;  // what runs before the failure
};

// A local that holds nothing yet fails where the source reads it, before
// anything to its right runs; one that every path has set does not fail.
TEST_F(Machine, AnUnsetLocalFailsBeforeTheOperandsToItsRight) {
  const char *kPrinter = "format 1,0; proc p(v); print \"ran\";; retp(v); endp; ";
  const std::vector<Failing> cases = {
      {"an operator's right side", "proc f; local u; retp(u + p(1)); endp; x = f();",
       mtengrt::kUndefinedVariable, ""},
      {"a later call argument", "proc f; local u; retp(maxc(u | p(1))); endp; x = f();",
       mtengrt::kUndefinedVariable, ""},
      {"an index before the assigned value",
       "proc f; local u, m; m = zeros(2, 1); m[u] = p(1); retp(m); endp; x = f();",
       mtengrt::kUndefinedVariable, ""},
      {"set on one branch only",
       "proc f(c); local u; if c; u = 1; endif; retp(u + p(1)); endp; "
       "x = f(0);",
       mtengrt::kUndefinedVariable, ""},
      {"set on every branch",
       "proc f(c); local u; if c; u = 1; else; u = 2; endif; "
       "retp(u + p(1)); endp; x = f(0); print x;",
       0, "ran3\n"},
      {"set inside a loop that may not run",
       "proc f(n); local u, k; for k (1, n, 1); u = k; endfor; retp(u + p(1)); endp; x = f(0);",
       mtengrt::kUndefinedVariable, ""},
      {"a loop variable inside its loop",
       "proc f(n); local k, s; s = 0; for k (1, n, 1); s = s + k * p(1); endfor; retp(s); endp; "
       "x = f(2); print x;",
       0, "ranran3\n"},
  };
  for (const Failing &c : cases) {
    const RunResult r = Run(std::string(kPrinter) + c.program);
    EXPECT_EQ(r.error, c.error) << c.label << "\n" << r.errorText;
    if (c.error == mtengrt::kUndefinedVariable) {
      EXPECT_THAT(r.errorText, HasSubstr("symbol: u")) << c.label;
    }
    EXPECT_EQ(r.output, c.printed) << c.label;
  }
}

// A call in an expression takes exactly one result, of any kind, from a
// register or a constant, and stays the only holder of nothing it shares.
TEST_F(Machine, CallResultsArriveWholeOrAreRefused) {
  const char *kProcs =
      "format 1,0; proc num(); retp(2); endp; proc loc(a); local b; b = a + 1; retp(b); endp; "
      "proc mat(); local m; m = ones(2, 1); kept = m; retp(m); endp; "
      "proc str(); retp(\"s\"); endp; proc (2) = two(); retp(1, 2); endp; "
      "proc (2) = short(); retp(1); endp; proc (0) = none(); retp(); endp; "
      "proc deep(n); if n < 1; retp({7 8}); endif; retp(deep(n - 1)); endp; ";
  const std::vector<Failing> cases = {
      {"a constant number and a local", "x = num() + loc(1); print x;", 0, "4\n"},
      {"a local matrix, changed by the caller afterwards", "y = mat(); y[1] = 5; print y' kept';",
       0, "5 11 1\n"},
      {"a string", "x = str(); print x;", 0, "s\n"},
      {"a matrix through many frames", "print deep(50);", 0, "7 8\n"},
      {"two results for one", "x = two() + 1;", mtengrt::kResultCount, ""},
      {"fewer than declared", "x = short();", mtengrt::kResultCount, ""},
      {"none for one", "x = none();", mtengrt::kResultCount, ""},
  };
  for (const Failing &c : cases) {
    const RunResult r = Run(std::string(kProcs) + c.program);
    EXPECT_EQ(r.error, c.error) << c.label << "\n" << r.errorText;
    EXPECT_EQ(r.output, c.printed) << c.label;
  }
}

// A number constant on the right of an operator or relation takes the
// fast path only for a number on the left; anything else gets the full
// operator, and a local that holds nothing fails by name.
TEST_F(Machine, OperatorsWithANumberConstantKeepTheirMeaning) {
  const std::vector<Failing> cases = {
      {"a matrix on the left", "x = {1 2} * 2 - 1; print x;", 0, "1 3\n"},
      {"a matrix relation in an if",
       "x = {1 2}; if x < 2; print 1; else; print 0; endif; if x < 3; print 1; endif;", 0,
       "0\n1\n"},
      {"a relation as a value", "x = {1 3} .> 2; y = 4 > 2; print x y;", 0, "0 11\n"},
      {"a string on the left", "s = \"a\"; x = s * 2;", mtengrt::kTypeMismatch, ""},
      {"an unset local", "proc f; local u; retp(u - 1); endp; x = f();",
       mtengrt::kUndefinedVariable, ""},
      {"an unset local in a condition", "proc f; local u; if u > 1; endif; retp(0); endp; x = f();",
       mtengrt::kUndefinedVariable, ""},
  };
  for (const Failing &c : cases) {
    const RunResult r = Run(std::string("format 1,0; ") + c.program);
    EXPECT_EQ(r.error, c.error) << c.label << "\n" << r.errorText;
    EXPECT_EQ(r.output, c.printed) << c.label;
  }
}

// A call site remembers the procedure it found; a definition made while the
// run goes on (here by `run`) must be what the same site calls next.
TEST_F(Machine, ACallSiteCallsTheLatestDefinition) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() /
      ("vm_test_redefine_" + std::to_string(reinterpret_cast<std::uintptr_t>(this)) + ".src");
  {
    std::ofstream out(file);
    out << "proc f; retp(2); endp;";
  }
  std::string path = file.string();
  for (char &ch : path) {
    if (ch == '\\') ch = '/';
  }
  const std::string program =
      "proc f; retp(1); endp; r = zeros(1, 3); for i (1, 3, 1); "
      "r[i] = f(); if i == 1; run \"" +
      path + "\"; endif; endfor;";
  const RunResult result = Run(program);
  std::filesystem::remove(file);
  ASSERT_EQ(result.error, 0) << result.errorText;
  EXPECT_EQ(Values("r", 1, 3), (std::vector<double>{1, 2, 2}));
}

// Another thread switches a global between a number and a matrix; a reader
// must see one or the other whole, never the number's flag with the
// matrix's contents or the other way round.
TEST_F(Machine, GlobalsReadWholeWhileAnotherThreadReplacesThem) {
  ASSERT_EQ(Run("g = 1; done = 0; reads = 0;").error, 0);
  // The writer goes on until the reader has read often enough, so the two
  // overlap however the threads are scheduled.
  GAUSS_Program *writer = GAUSS_CompileString(
      ws_, "do while reads < 20000; g = 1; g = {3 4}; endo; g = 1; done = 1;", 0, 0);
  GAUSS_Program *reader = GAUSS_CompileString(
      ws_,
      "bad = 0; do while done == 0; v = g; reads = reads + 1; if cols(v) == 1; "
      "if v /= 1; bad = bad + 1; endif; elseif v[2] /= 4; bad = bad + 1; endif; endo;",
      0, 0);
  ASSERT_NE(writer, nullptr);
  ASSERT_NE(reader, nullptr);
  int readerResult = -1;
  std::thread readerThread([&] { readerResult = GAUSS_Execute(reader); });
  const int writerResult = GAUSS_Execute(writer);
  readerThread.join();
  GAUSS_FreeProgram(writer);
  GAUSS_FreeProgram(reader);
  ASSERT_EQ(writerResult, 0);
  ASSERT_EQ(readerResult, 0);
  EXPECT_EQ(Scalar("bad"), 0);
  EXPECT_GE(Scalar("reads"), 20000);
}

}  // namespace
}  // namespace enginetest
