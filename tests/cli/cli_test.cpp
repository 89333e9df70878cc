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

// Standard output and standard error are kept apart, both with line ends already turned into LF.
// On POSIX a `status` of -1 means the shell did not exit normally.
struct Result {
  int status;
  std::string out;
  std::string err;
};

// A file the program wrote, with line ends as on POSIX: on Windows a console
// program's text output ends its lines with CR LF.
std::string ReadFile(const std::string &path) {
  // Binary mode keeps a CR LF as it was written, so the loop below does the conversion the same
  // way on every platform. A file that cannot be opened reads as the empty text, not as an error.
  std::ifstream file(path, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  std::string text = content.str();
  // Once the CR is erased, `at` points to the LF, so the search goes on from there: "a\r\nb" has
  // its hit at 1 and becomes "a\nb". A CR without an LF after it stays.
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) {
    text.erase(at, 1);
  }
  return text;
}

// Binary mode writes the line ends just as the test spells them, which the CR LF inputs depend on.
// The stream closes on return, so the text is complete before a program is started on it.
void WriteFile(const std::string &path, const std::string &text) {
  std::ofstream file(path, std::ios::binary);
  file << text;
}

// A file of the running test's own, so that tests may run side by side.
std::string Scratch(const std::string &name) {
  // The test info is null outside a running test, so this may be called only from a test's body or
  // from what it calls. The same name gives the same path within one test, which lets a test write
  // a file and name it again later.
  const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
  return testing::TempDir() + "vantrel_cli_" + test->name() + "_" + name;
}

// Runs vantrel with the given arguments (already quoted for the shell).
// Each run writes files of its own: on Windows a file may still be held
// for a moment after the program that wrote it has ended.
Result RunCli(const std::string &arguments) {
  // Counts over the whole process, so a test that runs the program in a loop gets a new pair of
  // files each time.
  static int runs = 0;
  ++runs;
  std::string out = Scratch("stdout" + std::to_string(runs) + ".txt");
  std::string err = Scratch("stderr" + std::to_string(runs) + ".txt");
  // The program and both output files are quoted because their paths may hold spaces. The
  // arguments go in as they are, so a test has to escape inner quotes for the shell itself.
  std::string command = "\"" + vt::ProgramBeside("vantrel") + "\" " + arguments + " >\"" + out +
                        "\" 2>\"" + err + "\"";
#if defined(_WIN32)
  // cmd.exe takes off the first and the last quote of a command line.
  int status = std::system(("\"" + command + "\"").c_str());
#else
  // POSIX returns a wait status here, not the exit code: an exit with 2 has to be unpacked to
  // compare equal to 2. A shell ended by a signal gives -1, which no expected status matches.
  int raw = std::system(command.c_str());
  int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
#endif
  return {status, ReadFile(out), ReadFile(err)};
}

TEST(Cli, WrongUsageExitsWithTwoAndSaysHow) {
  // The counts 0 and 1024 lie just outside the accepted range on either side, and '5x' shows that
  // digits followed by other text are refused too. An option at the end of the line has no next
  // argument to quote, hence 'nothing'.
  const struct {
    const char *arguments;
    const char *message;
  } cases[] = {
      {"", "no code to run"},
      {"--batch 0 p -e x", "--batch needs a count from 1 to 1023, found '0'"},
      {"--batch 1024 p -e x", "--batch needs a count from 1 to 1023, found '1024'"},
      {"--batch 5x p -e x", "--batch needs a count from 1 to 1023, found '5x'"},
      {"--batch 5 -e \"1;\"", "--batch N needs a procedure name PROC or PROC=FILE.csv, found '-e'"},
      {"-e \"x = 1;\" -e \"x = 2;\"", "-e given twice"},
      {"-e \"x = 1;\" prog.gss", "both -e and FILE 'prog.gss' given"},
      {"a.gss b.gss", "two program files given, 'a.gss' and 'b.gss'"},
      {"--put x -e x", "--put needs NAME=FILE.csv, found 'x'"},
      {"--get -e x", "--get needs NAME or NAME=FILE.csv, found '-e'"},
      {"-e x --get", "--get needs NAME or NAME=FILE.csv, found 'nothing'"},
      {"--frobnicate", "unexpected argument --frobnicate"},
  };
  for (const auto &c : cases) {
    Result result = RunCli(c.arguments);
    EXPECT_EQ(result.status, 2) << c.arguments;
    // Looks for the message anywhere in standard error, so further text around it does not fail
    // the test.
    EXPECT_NE(result.err.find(std::string("vantrel: ") + c.message), std::string::npos)
        << c.arguments << ": " << result.err;
    EXPECT_EQ(result.out, "") << c.arguments;
  }
}

TEST(Cli, HelpListsEveryOptionWithAnExampleAndVersionNamesTheRelease) {
  for (const char *option : {"--help", "-h"}) {
    Result result = RunCli(option);
    EXPECT_EQ(result.status, 0) << option;
    // The blank at the end of "--get NAME " and "--batch N PROC " matters: without it the entry
    // with "=FILE.csv" would match as well, and a missing short form would go unnoticed.
    for (const char *listed : {"-e CODE", "--put NAME=FILE.csv", "--header", "--get NAME ",
                               "--get NAME=FILE.csv", "--batch N PROC ", "--batch N PROC=FILE.csv",
                               "-h, --help", "--version", "Example:\n  vantrel ", "Exit status"}) {
      EXPECT_NE(result.out.find(listed), std::string::npos) << option << " lacks " << listed;
    }
    EXPECT_EQ(result.err, "");
  }
  Result version = RunCli("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "vantrel 5.1.5\n");
}

TEST(Cli, DataThatCannotBeReadExitsWithOneAndSaysWhereAndWhat) {
  WriteFile(Scratch("hex.csv"), "1,2\r\n3,0x10\r\n");
  // The second row ends after one value, so the message points just past it, at column 2.
  WriteFile(Scratch("ragged.csv"), "1;2\n3\n");
  const struct {
    std::string arguments;
    std::string message;
  } cases[] = {
      {"--put m=\"" + Scratch("hex.csv") + "\" -e \"x = 1;\"",
       "vantrel: " + Scratch("hex.csv") + ":2:3: not a decimal number, found '0x10'\n"},
      {"--put m=\"" + Scratch("ragged.csv") + "\" -e \"x = 1;\"",
       "vantrel: " + Scratch("ragged.csv") +
           ":2:2: row has 1 value, the first row 2 values, found '3'\n"},
      {"--put m=\"" + Scratch("none.csv") + "\" -e \"x = 1;\"",
       "vantrel: " + Scratch("none.csv") + ": cannot be read\n"},
      {"\"" + Scratch("none.gss") + "\"", "vantrel: " + Scratch("none.gss") + ": cannot be read\n"},
  };
  // Unreadable data gives status 1, where wrong usage gives 2. The whole of standard error is
  // compared, so no second message may follow the first.
  for (const auto &c : cases) {
    Result result = RunCli(c.arguments);
    EXPECT_EQ(result.status, 1) << c.arguments;
    EXPECT_EQ(result.err, c.message) << c.arguments;
    EXPECT_EQ(result.out, "") << c.arguments;
  }
}

TEST(Cli, PutsWhatASpreadsheetWroteWithMissingValuesAndAHeaderRow) {
  // A byte order mark, a header row, semicolons and CR LF together. The "." in the first row and
  // the empty field in the second both stand for a missing value.
  WriteFile(Scratch("sheet.csv"),
            "\xEF\xBB\xBF"
            "price;qty\r\n1.5;.\r\n;-2\r\n");
  Result result = RunCli("--header --put m=\"" + Scratch("sheet.csv") +
                         "\" -e \"print rows(m) cols(m); print sumc(ismiss(m));\" --get m");
  EXPECT_EQ(result.status, 0) << result.err;
  // The global comes back with commas and an empty field for each missing value: "1.5;." is
  // printed as "1.5," and ";-2" as ",-2". Only this part is searched for, because the two prints
  // of the code come before it.
  EXPECT_NE(result.out.find("--- m ---\n1.5,\n,-2\n"), std::string::npos) << result.out;
}

TEST(Cli, AReportedFailureGoesToStandardErrorWithStatusOne) {
  // An empty text after -e still counts as code given: it reaches the engine and fails there with
  // status 1, while no arguments at all is wrong usage with status 2.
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
  // Commas separate the rows in the code, so x has the rows 1 2 and 3 4, and its transpose prints
  // 1 3 and then 2 4.
  EXPECT_EQ(result.out,
            "      1.00000000       3.00000000\n      2.00000000       4.00000000\nend\n");
  EXPECT_EQ(result.err, "");
}

TEST(Cli, PutsACsvMatrixBeforeTheRunAndPrintsAGlobalAfterIt) {
  WriteFile(Scratch("m.csv"), "1,2,3\n4,5,6\n");
  // The place of --get on the command line does not matter: it stands before -e here, yet t exists
  // only after the run. The transpose of the 2 x 3 matrix has three rows, the first being 1 and 4,
  // doubled to 2,8.
  Result result = RunCli("--put m=\"" + Scratch("m.csv") + "\" --get t -e \"t = m' * 2;\"");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "--- t ---\n2,8\n4,10\n6,12\n");
}

TEST(Cli, ResultsStandApartFromPrintsAndGoToFilesWhenAsked) {
  // The shell leaves `$|` inside double quotes alone, since no parameter name starts with `|`.
  Result result = RunCli("--get b --get s --get sa --get c=\"" + Scratch("c.csv") +
                         "\" -e \"b = {-0.025 0.1, 3 1e20}; b[2,1] = miss(0,0); s = \\\"a,b\\\"; "
                         "sa = \\\"x\\\" $| \\\"y z\\\"; c = 1/3; print \\\"done\\\";\"");
  EXPECT_EQ(result.status, 0) << result.err;
  // Results follow the code's own output in the order of the --get options, each under its name.
  // The missing b[2,1] is an empty field, and only the text with a comma is quoted. There is no
  // block for c, which went to its file.
  EXPECT_EQ(result.out,
            "done\n--- b ---\n-0.025,0.1\n,1e+20\n--- s ---\n\"a,b\"\n--- sa ---\nx\ny z\n");
  EXPECT_EQ(ReadFile(Scratch("c.csv")), "0.3333333333333333\n");
}

TEST(Cli, AnAbsentResultIsNamed) {
  // The code itself succeeds, so status 1 comes from the absent global alone.
  Result result = RunCli("-e \"x = 1;\" --get nosuch");
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("vantrel: --get nosuch: no global nosuch after the run"),
            std::string::npos)
      << result.err;
}

TEST(Cli, RunsAFileWithNamesTakenFromItsFolder) {
  WriteFile(Scratch("inner.gss"), "print \"inner\";");
  std::string inner = Scratch("inner.gss");
  // The outer program names the inner one without its folder. Both separators are searched for,
  // since a Windows path may hold either.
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
  std::string expected = "--- batch square ---\n";
  // Rows are expected in the order of the call numbers, whichever call ends first: call 3 gives
  // "3,9".
  for (int k = 1; k <= 20; ++k) expected += std::to_string(k) + "," + std::to_string(k * k) + "\n";
  EXPECT_EQ(result.out, expected);
  // Progress goes to standard error, so standard output holds nothing but the rows.
  EXPECT_NE(result.err.find("batch: 20 of 20 calls collected"), std::string::npos) << result.err;
}

TEST(Cli, AFailingRunReportsTheEnginesErrorAndWhere) {
  Result result = RunCli("-e \"y = 1; z = nosuch * y;\"");
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("nosuch"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("Error in ge_Exec"), std::string::npos) << result.err;
  EXPECT_EQ(result.out, "");
}

// Calls 3 and 5 of 6 fail (a result of another size, an undefined name);
// the others' rows and output are all there.
constexpr char kMixedBatch[] =
    "proc (1) = f(k);\n"
    "  if k == 3; retp(ones(1,4)); endif;\n"
    "  if k == 5; retp(nosuch(k)); endif;\n"
    "  print \"call\" k;\n"
    "  retp(k ~ k/10);\n"
    "endp;\n";

TEST(Cli, ABatchCollectsTheCallsAfterAFailedOneAndMarksItsRowMissing) {
  WriteFile(Scratch("mixed.gss"), kMixedBatch);
  Result result =
      RunCli("\"" + Scratch("mixed.gss") + "\" --batch 6 f=\"" + Scratch("rows.csv") + "\"");
  EXPECT_EQ(result.status, 1);
  // A failed call keeps its place as a row of missing values, as wide as call 1's result: "," for
  // two columns. Row k of the file therefore belongs to call k.
  EXPECT_EQ(ReadFile(Scratch("rows.csv")), "1,0.1\n2,0.2\n,\n4,0.4\n,\n6,0.6\n");
  EXPECT_NE(result.err.find("vantrel: call 3 failed: its first result has 4 values where "
                            "call 1's has 2\nvantrel: call 5 failed\n"),
            std::string::npos)
      << result.err;
  // Calls 3 and 5 leave the procedure before its print, so only the other four have output to look
  // for.
  for (int k : {1, 2, 4, 6}) {
    EXPECT_NE(result.out.find("Output from Thread # " + std::to_string(k) + "\ncall"),
              std::string::npos)
        << result.out;
  }
}

TEST(Cli, ABatchWhoseProcedureIsUndefinedReportsItOnceAndEveryCall) {
  Result result = RunCli("-e \"x = 1;\" --batch 4 nosuch");
  EXPECT_EQ(result.status, 1);
  // No call succeeded, so there is no first result to give a width and no rows of missing values
  // follow the heading.
  EXPECT_EQ(result.out, "--- batch nosuch ---\n");
  // Every call fails the same way: the report is printed once, on lines of
  // its own, however many calls made it.
  const std::string report = "Error text:  Undefined procedure: nosuch ";
  size_t first = result.err.find(report);
  ASSERT_NE(first, std::string::npos) << result.err;
  // The second search starts one character past the first hit, so finding nothing proves that the
  // report occurs exactly once.
  EXPECT_EQ(result.err.find(report, first + 1), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("vantrel: call 1 failed\nvantrel: call 2 failed\nvantrel: call 3 "
                            "failed\nvantrel: call 4 failed\n"),
            std::string::npos)
      << result.err;
}

TEST(Cli, ABatchWithDifferingResultSizesReportsTheCallsThatDiffer) {
  // Odd calls return a 2 x 2 matrix and even calls a 1 x 2 row, so call 1 sets the width to 4 and
  // calls 2 and 4 differ from it.
  WriteFile(Scratch("shapes.gss"),
            "proc (1) = f(k); if k % 2; retp(ones(2,2)*k); endif; retp(k~k); endp;");
  Result result = RunCli("\"" + Scratch("shapes.gss") + "\" --batch 4 f");
  EXPECT_EQ(result.status, 1);
  // Each matrix is laid out as one row of four fields, and a failed call's row is the three commas
  // between four empty ones.
  EXPECT_EQ(result.out, "--- batch f ---\n1,1,1,1\n,,,\n3,3,3,3\n,,,\n");
  // All of standard error is compared, so this batch of four may print no progress line either.
  EXPECT_EQ(result.err,
            "vantrel: call 2 failed: its first result has 2 values where call 1's has 4\n"
            "vantrel: call 4 failed: its first result has 2 values where call 1's has 4\n");
}

}  // namespace
