// The program functions: compile once and run often, procedures kept in the
// workspace and called through GAUSS_CallProc, files (source, compiled,
// output), the environment, input hooks and foreign calls.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#if !defined(_WIN32)
#include <dlfcn.h>
#endif

#include "mtengrt/interp/builtin_ids.h"
#include "mtengrt/interp/compiled_file.h"
#include "mtengrt/interp/parser.h"
#include "program_test_support.h"

namespace enginetest {
namespace {

using ::testing::HasSubstr;
namespace fs = std::filesystem;

// Drives the engine through its C functions and through program text, then checks globals, printed
// text, files and error numbers. Programs mostly run in ws_ through the helpers of ProgramTest.
// The Files fixture adds a fresh directory as the engine's home, so relative names inside programs
// and the paths the tests read and write by hand meet in the same place. The tests of damaged
// compiled files take bytes the engine wrote, alter them and load them again, which is why files
// are read and written here in binary mode.
std::string ReadFile(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces what the file held, so a loop can write the same name for each case, as those over
// part.gss and bad.gcg do. The stream closes on return, before the engine opens the file.
void WriteFile(const fs::path &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// A fresh directory that is the engine's home path for the test.
class Files : public ProgramTest {
 protected:
  // The directory's name joins the random seed and the test's name. The seed can be the same in
  // another run, so whatever an earlier run left there is deleted first. A failed ASSERT in SetUp
  // keeps the test's body from running with a wrong home.
  void SetUp() override {
    ProgramTest::SetUp();
    dir_ = fs::temp_directory_path() /
           ("mtengrt_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    ASSERT_EQ(GAUSS_SetHome(dir_.string().c_str()), 0);
  }
  // The base class finishes while the directory still exists. The error_code overload keeps a
  // failed removal from throwing out of the teardown.
  void TearDown() override {
    ProgramTest::TearDown();
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  fs::path dir_;
};

TEST_F(ProgramTest, AProgramCompilesOnceAndRunsManyTimes) {
  PutMatrix("n", 1, 1, {0});
  // The compiled program holds no value of n: each run reads the global and writes it back, so
  // three runs take it from 0 to 3. The result stays in the workspace after the program is freed.
  GAUSS_Program *program = GAUSS_CompileString(ws_, "n = n + 1;", 0, 0);
  ASSERT_NE(program, nullptr);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(GAUSS_Execute(program), 0);
  GAUSS_FreeProgram(program);
  EXPECT_EQ(Scalar("n"), 3);
}

TEST_F(ProgramTest, GlobalsAreSharedWithTheDataFunctions) {
  PutMatrix("a", 2, 2, {1, 2, 3, 4});
  PutString("s", "text");
  ASSERT_EQ(Output("b = a'; t = s $+ \"!\"; c = 5;"), "");
  EXPECT_EQ(Values("b", 2, 2), (std::vector<double>{1, 3, 2, 4}));
  EXPECT_EQ(StringOf("t"), "text!");
  // Symbol names ignore case: the program assigned c, and C finds it.
  EXPECT_EQ(GAUSS_GetSymbolType(ws_, "C"), GAUSS_TYPE_MATRIX);
  EXPECT_EQ(GAUSS_GetSymbolType(ws_, "never_assigned"), GAUSS_TYPE_NONE);
  Output("sa = {\"x\" \"y\"};");
  StringArray sa(GAUSS_GetStringArray(ws_, "sa"));
  ASSERT_NE(sa, nullptr);
  EXPECT_EQ(ElementsOf(*sa), (std::vector<std::string>{"x", "y"}));
  // A global the program only reads is no symbol.
  EXPECT_EQ(Run("z = neverset;").error, mtengrt::kUndefinedVariable);
  EXPECT_EQ(GAUSS_GetSymbolType(ws_, "neverset"), GAUSS_TYPE_NONE);
  // Taking a scalar out of a global leaves an empty matrix.
  Matrix taken(GAUSS_GetMatrixAndClear(ws_, "c"));
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(ValuesOf(*taken), std::vector<double>{5});
  EXPECT_EQ(Output("format 1,0; rows(c);"), "0\n");
}

TEST_F(ProgramTest, EmptyProgramsRunAsNothing) {
  EXPECT_EQ(Run("").error, 0);
  GAUSS_Program *empty = GAUSS_CreateProgram(ws_, 0);
  EXPECT_EQ(GAUSS_Execute(empty), 0);
  GAUSS_FreeProgram(empty);
}

TEST_F(ProgramTest, ProceduresStayInTheWorkspaceForLaterCalls) {
  // Running the definitions is what puts the procedures into the workspace. They cover three
  // result counts: two, the single result of a plain proc, and none.
  ASSERT_EQ(Output("proc (2) = stats(x); retp(meanc(x), rows(x)); endp;"
                   "proc greet(s); retp(\"hi \" $+ s); endp;"
                   "proc (0) = nothing(); endp;"),
            "");
  GAUSS_ArgList_t *input = GAUSS_CreateArgList();
  ASSERT_EQ(GAUSS_MoveMatrixToArg(input, MakeMatrix(3, 1, {1, 2, 6}).release(), 0), 0);
  // The address is kept to show after the call that the list still holds the very same data, which
  // equal dimensions alone would not prove.
  const double *inputValues = input->descriptors[0].values;

  // GAUSS_CallProc needs a program only as the caller, so an empty one will do. The procedure is
  // looked up in that program's workspace, without regard to case: STATS finds stats.
  GAUSS_Program *caller = GAUSS_CreateProgram(ws_, 0);
  GAUSS_ArgList_t *results = GAUSS_CallProc(caller, "STATS", input);
  ASSERT_NE(results, nullptr);
  ASSERT_EQ(results->count, 2);
  // Positions in a result list count from 1. The mean of 1, 2 and 6 is 9 / 3 = 3, and the column
  // has 3 rows.
  Matrix mean(GAUSS_CopyArgToMatrix(results, 1));
  Matrix rows(GAUSS_CopyArgToMatrix(results, 2));
  EXPECT_EQ(ValuesOf(*mean), std::vector<double>{3});
  EXPECT_EQ(ValuesOf(*rows), std::vector<double>{3});
  GAUSS_FreeArgList(results);
  // The input list is read, not changed.
  EXPECT_EQ(input->count, 1);
  EXPECT_EQ(input->descriptors[0].values, inputValues);
  EXPECT_EQ(input->descriptors[0].rows, 3);

  GAUSS_ArgList_t *words = GAUSS_CreateArgList();
  ASSERT_EQ(GAUSS_MoveStringToArg(words, GAUSS_String("there"), 0), 0);
  results = GAUSS_CallProc(caller, "greet", words);
  ASSERT_NE(results, nullptr);
  String greeting(GAUSS_CopyArgToString(results, 1));
  EXPECT_STREQ(greeting->text, "hi there");
  GAUSS_FreeArgList(results);

  GAUSS_ArgList_t *none = GAUSS_CreateArgList();
  results = GAUSS_CallProc(caller, "nothing", none);
  // No results means a list whose count is 0. A null pointer is the sign of a failed call, so the
  // two must stay distinct.
  ASSERT_NE(results, nullptr);
  EXPECT_EQ(results->count, 0);
  GAUSS_FreeArgList(results);

  // Failures: unknown name, wrong number of arguments, a failing body.
  EXPECT_EQ(GAUSS_CallProc(caller, "nosuch", none), nullptr);
  EXPECT_EQ(GAUSS_GetError(), mtengrt::kUndefinedProcedure);
  char text[GAUSS_ERROR_TEXT_SIZE];
  EXPECT_STREQ(GAUSS_ErrorText(text, mtengrt::kUndefinedProcedure), "Undefined procedure: nosuch");
  EXPECT_EQ(GAUSS_CallProc(caller, "stats", none), nullptr);
  EXPECT_EQ(GAUSS_GetError(), mtengrt::kArgumentCount);
  // words has the one argument that stats expects, so the count is right and the error comes from
  // meanc being given a string.
  EXPECT_EQ(GAUSS_CallProc(caller, "stats", words), nullptr);
  EXPECT_EQ(GAUSS_GetError(), mtengrt::kTypeMismatch);
  GAUSS_FreeProgram(caller);
  GAUSS_FreeArgList(input);
  GAUSS_FreeArgList(words);
  GAUSS_FreeArgList(none);
}

TEST_F(ProgramTest, ARedefinedProcedureReplacesTheOldOne) {
  Output("proc f(x); retp(x + 1); endp;");
  EXPECT_EQ(Output("format 1,0; f(1);"), "2\n");
  // f(1) is 1 + 1 = 2 with the first body and 1 * 10 = 10 with the second, so a call that still
  // reached the old body would show.
  Output("proc f(x); retp(x * 10); endp;");
  EXPECT_EQ(Output("format 1,0; f(1);"), "10\n");
}

TEST_F(ProgramTest, TheDetailedErrorTextBelongsToTheFailingThread) {
  ASSERT_EQ(Run("x = y;").error, mtengrt::kUndefinedVariable);
  char buffer[GAUSS_ERROR_TEXT_SIZE];
  EXPECT_THAT(GAUSS_ErrorText(buffer, mtengrt::kUndefinedVariable), HasSubstr("y (line 1)"));
  std::string other;
  // This thread asks about the same error number but has had no failure of its own, so it gets the
  // general text without a name or line. join makes it safe to read `other` afterwards.
  std::thread([&] {
    char b[GAUSS_ERROR_TEXT_SIZE];
    other = GAUSS_ErrorText(b, mtengrt::kUndefinedVariable);
  }).join();
  EXPECT_EQ(other, "Undefined symbol");
  // Setting an error number drops the detail.
  GAUSS_SetError(mtengrt::kUndefinedVariable);
  EXPECT_STREQ(GAUSS_ErrorText(buffer, mtengrt::kUndefinedVariable), "Undefined symbol");
}

TEST_F(ProgramTest, InputHooksServeKeyAndKeyw) {
  // The hooks are plain function pointers, so their lambdas cannot capture; a static can be used
  // without capture. It outlives the test, hence the reset before use.
  static int calls;
  calls = 0;
  // 0 stands for no key waiting. The first two polls give 0 and the third gives x, which ends the
  // `do until key` loop.
  GAUSS_HookProgramInputChar([]() -> int { return ++calls < 3 ? 0 : 'x'; });
  GAUSS_HookProgramInputCharBlocking([]() -> int { return 'b'; });
  EXPECT_EQ(Output("do until key; endo; k = keyw;"), "");
  EXPECT_EQ(calls, 3);  // polled until a key came
  EXPECT_EQ(Scalar("k"), 'b');
  GAUSS_HookProgramInputChar(nullptr);
  GAUSS_HookProgramInputCharBlocking(nullptr);
  // With the hooks removed both functions give 0, and keyw does not wait.
  EXPECT_EQ(Output("format 1,0; key ~ keyw;"), "0 0\n");
}

TEST_F(ProgramTest, ErrorlogWritesToTheErrorOutputHook) {
  // RunIn clears only the output text. Error text adds up over the runs of a thread until a test
  // clears it.
  t_errors.clear();
  EXPECT_EQ(Output("errorlog \"something odd\";"), "");
  EXPECT_EQ(t_errors, "something odd");
}

TEST_F(ProgramTest, RandomNumbersRepeatAfterRndseed) {
  // c and d can repeat a and b only because the same draws, in the same order and sizes, follow
  // the same seed.
  Output(
      "rndseed 7; a = rndu(200, 1); b = rndn(3, 2); rndseed 7; c = rndu(200, 1); d = rndn(3, 2);");
  const std::vector<double> a = Values("a", 200, 1);
  EXPECT_EQ(a, Values("c", 200, 1));
  EXPECT_EQ(Values("b", 3, 2), Values("d", 3, 2));
  for (double u : a) {
    EXPECT_GT(u, 0);
    EXPECT_LT(u, 1);
  }
  Output("rndseed 8; e = rndu(200, 1);");
  EXPECT_NE(a, Values("e", 200, 1));
}

TEST_F(ProgramTest, EnvgetIgnoresCaseAndKnowsTheTemporaryDirectory) {
#if !defined(_WIN32)
  // Environment names are case sensitive on these systems, so the match between the two spellings
  // must come from the engine. The unknown name gives an empty string, printed as a blank line.
  ASSERT_EQ(setenv("Vantrel_Test_Var", "value", 1), 0);
  EXPECT_EQ(Output("envget(\"VANTREL_TEST_VAR\"); envget(\"no_such_variable_at_all\");"),
            "value\n\n");
  const char *savedTmpdir = std::getenv("TMPDIR");
  // Copied, because the pointer from getenv may no longer be valid once the environment is
  // changed.
  const std::string saved = savedTmpdir ? savedTmpdir : "";
  // With either spelling set, that variable could answer the request. Without them, tmp gives the
  // value of TMPDIR, and Temp gives /tmp once TMPDIR is gone too.
  unsetenv("tmp");
  unsetenv("TMP");
  setenv("TMPDIR", "/some/tmpdir", 1);
  EXPECT_EQ(Output("envget(\"tmp\");"), "/some/tmpdir\n");
  unsetenv("TMPDIR");
  EXPECT_EQ(Output("envget(\"Temp\");"), "/tmp\n");
  // If there was no value before, nothing is left to restore: TMPDIR is already unset at this
  // point.
  if (savedTmpdir) setenv("TMPDIR", saved.c_str(), 1);
#endif
}

TEST_F(Files, OutputFileCollectsWhatIsPrintedWhileOn) {
  // The hook receives all three texts, while the file misses b, printed while the output was off.
  // The double semicolon after \"c\" leaves out its newline.
  EXPECT_EQ(Output("output file = out.txt reset; print \"a\"; output off; print \"b\"; output on; "
                   "print \"c\";; output off;"),
            "a\nb\nc");
  EXPECT_EQ(ReadFile(dir_ / "out.txt"), "a\nc");
  // reset empties the file; naming alone does not switch on.
  Output(
      "name = \"second.txt\"; output file = ^name; print \"x\"; output reset; print \"y\"; output "
      "off;");
  // x is printed before `output reset` switches the file on, so it reaches only the hook.
  EXPECT_EQ(ReadFile(dir_ / "second.txt"), "y\n");
}

// A print the output file cannot take fails the program, once: the output
// is off afterwards, and the printed text still reached the hook.
TEST_F(Files, AnOutputFileThatCannotBeWrittenIsAnError) {
  std::vector<std::string> programs = {
      "output file = no_such_folder/out.txt; output on; print \"lost?\";"};
#if defined(__linux__)
  // /dev/full can be opened but refuses the data with a full-disk error, so this case fails in
  // writing, where the missing folder fails in opening.
  programs.push_back("output file = /dev/full reset; print \"lost?\";");
#endif
  for (const std::string &program : programs) {
    const RunResult r = Run(program);
    EXPECT_EQ(r.error, mtengrt::kFileError) << program;
    EXPECT_THAT(r.errorText, ::testing::HasSubstr("File cannot be read or written: "));
    EXPECT_EQ(r.output, "lost?\n");
    EXPECT_EQ(Output("print \"next\";"), "next\n") << "reported once, then off";
  }
}

TEST_F(Files, TheBridgesOutputStatementsWork) {
#if !defined(_WIN32)
  const char *savedTmpdir = std::getenv("TMPDIR");
  const std::string saved = savedTmpdir ? savedTmpdir : "";
  unsetenv("tmp");
  setenv("TMPDIR", dir_.string().c_str(), 1);
  // Four backslashes in the C++ literal reach the program as two, and the program's own string
  // escape turns those into one, as the next check shows.
  EXPECT_EQ(Output("tmpfile = envget(\"tmp\") $+ \"\\\\geout.txt\"; "), "");
  EXPECT_EQ(StringOf("tmpfile"), dir_.string() + "\\geout.txt");
  // The output file and its on or off state belong to no single program: every statement from here
  // on is run as a program of its own and builds on the ones before.
  Output("output file = ^tmpfile  reset;  output on;");
  Output("print \"shown\";");
  Output(" output off;");
  Output(" output on;");
  Output("print \"again\";");
  // Resetting while the output is on empties the file and leaves it on, so \"shown\" and \"again\"
  // are gone and only \"fresh\" remains.
  Output(" output reset;");
  Output("print \"fresh\";");
  Output(" output off;");
  // The backslash is a directory separator here too.
  EXPECT_EQ(ReadFile(dir_ / "geout.txt"), "fresh\n");
  if (savedTmpdir)
    setenv("TMPDIR", saved.c_str(), 1);
  else
    unsetenv("TMPDIR");
#endif
}

TEST_F(Files, AnErrorInAFileThatRunReadsShowsThatFilesLine) {
  struct Case {
    const char *name;
    const char *file;
    std::string account;
  };
  const Case cases[] = {
      {"compile error", "x = 1;\nx = (2 +;\n", "line 2, column 9:\n  x = (2 +;\n          ^\n"},
      {"runtime error, then the run statement", "x = nosuch;\n",
       "line 1, column 5:\n  x = nosuch;\n      ^\n"
       "called from the top level, line 2, column 1\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir_ / "part.gss", c.file);
    t_errors.clear();
    EXPECT_NE(Run("y = 1;\nrun part.gss;").error, 0);
    EXPECT_EQ(t_errors, c.account);
  }
}

TEST_F(Files, AnErrorInACompiledFileKeepsItsColumnButHasNoLineToShow) {
  WriteFile(dir_ / "part.gss", "x = 1;\n  y = x + nosuch;\n");
  ASSERT_EQ(Output("compile part.gss;"), "");
  t_errors.clear();
  EXPECT_EQ(Run("run part.gcg;").error, mtengrt::kUndefinedVariable);
  // The position survives compilation but the source text does not, so no line or caret follows
  // it. In `  y = x + nosuch;` the two leading spaces count, which puts nosuch at column 11.
  EXPECT_EQ(t_errors, "line 2, column 11:\ncalled from the top level, line 1, column 1\n");
}

TEST_F(Files, SourceFilesRunAndCompileToLoadableFiles) {
  fs::create_directories(dir_ / "lib");
  WriteFile(dir_ / "lib" / "defs.gss", "proc sq(x); retp(x .* x); endp; loaded = 1;");
  WriteFile(dir_ / "main.gss", "run lib\\defs.gss; format 1,0; print sq(3) loaded;");
  GAUSS_Program *program = GAUSS_CompileFile(ws_, "main.gss", 0, 0);
  ASSERT_NE(program, nullptr);
  // GAUSS_Execute is called directly here, not through RunIn, so the captured text has to be
  // cleared by hand.
  t_output.clear();
  EXPECT_EQ(GAUSS_Execute(program), 0);
  // sq(3) is 9 and loaded is 1; format 1,0 prints them with no space between, hence 91.
  EXPECT_EQ(t_output, "91\n");
  GAUSS_FreeProgram(program);

  // compile writes beside the source by default, or where it is told.
  EXPECT_EQ(Output("compile main.gss; target = \"other.gcg\"; compile lib\\defs.gss ^target;"), "");
  ASSERT_TRUE(fs::exists(dir_ / "main.gcg"));
  ASSERT_TRUE(fs::exists(dir_ / "other.gcg"));
  // A new workspace knows neither sq nor loaded, so the same output shows that the compiled file
  // does not lean on what ws_ already holds.
  GAUSS_Workspace *fresh = GAUSS_CreateWorkspace("fresh");
  GAUSS_Program *loaded = GAUSS_LoadCompiledFile(fresh, "main.gcg");
  ASSERT_NE(loaded, nullptr);
  t_output.clear();
  EXPECT_EQ(GAUSS_Execute(loaded), 0);
  EXPECT_EQ(t_output, "91\n");
  GAUSS_FreeProgram(loaded);
  // A compiled file runs through `run` as well.
  EXPECT_EQ(RunIn(fresh, "run other.gcg; format 1,0; sq(4);").output, "16\n");
}

TEST_F(Files, OnlyIntactCompiledFilesLoad) {
  WriteFile(dir_ / "p.gss", "x = 1~2; proc f(a); retp(a); endp; y = f(x);");
  ASSERT_EQ(Output("compile p.gss;"), "");
  const std::string good = ReadFile(dir_ / "p.gcg");
  ASSERT_GT(good.size(), 20u);
  // Changes one byte of the intact file and leaves the stored checksum as it was. Byte 8 holds the
  // format version, which has an error number of its own.
  auto patched = [&](std::size_t at, char value) {
    std::string bytes = good;
    bytes[at] = value;
    return bytes;
  };
  // A damaged payload with its checksum made right again: the content
  // checks must find it.
  auto rehashed = [](std::string bytes) {
    // The checksum covers everything from byte 20 to the end and is stored in bytes 16 to 19,
    // lowest byte first: a hash of 0x11223344 is written as 44 33 22 11.
    const std::uint32_t hash = mtengrt::interp::PayloadHash(bytes.data() + 20, bytes.size() - 20);
    for (int i = 0; i < 4; ++i) bytes[16 + i] = static_cast<char>((hash >> (8 * i)) & 0xFF);
    return bytes;
  };
  std::string hugeCount = good;
  // The first four bytes of the payload become 0x7F7F7F7F, a count of 2139062143, far more than a
  // file of this size can hold.
  for (int i = 0; i < 4; ++i) hugeCount[20 + i] = static_cast<char>(0x7F);
  std::string badIndex = good;
  badIndex[good.size() - 1] = static_cast<char>(0x70);  // the top level's node, the last word
  struct Bad {
    const char *label;
    std::string bytes;
    int error;
  };
  // XOR with 0x40 changes the byte whatever its value, and the stale checksum gives it away. The
  // two rehashed cases pass the checksum, so only the checks of the content can refuse them.
  const std::vector<Bad> cases = {
      {"program text", "x = 1;", mtengrt::kBadCompiledFile},
      {"empty", "", mtengrt::kBadCompiledFile},
      {"header only", good.substr(0, 12), mtengrt::kBadCompiledFile},
      {"truncated", good.substr(0, good.size() / 2), mtengrt::kBadCompiledFile},
      {"a flipped byte", patched(good.size() - 3, static_cast<char>(good[good.size() - 3] ^ 0x40)),
       mtengrt::kBadCompiledFile},
      {"another version", patched(8, 9), mtengrt::kCompiledFileVersion},
      {"the format before columns", patched(8, 1), mtengrt::kCompiledFileVersion},
      {"a huge count", rehashed(hugeCount), mtengrt::kBadCompiledFile},
      {"a node index out of range", rehashed(badIndex), mtengrt::kBadCompiledFile},
  };
  for (const Bad &c : cases) {
    SCOPED_TRACE(c.label);
    WriteFile(dir_ / "bad.gcg", c.bytes);
    // Clears the number left by the case before; otherwise a load that failed without setting an
    // error could still match the expected one.
    GAUSS_SetError(0);
    EXPECT_EQ(GAUSS_LoadCompiledFile(ws_, "bad.gcg"), nullptr);
    EXPECT_EQ(GAUSS_GetError(), c.error);
  }
  // A file of the older format says what to do about it.
  WriteFile(dir_ / "bad.gcg", patched(8, 1));
  EXPECT_EQ(GAUSS_LoadCompiledFile(ws_, "bad.gcg"), nullptr);
  char text[GAUSS_ERROR_TEXT_SIZE];
  EXPECT_STREQ(GAUSS_ErrorText(text, GAUSS_GetError()),
               "Compiled file format 1 is older than this engine's 2: compile the program again");
  EXPECT_EQ(GAUSS_LoadCompiledFile(ws_, "missing.gcg"), nullptr);
  EXPECT_EQ(GAUSS_GetError(), mtengrt::kFileError);
  // The intact file still loads after all that.
  WriteFile(dir_ / "bad.gcg", good);
  GAUSS_Program *program = GAUSS_LoadCompiledFile(ws_, "bad.gcg");
  ASSERT_NE(program, nullptr);
  EXPECT_EQ(GAUSS_Execute(program), 0);
  GAUSS_FreeProgram(program);
  // p.gss was only compiled until now, never run in ws_, so y can come only from running the
  // loaded file.
  EXPECT_EQ(Values("y", 1, 2), (std::vector<double>{1, 2}));
}

// A built-in of several results only where a multiple assignment takes as
// many: a file that says otherwise is damaged, however it came about.
TEST_F(Files, CompiledFilesGiveBuiltinsTheirResultCounts) {
  using namespace mtengrt::interp;
  // Compiles the text, swaps one built-in for another in a copy of the unit, and writes the result
  // as a proper compiled file. Header and checksum are therefore right, and only the result count
  // can be wrong. With `from` equal to `to` the unit stays as compiled, which gives the case that
  // must load.
  auto withBuiltin = [](const char *text, Builtin from, Builtin to) {
    Unit unit = *Compile(text, std::strlen(text));
    for (Node &n : unit.nodes) {
      if (n.kind == NodeKind::kBuiltin && n.sym == from) n.sym = to;
    }
    return WriteCompiledFile(unit);
  };
  struct Case {
    const char *label;
    std::string bytes;
    int error;
  };
  const std::vector<Case> cases = {
      {"as written", withBuiltin("{ a, b } = eighv(eye(2));", kEighv, kEighv), 0},
      {"two results in an expression", withBuiltin("a = sqrt(eye(2));", kSqrt, kEighv),
       mtengrt::kBadCompiledFile},
      {"one result for two names", withBuiltin("{ a, b } = eighv(eye(2));", kEighv, kEigh),
       mtengrt::kBadCompiledFile},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    WriteFile(dir_ / "multi.gcg", c.bytes);
    GAUSS_SetError(0);
    GAUSS_Program *program = GAUSS_LoadCompiledFile(ws_, "multi.gcg");
    EXPECT_EQ(GAUSS_GetError(), c.error);
    if (c.error != 0) {
      EXPECT_EQ(program, nullptr);
      continue;
    }
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(GAUSS_Execute(program), 0);
    GAUSS_FreeProgram(program);
    // The identity matrix has the eigenvalue 1 twice, and its eigenvectors are the unit vectors,
    // so b is the identity again.
    EXPECT_EQ(Values("a", 2, 1), (std::vector<double>{1, 1}));
    EXPECT_EQ(Values("b", 2, 2), (std::vector<double>{1, 0, 0, 1}));
  }
}

#if !defined(_WIN32)
TEST_F(ProgramTest, ForeignCallsPassVariablesInPlace) {
  PutString("libpath", MTENGRT_DLL_FIXTURE);
  // The ten dots in t are the room that fill_text may write into, and 10 is the length it is told;
  // afterwards the string ends after \"hello\". With -r the function's return value goes to
  // _dllresult, where the last such call leaves 1 + 2 + ... + 10 = 55.
  EXPECT_EQ(Output("dlibrary ^libpath; r = zeros(1, 2); a = 1~2; b = 10~20; "
                   "dllcall -r add_into(r, a, b, cols(a)); t = \"..........\"; "
                   "ok = 0; dllcall fill_text(ok, t, 10); "
                   "dllcall -r sum_ten(1, 2, 3, 4, 5, 6, 7, 8, 9, 10);")
                .size(),
            0u);
  EXPECT_EQ(Values("r", 1, 2), (std::vector<double>{11, 22}));
  EXPECT_EQ(StringOf("t"), "hello");
  EXPECT_EQ(Scalar("ok"), 1);
  EXPECT_EQ(Scalar("_dllresult"), 55);
  EXPECT_EQ(Run("dllcall no_such_function(r);").error, mtengrt::kForeignFunctionNotFound);
  // Ten arguments are accepted in the call above; an eleventh is one too many.
  EXPECT_EQ(Run("dllcall sum_ten(1,2,3,4,5,6,7,8,9,10,11);").error, mtengrt::kArgumentCount);
}

TEST_F(ProgramTest, ALoadedLibraryIsFoundByItsName) {
  // As the bridge is when it has loaded the engine: already in the process.
  void *handle = dlopen(MTENGRT_DLL_FIXTURE, RTLD_NOW);
  ASSERT_NE(handle, nullptr);
  // The library is named without folder or suffix. The handle from dlopen stays open until the
  // program has run, so the library is still in the process when dlibrary looks for it.
  EXPECT_EQ(Output("dlibrary mtengrt_dllfixture; r = 0; dllcall add_into(r, 1, 2, 1);"), "");
  EXPECT_EQ(Scalar("r"), 3);
  dlclose(handle);
}
#endif

}  // namespace
}  // namespace enginetest
