// Classification, the program-text check, and compile-and-execute.
#include "evaluation.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "exec/exec_fixture.h"
#include "gauss_api.h"

namespace {

using vt::OwnError;
using vt::TakeErrorText;

// Passes program texts to ge_EvalProgram and checks, through the fixture's engine object, which
// compile function was chosen, what text reached it and whether programs were freed. Refused input
// must leave the engine's compile record empty. Texts are copied into a std::string first, because
// the calls take a writable buffer and the text check changes it in place.
class EvaluationTest : public vt::ExecTest {};

TEST_F(EvaluationTest, TextsGoToTheEngineFunctionTheirKindNeeds) {
  // A text that begins with "/" is a source-file path on POSIX builds unless
  // a ';' or a line feed makes it program text; Windows builds read it as
  // text.
#ifdef _WIN32
  const char *const slashPath = "CompileString";
#else
  const char *const slashPath = "CompileFile";
#endif
  // The rows fix the precedence. ".gcg" counts in any letter case and even inside a quoted string,
  // and it beats a leading slash. "C:\" marks a source file, while "C:/" or a relative path does
  // not. "run" without a following blank is ordinary text, and a blank before the slash stops it
  // from being a path.
  const struct {
    const char *text;
    const char *function;
  } cases[] = {
      {"RUN c:\\models\\a.gcg", "CompileString"},  // "run " wins over ".gcg"
      {"c:\\models\\A.GCG", "LoadCompiledFile"},
      {"a.gcg", "LoadCompiledFile"},
      {"x = 1; y = \"b.GcG\";", "LoadCompiledFile"},
      {"C:\\models\\a.gss", "CompileFile"},
      {"C:/models/a.gss", "CompileString"},
      {"models\\a.gss", "CompileString"},
      {"x = 1; print x;", "CompileString"},
      {"run", "CompileString"},
      {"/home/me/reg.gss", slashPath},
      {"/home/me/my models/reg.gss", slashPath},
      {"/", slashPath},
      {"/home/me/reg.gcg", "LoadCompiledFile"},
      {"/home/me/reg.gss;print 1", "CompileString"},
      {"/home/me/reg.gss\nprint 1", "CompileString"},
      {" /home/me/reg.gss", "CompileString"},
      {"x = 4 / 2", "CompileString"},
  };
  for (const auto &c : cases) {
    std::string text = c.text;
    ASSERT_EQ(ge_EvalProgram(text.data(), 0, 1), 0) << c.text;
    // Calling back() on an empty record would be undefined, so this has to stop the test first.
    ASSERT_FALSE(engine.compiled().empty());
    EXPECT_EQ(engine.compiled().back().function, c.function) << c.text;
    EXPECT_EQ(engine.compiled().back().text, c.text);
  }
}

TEST_F(EvaluationTest, EmptyTextSetsErrorEightAndCompilesNothing) {
  char text[1] = "";
  // Clearing the number first ties the 8 below to this call. The report names ge_Exec although
  // ge_EvalProgram was called directly.
  GAUSS_SetError(0);
  EXPECT_EQ(ge_EvalProgram(text, 0, 1), 1);
  EXPECT_EQ(GAUSS_GetError(), 8);
  EXPECT_EQ(TakeErrorText(), OwnError("ge_Exec", "Empty string"));
  EXPECT_TRUE(engine.compiled().empty());
}

TEST_F(EvaluationTest, CarriageReturnsAndTheCharacterAfterThemBecomeBlanks) {
  // The length never changes. In "a\rbc" the b is lost along with the return, giving "a  c"; a
  // return at the very end has only the terminator after it, which stays. A lone line feed is
  // untouched.
  const struct {
    const char *text;
    const char *checked;
  } cases[] = {{"x = 1;\r\ny = 2;", "x = 1;  y = 2;"},
               {"x = 1;\r", "x = 1; "},
               {"a\rbc", "a  c"},
               {"a\nb", "a\nb"},
               {"\r\r\r", "   "}};  // the second CR goes as the first one's neighbour
  for (const auto &c : cases) {
    std::string text = c.text;
    EXPECT_EQ(ge_CheckProgramText(text.data()), 0);
    EXPECT_EQ(text, c.checked) << c.text;
  }
  std::string text = "x = 1;\r\ny = 2;";
  // ge_EvalProgram applies the same replacement itself, so the engine receives the blanked text.
  ASSERT_EQ(ge_EvalProgram(text.data(), 0, 1), 0);
  EXPECT_EQ(engine.compiled().back().text, "x = 1;  y = 2;");
}

TEST_F(EvaluationTest, BadWorkspacesAreRefusedBeforeClassification) {
  for (int workspace : {0, 65, 9}) {
    std::string text = "print x";
    EXPECT_EQ(ge_EvalProgram(text.data(), 0, workspace), 1);
    // rfind with position 0 tests only the start of the text, so the rest of the message is left
    // open.
    EXPECT_EQ(TakeErrorText().rfind("Error:  called by ge_CheckWorkspaceID.", 0), 0u);
  }
  EXPECT_TRUE(engine.compiled().empty());
}

TEST_F(EvaluationTest, FailuresAreReportedPerStepAndEveryProgramIsReleased) {
  // "nocompile" makes the engine object fail the compile or load step with 700, "fail" the
  // execution with 701. The caller text tells strings from files, and a failed ".gcg" load has a
  // step name of its own.
  const struct {
    const char *text;
    const char *caller;
    int number;
  } cases[] = {
      {"nocompile", "ge_Exec: EvalStr: Compile", 700},
      {"fail", "ge_Exec: EvalStr: Execute", 701},
      {"c:\\nocompile.gss", "ge_Exec: EvalFile: Compile", 700},
      {"c:\\run.gss;fail", "ge_Exec: EvalFile: Execute", 701},
      {"run.gcg;fail", "ge_Exec: EvalFile: Execute", 701},
      {"nocompile.gcg", "ge_Exec: EvalFile: Load Compiled File", 700},
  };
  for (const auto &c : cases) {
    std::string text = c.text;
    EXPECT_EQ(ge_EvalProgram(text.data(), 0, 1), 1) << c.text;
    EXPECT_EQ(TakeErrorText(), vt::EngineError(c.number, c.caller, vt::EngineErrorText(c.number)));
  }
  // This covers programs that compiled but failed to execute; they must be freed on that path too.
  EXPECT_EQ(engine.programsFreed(), engine.programsMade());
}

}  // namespace
