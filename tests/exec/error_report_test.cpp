// A failed run's report through the bridge: the engine's short error text
// once, then what its error stream adds (the line with a caret, the calls),
// then the bridge's own line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/bridge_test.h"
#include "support/process_state.h"
#include "vantrel_ge.h"

namespace {

using vt::OwnError;
using vt::TakeErrorText;

// Runs programs that must fail and compares the whole report, blanks and line ends included. Each
// expected text is put together from EngineReport for the opening lines, literal lines for the
// place and the calls, and a shared last line from OwnError. The cases run one after another in
// the workspace made by SetUp, and a final good run shows that it survived them.
class ErrorReportTest : public testing::Test {
 protected:
  void SetUp() override {
    ge_ErrorMode(0);
    ASSERT_EQ(ge_CreateWorkspace(1, "Workspace#1"), 0);
    ASSERT_EQ(ge_CreateArgList(1), 0);
  }
  static int Run(std::string code) { return ge_Exec(code.data(), 0, 0, 1); }
};

// Builds the two opening lines: step "Compile" and number 700 give "Error 700 called by ge_Exec:
// EvalStr: Compile:", two blanks, and then the text line, which ends in a blank.
std::string EngineReport(const std::string &step, int number, const std::string &text) {
  return "Error " + std::to_string(number) + " called by ge_Exec: EvalStr: " + step +
         ":  \nError text:  " + text + " \n";
}

TEST_F(ErrorReportTest, TheEngineTextComesOnceAndTheStreamShowsWhere) {
  const std::string tail = OwnError("ge_Exec", "Error in ge_Exec");
  // The place near the end of a long line: the window ends with the line.
  const std::string longLine = "x = 1" + std::string(200, ' ') + "+ nosuch;";
  struct Case {
    const char *name;
    std::string program;
    std::string report;
  };
  // Columns count from 1 and the source line is indented by two, so column 12 puts the caret after
  // 2 + 11 = 13 blanks. An index error points at the bracket, a call entry at the procedure's
  // name, innermost call first. The long line has 5 + 200 + 9 = 214 characters with nosuch at
  // column 208. Its last 70 start at offset 144, and "  ..." adds 5, so the caret follows 5 + 207
  // - 144 = 68 blanks.
  const std::vector<Case> cases = {
      {"syntax error", "x = 1;\nprint (2 + ;",
       EngineReport("Compile", 700, "expression expected, found ';' (line 2)") +
           "line 2, column 12:\n"
           "  print (2 + ;\n"
           "             ^\n" +
           tail},
      {"runtime error at the top level", "x = 1;\ny = x + nosuch;",
       EngineReport("Execute", 710, "Undefined symbol: nosuch (line 2)") +
           "line 2, column 9:\n"
           "  y = x + nosuch;\n"
           "          ^\n" +
           tail},
      {"three procedures deep",
       "proc c(v); retp(v[3]); endp;\n"
       "proc b(v); retp(c(v)); endp;\n"
       "proc a(v); retp(b(v)); endp;\n"
       "r = a(1~2);",
       EngineReport("Execute", 716, "Index out of range: 3 of 2 (line 1, proc c)") +
           "line 1, column 18, in proc c:\n"
           "  proc c(v); retp(v[3]); endp;\n"
           "                   ^\n"
           "called from proc b, line 2, column 17\n"
           "called from proc a, line 3, column 17\n"
           "called from the top level, line 4, column 5\n" +
           tail},
      {"the example of the language reference",
       "proc inner(v); retp(v[5]); endp;\n"
       "proc outer(v); retp(inner(v) * 2); endp;\n"
       "y = outer(1~2);\n",
       EngineReport("Execute", 716, "Index out of range: 5 of 2 (line 1, proc inner)") +
           "line 1, column 22, in proc inner:\n"
           "  proc inner(v); retp(v[5]); endp;\n"
           "                       ^\n"
           "called from proc outer, line 2, column 21\n"
           "called from the top level, line 3, column 5\n" +
           tail},
      {"a long line cut around the place", longLine,
       EngineReport("Execute", 710, "Undefined symbol: nosuch (line 1)") +
           "line 1, column 208:\n"
           "  ..." +
           longLine.substr(longLine.size() - 70) + "\n" +
           std::string(5 + 207 - (longLine.size() - 70), ' ') + "^\n" + tail},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Run(c.program), 1);
    // Equality also catches text left over from the case before.
    EXPECT_EQ(TakeErrorText(), c.report);
  }
  EXPECT_EQ(Run("print 1;"), 0) << "the workspace stays usable";
}

}  // namespace
