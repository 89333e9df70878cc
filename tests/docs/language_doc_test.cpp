// The language reference cannot drift from the engine: every example in
// docs/language.md runs through the bridge and prints exactly what the
// document shows, and the document has a section for every built-in function
// and for nothing else.
#include "docs/language_doc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "mtengrt/interp/builtin_ids.h"
#include "support/bridge_test.h"
#include "support/environment.h"
#include "vantrel_ge.h"

#if defined(_WIN32)
#include <process.h>
#else
#include <unistd.h>
#endif

namespace {

int ProcessId() {
#if defined(_WIN32)
  return _getpid();
#else
  return static_cast<int>(getpid());
#endif
}

using vt::docs::Document;
using vt::docs::ParseDocument;

std::string ReadDocument() {
  std::ifstream file(LANGUAGE_DOC, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

std::string WithoutCarriageReturns(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

struct Outcome {
  int status = 0;
  std::string output;  // LF line ends
  std::string error;   // "NNN text" of the engine error, or the whole report
};

// The engine error of a bridge report, as "NNN text": the report starts
// "Error NNN called by ..." and carries the engine's text on its first
// "Error text:  " line.
std::string EngineErrorOf(const std::string &report) {
  const std::string head = "Error ";
  const std::string label = "\nError text:  ";
  const std::size_t text = report.find(label);
  const std::size_t number = report.find(' ', head.size());
  if (report.compare(0, head.size(), head) != 0 || text == std::string::npos ||
      number == std::string::npos) {
    return report;
  }
  const std::size_t begin = text + label.size();
  std::size_t end = report.find('\n', begin);
  if (end == std::string::npos) end = report.size();
  std::string line = report.substr(begin, end - begin);
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return report.substr(head.size(), number - head.size()) + " " + line;
}

// Runs one example in a workspace of its own, so that no example depends on
// globals, procedures or the format another one left behind.
Outcome RunExample(const std::string &program) {
  Outcome run;
  EXPECT_EQ(ge_CreateWorkspace(1, "Workspace#1"), 0);
  EXPECT_EQ(ge_CreateArgList(1), 0);
  std::string code = program;
  run.status = ge_Exec(code.data(), 0, 0, 1);
  run.output = WithoutCarriageReturns(vt::TakeOutput());
  if (run.status != 0) run.error = EngineErrorOf(vt::TakeErrorText());
  EXPECT_EQ(ge_ClearArgList(1), 0);
  EXPECT_EQ(ge_ClearWorkspace(1), 0);
  return run;
}

// The examples write their files under envget("TMP"): here a folder of this
// process, so that runs of the test side by side (several presets) never
// share a file.
class LanguageReference : public testing::Test {
 protected:
  void SetUp() override {
    ge_ErrorMode(0);
    std::error_code error;
    std::filesystem::create_directories(temp_, error);
    ASSERT_FALSE(error) << temp_.string() << ": " << error.message();
    vt::SetEnvironment("TMP", temp_.string().c_str());
    vt::SetEnvironment("TMPDIR", temp_.string().c_str());
  }
  void TearDown() override {
    std::error_code error;
    std::filesystem::remove_all(temp_, error);  // every workspace is cleared by now
  }

  // Taken once: the system's temporary folder is read from TMPDIR, which
  // SetUp changes.
  static std::filesystem::path PrivateFolder() {
    static const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) /
                                                ("vantrel_langref_" + std::to_string(ProcessId()));
    return folder;
  }
  const std::filesystem::path temp_ = PrivateFolder();
};

TEST_F(LanguageReference, EveryExamplePrintsWhatTheDocumentShows) {
  const Document doc = ParseDocument(ReadDocument());
  ASSERT_FALSE(doc.examples.empty()) << "no examples read from " << LANGUAGE_DOC;
  for (const std::string &problem : doc.problems) ADD_FAILURE() << problem;
  for (const vt::docs::Example &example : doc.examples) {
    SCOPED_TRACE("docs/language.md:" + std::to_string(example.line) + "\n" + example.program);
    const Outcome run = RunExample(example.program);
    if (example.expectsError) {
      EXPECT_NE(run.status, 0) << "the example runs, printing:\n" << run.output;
      EXPECT_EQ(run.error, example.expected);
    } else {
      EXPECT_EQ(run.status, 0) << run.error;
      EXPECT_EQ(run.output, example.expected);
    }
  }
}

TEST(LanguageReferenceFunctions, EveryBuiltInFunctionHasASectionWithAnExample) {
  const Document doc = ParseDocument(ReadDocument());
  std::set<std::string> builtins;
  for (int i = 0; i < mtengrt::interp::kBuiltinCount; ++i) {
    builtins.insert(mtengrt::interp::InfoOf(static_cast<mtengrt::interp::Builtin>(i)).name);
  }
  std::set<std::string> documented;
  for (const vt::docs::FunctionSection &section : doc.functions) {
    SCOPED_TRACE("docs/language.md:" + std::to_string(section.line));
    EXPECT_TRUE(documented.insert(section.name).second) << section.name << " documented twice";
    EXPECT_EQ(builtins.count(section.name), 1u)
        << section.name << " is documented but is no built-in function";
    EXPECT_GE(section.examples, 1) << section.name << " has no example";
  }
  for (const std::string &name : builtins) {
    EXPECT_EQ(documented.count(name), 1u) << name << " has no section under ## Functions";
  }
}

// The reader itself: faults in the markup are reported, never skipped, so a
// malformed example cannot silently drop out of the run above.
TEST(LanguageDocReader, ReportsExamplesItCannotCheck) {
  const struct {
    const char *text;
    const char *problem;  // expected in the one problem found
  } cases[] = {
      {"```program\nprint 1;\n```\n\nSome words.\n", ":1: program block without its output block"},
      {"```program\nprint 1;\n```\n```program\nprint 2;\n```\n```output\nx\n```\n",
       ":1: program block without its output block"},
      {"```program\nprint 1;\n```\n", ":1: program block without its output block"},
      {"text\n```output\n1\n```\n", ":2: output block without a program"},
      {"```program\nx;\n```\n```error\n710 a\n710 b\n```\n",
       ":4: an error block holds exactly one line"},
      {"```program\nprint 1;\n", ":1: fence never closed"},
      {"## Functions\n### rows\n", ":2: function heading without `name`"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    const Document doc = ParseDocument(c.text);
    ASSERT_EQ(doc.problems.size(), 1u);
    EXPECT_NE(doc.problems[0].find(c.problem), std::string::npos) << doc.problems[0];
  }
}

TEST(LanguageDocReader, ReadsExamplesAndFunctionSections) {
  const Document doc = ParseDocument(
      "## Functions\r\n"
      "### `sumc(x)`\n"
      "```program\nprint 1;\nprint 2;\n```\n\n```output\n  1\n  2\n```\n"
      "### `key`\n"
      "```program\nnosuch;\n```\n```error\n710 Undefined symbol: nosuch (line 1)\n```\n"
      "## Errors\n"
      "### `not a function`\n");
  EXPECT_TRUE(doc.problems.empty());
  ASSERT_EQ(doc.examples.size(), 2u);
  EXPECT_EQ(doc.examples[0].line, 3);
  EXPECT_EQ(doc.examples[0].program, "print 1;\nprint 2;\n");
  EXPECT_FALSE(doc.examples[0].expectsError);
  EXPECT_EQ(doc.examples[0].expected, "  1\n  2\n");
  EXPECT_TRUE(doc.examples[1].expectsError);
  EXPECT_EQ(doc.examples[1].expected, "710 Undefined symbol: nosuch (line 1)");
  ASSERT_EQ(doc.functions.size(), 2u) << "only headings under ## Functions count";
  EXPECT_EQ(doc.functions[0].name, "sumc");
  EXPECT_EQ(doc.functions[0].examples, 1);
  EXPECT_EQ(doc.functions[1].name, "key");
}

TEST(LanguageDocReader, AnExampleShownInsideALongerFenceIsNotRun) {
  const Document doc = ParseDocument(
      "````text\n```program\nprint 1;\n```\n````\n"
      "````\n```\n````\n"
      "```program\nprint 2;\n```\n```output\n2\n```\n");
  EXPECT_TRUE(doc.problems.empty());
  ASSERT_EQ(doc.examples.size(), 1u);
  EXPECT_EQ(doc.examples[0].program, "print 2;\n");
}

TEST(LanguageDocReader, TakesTheEngineErrorOutOfABridgeReport) {
  EXPECT_EQ(EngineErrorOf("Error 710 called by ge_Exec: EvalStr: Execute:  \n"
                          "Error text:  Undefined symbol: y (line 1) \n"
                          "line 1, column 1:\n  y;\n  ^\n"
                          "Error:  called by ge_Exec. \nError text:  Error in ge_Exec "),
            "710 Undefined symbol: y (line 1)");
  const std::string own = vt::OwnError("ge_Exec", "Error in ge_Exec");
  EXPECT_EQ(EngineErrorOf(own), own) << "a report without an engine error stays whole";
}

}  // namespace
