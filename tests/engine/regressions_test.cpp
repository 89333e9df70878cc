// Inputs the fuzz targets found to fail, kept in regressions/, run under the
// fuzz targets' execution limits: each must compile and run, or fail with an
// engine error and its text. The limits themselves are checked too.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "mtengrt/interp/limits.h"
#include "program_test_support.h"

namespace enginetest {
namespace {

namespace fs = std::filesystem;

class Regressions : public ProgramTest {
 protected:
  void SetUp() override {
    mtengrt::interp::ExecutionLimits limits;
    limits.steps = 20000;
    limits.elements = 1 << 18;
    limits.sandbox = true;
    mtengrt::interp::SetExecutionLimits(limits);
    ProgramTest::SetUp();
  }
  void TearDown() override {
    ProgramTest::TearDown();
    mtengrt::interp::SetExecutionLimits(mtengrt::interp::ExecutionLimits());
  }
};

void ExpectCleanOutcome(int error, const std::string &what) {
  if (error == 0) return;
  char buffer[GAUSS_ERROR_TEXT_SIZE];
  const std::string text = GAUSS_ErrorText(buffer, error);
  EXPECT_GE(error, 600) << what;
  EXPECT_THAT(text, ::testing::Not(::testing::HasSubstr("Unknown error"))) << what;
}

TEST_F(Regressions, FuzzFindingsFailCleanly) {
  int seen = 0;
  for (const auto &entry : fs::directory_iterator(REGRESSIONS_DIR)) {
    const std::string path = entry.path().string();
    SCOPED_TRACE(path);
    ++seen;
    if (entry.path().extension() == ".gcg") {
      GAUSS_Program *program = GAUSS_LoadCompiledFile(ws_, path.c_str());
      ExpectCleanOutcome(program ? GAUSS_Execute(program) : GAUSS_GetError(), path);
      GAUSS_FreeProgram(program);
    } else {
      std::ifstream in(path, std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      ExpectCleanOutcome(Run(text.str()).error, path);
    }
    // As the fuzz harness does: a procedure f the input may have defined is
    // called from the host too.
    GAUSS_Program *caller = GAUSS_CreateProgram(ws_, 0);
    GAUSS_ArgList_t *none = GAUSS_CreateArgList();
    GAUSS_ArgList_t *results = GAUSS_CallProc(caller, "f", none);
    if (results == nullptr) ExpectCleanOutcome(GAUSS_GetError(), path + ": f");
    GAUSS_FreeArgList(results);
    GAUSS_FreeArgList(none);
    GAUSS_FreeProgram(caller);
  }
  EXPECT_GT(seen, 0);
}

TEST_F(Regressions, TheLimitsStopEndlessAndHugePrograms) {
  EXPECT_EQ(Run("do while 1; endo;").error, mtengrt::kStepBudgetExhausted);
  EXPECT_EQ(Run("proc f(x); retp(f(x)); endp; y = f(1);").error, mtengrt::kNestingTooDeep);
  EXPECT_EQ(Run("x = zeros(10000, 10000);").error, mtengrt::kTooLarge);
  EXPECT_EQ(Run("x = zeros(100000, 100000);").error, mtengrt::kInvalidDimensions);
  EXPECT_EQ(Run("s = \"ab\"; for i (1, 30, 1); s = s $+ s; endfor;").error, mtengrt::kTooLarge);
  EXPECT_EQ(Run("output file = /tmp/should_not_exist reset;").error, mtengrt::kBadArgument);
  EXPECT_EQ(Run("dlibrary c;").error, mtengrt::kBadArgument);
  // The invpd case the fuzzer found first: the factor's diagonal was read
  // from a destroyed temporary.
  EXPECT_EQ(Output("format 1,0; invpd(4~2|2~5) * (4~2|2~5);"), "1 0\n0 1\n");
}

// Under an element limit far below what the ranges would make, the index is
// reported, not the size: the range was checked before it was built.
TEST_F(Regressions, RangesAreCheckedAgainstTheMatrixBeforeTheyAreBuilt) {
  const struct {
    const char *program;
    const char *text;
  } cases[] = {
      {"x = ones(2, 2); y = x[1:1e9, 1];", "1000000000 of 2"},
      {"x = ones(2, 2); y = x[1:-1e9, 1];", "-1000000000 of 2"},
      {"x = ones(2, 2); x[1:1e9, 1] = 5;", "1000000000 of 2"},
      {"x = ones(2, 2); y = x[1:1e9];", "1000000000 of 4"},
      {"x = ones(2, 2); y = x[1, 0:2];", "0 of 2"},
  };
  for (const auto &c : cases) {
    const RunResult r = Run(c.program);
    EXPECT_EQ(r.error, mtengrt::kIndexOutOfRange) << c.program;
    EXPECT_THAT(r.errorText, ::testing::HasSubstr(c.text)) << c.program;
  }
  EXPECT_EQ(Output("format 1,0; x = { 1 2, 3 4 }; print x[2:1, 2]';"), "4 2\n");
}

// A string array is refused once its bytes (an 8-byte table entry and the
// text with its terminator per element) pass the limit, before the joined
// array is built: "a" doubled 17 times needs 10 x 2^17 bytes.
TEST_F(Regressions, StringArraysAreCappedInBytesBeforeTheyAreBuilt) {
  mtengrt::interp::ExecutionLimits limits = mtengrt::interp::CurrentLimits();
  limits.elements = 1000000;
  limits.steps = UINT64_MAX;
  mtengrt::interp::SetExecutionLimits(limits);
  const RunResult r = Run("s = \"a\"; i = 0; do while i < 40; s = s $| s; i = i + 1; endo;");
  EXPECT_EQ(r.error, mtengrt::kTooLarge);
  EXPECT_EQ(Scalar("i"), 16) << "the seventeenth doubling is refused";
  EXPECT_EQ(Run("t = \"a\"; j = 0; do while j < 40; t = t $~ t; j = j + 1; endo;").error,
            mtengrt::kTooLarge);
  EXPECT_EQ(Scalar("j"), 16);
}

}  // namespace
}  // namespace enginetest
