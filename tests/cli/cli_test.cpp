// vantrel, run as a subprocess: its output, its errors and its exit status.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

#include "support/programs.h"

namespace {

struct Result {
  int status;
  std::string out;
  std::string err;
};

// A file the program wrote, with line ends as on POSIX: on Windows a console
// program's text output ends its lines with CR LF.
std::string ReadFile(const std::string &path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  std::string text = content.str();
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) {
    text.erase(at, 1);
  }
  return text;
}

void WriteFile(const std::string &path, const std::string &text) {
  std::ofstream file(path, std::ios::binary);
  file << text;
}

// A file of the running test's own, so that tests may run side by side.
std::string Scratch(const std::string &name) {
  const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
  return testing::TempDir() + "vantrel_cli_" + test->name() + "_" + name;
}

// Runs vantrel with the given arguments (already quoted for the shell).
Result RunCli(const std::string &arguments) {
  std::string out = Scratch("stdout.txt");
  std::string err = Scratch("stderr.txt");
  std::string command =
      "\"" + vt::ProgramBeside("vantrel") + "\" " + arguments + " >\"" + out + "\" 2>\"" + err + "\"";
#if defined(_WIN32)
  // cmd.exe takes off the first and the last quote of a command line.
  int status = std::system(("\"" + command + "\"").c_str());
#else
  int raw = std::system(command.c_str());
  int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
#endif
  return {status, ReadFile(out), ReadFile(err)};
}

TEST(Cli, WrongUsageExitsWithTwoAndSaysHow) {
  const char *cases[] = {"", "--batch 0 p -e x", "--batch 1024 p -e x", "--put x -e x",
                         "--frobnicate", "\"" "/no/such/file.gss" "\""};
  for (const char *arguments : cases) {
    Result result = RunCli(arguments);
    EXPECT_EQ(result.status, 2) << arguments;
    EXPECT_NE(result.err.find("vantrel: "), std::string::npos) << arguments;
    EXPECT_EQ(result.out, "") << arguments;
  }
}

TEST(Cli, ACsvFileThatIsNotRectangularNumbersIsRefused) {
  for (const char *csv : {"1,2\n3\n", "1,x\n"}) {
    WriteFile(Scratch("bad.csv"), csv);
    Result result = RunCli("--put m=\"" + Scratch("bad.csv") + "\" -e \"x = 1;\"");
    EXPECT_EQ(result.status, 2) << csv;
    EXPECT_NE(result.err.find("is not a CSV file of numbers"), std::string::npos) << result.err;
  }
}

TEST(Cli, AReportedFailureGoesToStandardErrorWithStatusOne) {
  Result result = RunCli("-e \"\"");
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("Error:  called by ge_Exec. \nError text:  Empty string "),
            std::string::npos)
      << result.err;
  EXPECT_EQ(result.out, "");
}

TEST(Cli, PrintsWhatTheCodePrinted) {
  Result result = RunCli("-e \"x = {1 2, 3 4}; print x'; print \\\"end\\\";\"");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out,
            "      1.00000000       3.00000000\n      2.00000000       4.00000000\nend\n");
  EXPECT_EQ(result.err, "");
}

TEST(Cli, PutsACsvMatrixBeforeTheRunAndPrintsAGlobalAfterIt) {
  WriteFile(Scratch("m.csv"), "1,2,3\n4,5,6\n");
  Result result =
      RunCli("--put m=\"" + Scratch("m.csv") + "\" --get t -e \"t = m' * 2;\"");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "2,8\n4,10\n6,12\n");
}

TEST(Cli, RunsAFileWithNamesTakenFromItsFolder) {
  WriteFile(Scratch("inner.gss"), "print \"inner\";");
  std::string inner = Scratch("inner.gss");
  WriteFile(Scratch("outer.gss"),
            "print \"outer\"; run " + inner.substr(inner.find_last_of("/\\") + 1) + ";");
  Result result = RunCli("\"" + Scratch("outer.gss") + "\"");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "outer\ninner\n");
}

TEST(Cli, ABatchGathersEveryCallsFirstResultAndShowsProgress) {
  WriteFile(Scratch("batch.gss"), "proc (1) = square(k); retp(k ~ k * k); endp;");
  Result result = RunCli("\"" + Scratch("batch.gss") + "\" --batch 20 square");
  EXPECT_EQ(result.status, 0) << result.err;
  std::string expected;
  for (int k = 1; k <= 20; ++k) expected += std::to_string(k) + "," + std::to_string(k * k) + "\n";
  EXPECT_EQ(result.out, expected);
  EXPECT_NE(result.err.find("batch: 20 of 20 calls collected"), std::string::npos) << result.err;
}

TEST(Cli, AFailingRunReportsTheEnginesErrorAndWhere) {
  Result result = RunCli("-e \"y = 1; z = nosuch * y;\"");
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("nosuch"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("Error in ge_Exec"), std::string::npos) << result.err;
  EXPECT_EQ(result.out, "");
}

}  // namespace
