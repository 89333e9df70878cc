// What a failed program writes to the error-output hook: the source line
// with a caret under the place and, inside procedures, the calls that led
// there; never the error text again (GAUSS_ErrorText has that).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../src/engine/mtengrt/error_numbers.h"
#include "program_test_support.h"

namespace enginetest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The tests run programs through the base fixture and compare t_errors, the text the run left on
// the error hook, with the account they expect.
class ErrorAccount : public ProgramTest {};

// Joins the copies with nothing between them, so a piece brings its own trailing space; zero times
// gives an empty text.
std::string Repeat(const std::string &piece, int times) {
  std::string text;
  for (int k = 0; k < times; ++k) text += piece;
  return text;
}

TEST_F(ErrorAccount, ShowsTheLineWithACaretAndTheCalls) {
  // The account is the complete expected text, compared for equality, so a missing newline or an
  // extra line in the output fails the case.
  struct Case {
    const char *name;
    std::string program;
    int error;
    std::string account;
  };
  // "x = " takes 4 characters and forty times "1 + " takes 160, so `nothing` starts at offset 164,
  // which is column 165. The terms after it make the line long enough to be cut at both ends.
  const std::string longLine =
      "x = " + Repeat("1 + ", 40) + "nothing + " + Repeat("2 + ", 40) + "3;";
  // Columns count from 1 and the shown line is indented by two, so column 10 puts the caret after
  // 2 + 9 = 11 spaces. A tab counts as one column and is shown as one space, which keeps the caret
  // aligned. In the recursion case down(9) reaches down(0) through nine inner calls and one from
  // the top level: four are named and 6 counted. The long line shows 70 characters, 25 of them
  // before the place, so its caret follows 2 + 3 + 25 spaces, the 3 being the leading dots.
  const std::vector<Case> cases = {
      {"syntax error", "x = 1;\ny = (2 + ;\n", mtengrt::kSyntaxError,
       "line 2, column 10:\n"
       "  y = (2 + ;\n"
       "           ^\n"},
      {"unterminated string, marked where it opens", "a = 1;\n  s = \"abc;\n",
       mtengrt::kSyntaxError,
       "line 2, column 7:\n"
       "    s = \"abc;\n"
       "        ^\n"},
      {"runtime error at the top level", "x = 1;\ny = x +\tnothing;", mtengrt::kUndefinedVariable,
       "line 2, column 9:\n"
       "  y = x + nothing;\n"
       "          ^\n"},
      {"CR LF line ends stay out of the shown line", "x = 1;\r\ny = nosuch;\r\nz = 2;",
       mtengrt::kUndefinedVariable,
       "line 2, column 5:\n"
       "  y = nosuch;\n"
       "      ^\n"},
      {"the failing operator of a statement", "a = ones(2,2);\nb = 1 + a * (1~2~3);",
       mtengrt::kNonconformable,
       "line 2, column 11:\n"
       "  b = 1 + a * (1~2~3);\n"
       "            ^\n"},
      {"three procedures deep",
       "proc inner(v);\n"
       "  retp(v[5]);\n"
       "endp;\n"
       "proc middle(v); retp(inner(v) + 1); endp;\n"
       "proc outer(v);\n"
       "  local w; w = middle(v);\n"
       "  retp(w);\n"
       "endp;\n"
       "z = outer(1~2);\n",
       mtengrt::kIndexOutOfRange,
       "line 2, column 9, in proc inner:\n"
       "    retp(v[5]);\n"
       "          ^\n"
       "called from proc middle, line 4, column 22\n"
       "called from proc outer, line 6, column 16\n"
       "called from the top level, line 9, column 5\n"},
      {"a call as a statement is a step of the chain",
       "proc (0) = show(v); print v[3];; endp;\nshow(1);", mtengrt::kIndexOutOfRange,
       "line 1, column 28, in proc show:\n"
       "  proc (0) = show(v); print v[3];; endp;\n"
       "                             ^\n"
       "called from the top level, line 2, column 1\n"},
      {"deep recursion names a few calls and counts the rest",
       "proc down(n); if n == 0; retp(nothing); endif; retp(down(n - 1)); endp;\nx = down(9);",
       mtengrt::kUndefinedVariable,
       "line 1, column 31, in proc down:\n"
       "  proc down(n); if n == 0; retp(nothing); endif; retp(down(n - 1)); endp;\n"
       "                                ^\n"
       "called from proc down, line 1, column 53\n"
       "called from proc down, line 1, column 53\n"
       "called from proc down, line 1, column 53\n"
       "called from proc down, line 1, column 53\n"
       "... and 6 more calls\n"},
      {"a long line is cut around the place", longLine, mtengrt::kUndefinedVariable,
       "line 1, column 165:\n"
       "  ..." +
           longLine.substr(164 - 25, 70) + "...\n" + std::string(2 + 3 + 25, ' ') + "^\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    t_errors.clear();
    const RunResult r = Run(c.program);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(t_errors, c.account);
    // An empty errorText would be found in any account, so this also requires the failed run to
    // have given a text.
    EXPECT_THAT(t_errors, Not(HasSubstr(r.errorText)));
  }
}

TEST_F(ErrorAccount, AnErrorWithNoPlaceAddsNothing) {
  // A procedure the host calls that nobody defined: the error text says it
  // all.
  GAUSS_Program *program = GAUSS_CompileString(ws_, "x = 1;", 0, 0);
  // The program is compiled but not executed; it only gives the host something to call a procedure
  // through.
  ASSERT_NE(program, nullptr);
  GAUSS_ArgList_t *args = GAUSS_CreateArgList();
  // Cleared after the compilation, so that the check below sees only what the call itself wrote.
  t_errors.clear();
  EXPECT_EQ(GAUSS_CallProc(program, "nosuchproc", args), nullptr);
  EXPECT_EQ(t_errors, "");
  GAUSS_FreeArgList(args);
  GAUSS_FreeProgram(program);
}

TEST_F(ErrorAccount, StaysWithinItsBoundForNamesAndLinesOfAnySize) {
  const std::string name(300, 'p');
  const std::string program =
      "proc " + name + "(v); retp(v[9]); endp;\n" + Repeat("x = 1; ", 200) + "y = " + name + "(1);";
  const RunResult r = Run(program);
  EXPECT_EQ(r.error, mtengrt::kIndexOutOfRange);
  EXPECT_LE(t_errors.size(), 1023u);
  // The long name is cut to its beginning and three dots, and the last step of the chain is still
  // there: the bound is kept by shortening the parts, not by dropping the end.
  EXPECT_THAT(t_errors, HasSubstr("in proc pppppppppppppppppppppppppppp...:\n"));
  EXPECT_THAT(t_errors, HasSubstr("called from the top level, line 2, column 1405\n"));
}

}  // namespace
}  // namespace enginetest
