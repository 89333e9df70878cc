// Pasting the clipboard into the engine: what the target becomes, the
// statements the engine is given, and every refusal.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "clipboard/clipboard_fixture.h"
#include "core_state.h"
#include "support/engine_fake.h"
#include "support/private_temp.h"
#include "support/process_state.h"

namespace {

using vt::OwnError;
using vt::TakeErrorText;

// Guards g_statements between the compile override, which appends to it, and Statements(), which
// copies it. The override captures nothing, so all it records or consults lives at file scope and
// has to be reset for each test.
std::mutex g_statementsLock;
std::vector<std::string> g_statements;  // every text the engine was asked to compile
bool g_rejectNumbers = false;           // the engine refuses to compile numeric statements

class PasteTest : public vt::ClipboardTest {
 protected:
  // The base fixture is set up first, and the leftovers of an earlier test are dropped before the
  // override starts recording.
  void SetUp() override {
    vt::ClipboardTest::SetUp();
    ASSERT_TRUE(temp_.created());
    g_statements.clear();
    g_rejectNumbers = false;
    engine.overrides.GAUSS_CompileString = [](GAUSS_Workspace *workspace, const char *text, int f1,
                                              int f2) -> GAUSS_Program * {
      {
        // Recording comes before the decision to reject, so a refused statement still appears in
        // the list. The lock is released before the real compiler is called.
        std::lock_guard<std::mutex> lock(g_statementsLock);
        g_statements.push_back(text);
      }
      // rfind with position 0 only matches at the start, so the statements that switch output off
      // and on still compile while numeric ones are refused.
      if (g_rejectNumbers && std::string(text).rfind("_zz =", 0) == 0) return nullptr;
      return vt::EngineFake::Current().real().GAUSS_CompileString(workspace, text, f1, f2);
    };
  }
  void TearDown() override { ge_ClearWorkspace(1); }  // closes the engine output file

  static std::vector<std::string> Statements() {
    std::lock_guard<std::mutex> lock(g_statementsLock);
    return g_statements;
  }

  // In these tests 0 means that no such global exists and 13 that it is a string. The initial -1
  // matches neither, so a lookup that writes nothing cannot pass for one of them.
  static int Type(const char *name) {
    int type = -1;
    ge_GlobalExist(name, &type);
    return type;
  }
  static std::vector<double> Values(const char *name, int *rows, int *cols) {
    if (ge_MatSize(name, rows, cols) != 0) return {};
    // Widening rows before the multiplication keeps the product out of int arithmetic.
    std::vector<double> values(static_cast<size_t>(*rows) * *cols);
    ge_MatGet(name, values.data());
    return values;
  }
  // Gives -999 for a missing global as well as for one that is not a single number.
  static double Scalar(const char *name) {
    int rows = 0, cols = 0;
    std::vector<double> values = Values(name, &rows, &cols);
    return values.size() == 1 ? values[0] : -999;
  }
  static std::string String(const char *name) {
    int size = 0;
    if (ge_StrSize(name, &size) != 0) return "<none>";
    std::string text(static_cast<size_t>(size), '\0');
    ge_StrGet(name, text.data());
    // The engine's size counts the terminator, so exactly one byte is dropped. Cutting at the
    // first zero byte instead would hide a text stored with extra bytes.
    text.resize(static_cast<size_t>(size) - 1);
    return text;
  }
  // True when no statement the engine compiled holds `text`.
  static bool NeverCompiled(const std::string &text) {
    for (const std::string &statement : Statements()) {
      if (statement.find(text) != std::string::npos) return false;
    }
    return true;
  }

  // Declared before the engine fake, so it is created first and destroyed last.
  vt::PrivateTemp temp_;
  vt::EngineFake engine;
};

TEST_F(PasteTest, ABlockOfNumbersBecomesAMatrixWithOneRowALine) {
  const double missing = NAN;
  const struct {
    std::string text;
    int rows, cols;
    std::vector<double> values;
  } cases[] = {
      {"1\t2\r\n3\t4\r\n", 2, 2, {1, 2, 3, 4}},
      {"1 2 3", 1, 3, {1, 2, 3}},
      {"1\n\n2\n", 2, 1, {1, 2}},
      {"-0.5\t.\r\n+2.\t.25\r\n", 2, 2, {-0.5, missing, 2, 0.25}},
      {"      1.00000000\t     -0.50000000\t12345678.25000000\r\n", 1, 3, {1, -0.5, 12345678.25}},
  };
  for (const auto &c : cases) {
    // Both entry points paste over the same x, so every paste after the first must also replace
    // the matrix left by the one before.
    for (auto paste : {ge_Paste, gepaste}) {
      clipboard.text = c.text;
      ASSERT_EQ(paste("x"), 0) << c.text << TakeErrorText();
      int rows = 0, cols = 0;
      std::vector<double> values = Values("x", &rows, &cols);
      EXPECT_EQ(rows, c.rows) << c.text;
      EXPECT_EQ(cols, c.cols) << c.text;
      ASSERT_EQ(values.size(), c.values.size()) << c.text;
      for (size_t i = 0; i < values.size(); ++i) {
        // NaN never compares equal, so missing values, written as a lone dot in the text, need a
        // test of their own.
        if (std::isnan(c.values[i])) {
          EXPECT_TRUE(std::isnan(values[i])) << c.text;
        } else {
          EXPECT_EQ(values[i], c.values[i]) << c.text;
        }
      }
      // Only lines that hold numbers count: "1\n\n2\n" gives 2 although it has three line feeds.
      EXPECT_EQ(Scalar("_zzc"), c.rows) << "the line count";
      // The statement ends by setting _zz to 0, so the pasted numbers do not stay in the workspace
      // a second time.
      EXPECT_EQ(Scalar("_zz"), 0.0);
      EXPECT_EQ(clipboard.text, c.text) << "the clipboard is only read";
    }
  }
  EXPECT_EQ(TakeErrorText(), "");
}

TEST_F(PasteTest, TheNumbersRunAsOneStatementWithEngineOutputOff) {
  clipboard.text = "1\t2\r\n3\t4\r\n";
  ASSERT_EQ(ge_Paste("Target_2"), 0) << TakeErrorText();
  EXPECT_EQ(clipboard.owners, "GAUSS;");
  // With the line ends blanked, the four numbers form a single row. _zzc holds the line count 2,
  // so reshape gets 2 rows and cols(_zz)/_zzc = 4/2 = 2 columns.
  std::vector<std::string> statements = Statements();
  // Carriage returns and the line feeds after them are blanked before the
  // engine sees the statement.
  const std::string numeric =
      "_zz =  {1\t2  3\t4  }; Target_2 = reshape(_zz,_zzc,cols(_zz)/_zzc); _zz = 0;";
  size_t at = 0;
  while (at < statements.size() && statements[at] != numeric) ++at;
  ASSERT_LT(at, statements.size()) << "the numeric statement was compiled";
  // These two bounds make at - 1 and at + 1 valid below; at is unsigned, so 0 - 1 would wrap
  // around.
  ASSERT_GE(at, 1u);
  ASSERT_LT(at + 1, statements.size());
  // The length is compared first because the subtraction would wrap for a text shorter than its
  // ending. Only endings are checked here; the failure test below initializes output beforehand
  // and pins the whole statements.
  auto endsWith = [](const std::string &text, const std::string &end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
  };
  EXPECT_TRUE(endsWith(statements[at - 1], "output off;")) << statements[at - 1];
  EXPECT_TRUE(endsWith(statements[at + 1], " output on;")) << statements[at + 1];
  EXPECT_EQ(at + 2, statements.size());
  // The paste has initialized engine output for workspace 1 itself, as nothing in this test did so
  // before.
  EXPECT_EQ(vt::state::OutputInitialized(1), 1);
}

// Text with a letter, and letterless text that is no block of numbers, is
// stored as it is: nothing of it ever reaches the compiler.
TEST_F(PasteTest, AnyOtherTextIsStoredAsAStringUnchanged) {
  // Each of these would do harm or change meaning if compiled. The dates would be evaluated as
  // arithmetic, and the quoted texts could close a literal and run what follows. "1e5" contains a
  // letter, so it stays a string and does not become 100000.
  const char *texts[] = {
      "1e5",
      "12\xe9",  // byte 233 is a letter
      "say \"hi\"; x = 1;",
      "\"; _zz = 1; \"",
      "{1}; 2",
      "12/05/2024",
      "2024-05-12",
      "1\r2",
      "   \t",
  };
  for (const char *text : texts) {
    clipboard.text = text;
    ASSERT_EQ(ge_Paste("s"), 0) << text << TakeErrorText();
    EXPECT_EQ(Type("s"), 13) << text;
    EXPECT_EQ(String("s"), text);
    EXPECT_TRUE(NeverCompiled(text)) << text;
    // Stored text always leaves a line count of 1, even for "1\r2" with its carriage return.
    EXPECT_EQ(Scalar("_zzc"), 1.0) << text;
  }
  EXPECT_EQ(Type("x"), 0) << "the quoted statement did not run";
}

TEST_F(PasteTest, SixteenThousandThreeHundredEightyThreeCharactersAreTheMost) {
  std::string numbers;
  // 8191 pairs of a digit and a blank make 16382 characters, and the final 7 makes 16383
  // characters holding 8192 numbers.
  for (int i = 0; i < 8191; ++i) numbers += "1 ";
  numbers += "7";
  ASSERT_EQ(numbers.size(), 16383u);
  clipboard.text = numbers;
  ASSERT_EQ(ge_Paste("x"), 0) << TakeErrorText();
  int rows = 0, cols = 0;
  std::vector<double> values = Values("x", &rows, &cols);
  EXPECT_EQ(rows, 1);
  EXPECT_EQ(cols, 8192);
  // The distinct last number shows that the end of the longest text is not cut off.
  EXPECT_EQ(values.back(), 7.0);

  // One trailing blank adds no number but makes 16384 characters, so the limit is on the raw text.
  clipboard.text = numbers + " ";
  EXPECT_EQ(ge_Paste("y"), 1);
  EXPECT_EQ(TakeErrorText(), OwnError("ge_Paste", "Buffer length too small for clipboard data"));
  EXPECT_EQ(Type("y"), 0);
}

// Refused before anything is stored or run: the workspace keeps no trace.
TEST_F(PasteTest, RefusalsLeaveTheWorkspaceAsItWas) {
  const std::string longest(255, 'n');
  // Kept in a named string because the table below stores only a pointer to its characters.
  const std::string tooLong = longest + "n";
  // No text at all and an empty text are reported differently. In "1\t\t3" the empty field is not
  // a missing value: the line counts two numbers against three in the next and is refused.
  const struct {
    std::optional<std::string> text;
    const char *name;
    std::string report;
  } cases[] = {
      {std::nullopt, "x", OwnError("ge_Paste", "No text data on clipboard")},
      {"", "x", OwnError("ge_Paste", "Clipboard empty")},
      {"1\t\t3\r\n4\t5\t6\r\n", "x",
       OwnError("ge_Paste", "Lines hold different counts of numbers")},
      {"1\t2\r\n\r\n3\t4\r\n", "x", OwnError("ge_Paste", "Lines hold different counts of numbers")},
      {"1", "", OwnError("ge_Paste", "Invalid target name")},
      {"1", "1x", OwnError("ge_Paste", "Invalid target name")},
      {"1", "x; y", OwnError("ge_Paste", "Invalid target name")},
      {"1", "x[1]", OwnError("ge_Paste", "Invalid target name")},
      {"1", nullptr, OwnError("ge_Paste", "Invalid target name")},
      {"1", tooLong.c_str(), OwnError("ge_Paste", "Target name longer than 255 characters")},
  };
  for (const auto &c : cases) {
    clipboard.text = c.text;
    g_statements.clear();
    // Streaming a null char pointer is not allowed, hence the substitute text for the null name.
    EXPECT_EQ(ge_Paste(c.name), 1) << (c.name != nullptr ? c.name : "null");
    EXPECT_EQ(TakeErrorText(), c.report);
    EXPECT_EQ(Type("x"), 0);
    EXPECT_EQ(Type("_zzc"), 0);
    EXPECT_EQ(Statements().size(), 0u);
  }
  clipboard.text = "1";
  EXPECT_EQ(ge_Paste(longest.c_str()), 0) << "255 characters are a name";
}

TEST_F(PasteTest, EngineFailuresAreReportedAndOutputComesBackOn) {
  clipboard.text = "1\t2\r\n";
  // The line count is stored before output is switched off, so a failure here leaves no statement
  // to undo.
  engine.overrides.GAUSS_PutDouble = [](GAUSS_Workspace *, double, const char *) { return 41; };
  EXPECT_EQ(ge_Paste("x"), 1);
  EXPECT_NE(TakeErrorText().find("called by ge_PutDouble:"), std::string::npos);
  EXPECT_EQ(Statements().size(), 0u) << "output was not touched";
  engine.overrides.GAUSS_PutDouble = nullptr;

  // A statement the engine rejects.
  g_rejectNumbers = true;
  // Initializing output and then clearing the list keeps the set-up statements out of the exact
  // count below.
  ASSERT_EQ(ge_Output("initialize"), 0);
  g_statements.clear();
  EXPECT_EQ(ge_Paste("x"), 1);
  EXPECT_NE(TakeErrorText().find("called by ge_Exec: EvalStr: Compile:"), std::string::npos);
  std::vector<std::string> statements = Statements();
  // The middle entry is the rejected numeric statement; output is switched on again even though it
  // failed.
  ASSERT_EQ(statements.size(), 3u);
  EXPECT_EQ(statements[0], " output off;");
  EXPECT_EQ(statements[2], " output on;");
  g_rejectNumbers = false;

  // A string the engine does not take.
  engine.overrides.GAUSS_MoveStringToGlobal = [](GAUSS_Workspace *, GAUSS_String_t *string,
                                                 const char *) {
    vt::EngineFake::Current().real().GAUSS_FreeString(string);
    return 44;
  };
  clipboard.text = "text";
  g_statements.clear();
  EXPECT_EQ(ge_Paste("s"), 1);
  EXPECT_NE(TakeErrorText().find("called by ge_StrPut:"), std::string::npos);
  // Storing a string is bracketed by the same two statements, with none between them that carries
  // the text.
  EXPECT_EQ(Statements(), (std::vector<std::string>{" output off;", " output on;"}));
}

TEST_F(PasteTest, PasteNeedsACurrentWorkspace) {
  clipboard.text = "1";
  ASSERT_EQ(ge_ClearWorkspace(1), 0);
  EXPECT_EQ(ge_Paste("x"), 1);
  EXPECT_NE(TakeErrorText().find("ge_CheckWorkspaceID"), std::string::npos);
}

// The engine-callable read: the buffer's size in, the text's length out.
TEST_F(PasteTest, PasteFromClipboardFillsTheCallersBuffer) {
  const struct {
    std::optional<std::string> text;
    int status;
    double result, size;
    std::string buffer;
    std::string report;
  } cases[] = {
      {"123456789", 0, 1.0, 9.0, std::string("123456789", 10), ""},
      {"1234567890", 1, 0.0, 10.0, "##########",
       OwnError("ge_Paste", "Buffer length too small for clipboard data")},
      {"", 1, 0.0, 0.0, std::string(1, '\0'), OwnError("ge_Paste", "Clipboard empty")},
      {std::nullopt, 1, 0.0, 0.0, "#", OwnError("ge_Paste", "No text data on clipboard")},
  };
  for (const auto &c : cases) {
    clipboard.text = c.text;
    std::string buffer(10, '#');
    // The size is truncated to 10, not rounded to 11: nine characters and a terminator fit, while
    // ten are refused and their length is returned. Rounding up would let the terminator land past
    // the buffer.
    double result = -1, size = 10.9;
    EXPECT_EQ(paste_from_clipboard(&result, buffer.data(), &size), c.status);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(size, c.size);
    EXPECT_EQ(buffer.substr(0, c.buffer.size()), c.buffer);
    // With no text on the clipboard even the first byte stays '#', whereas an empty text writes
    // just the terminator.
    EXPECT_EQ(buffer.find_first_not_of('#', c.buffer.size()), std::string::npos)
        << "nothing past the text and its terminator";
    EXPECT_EQ(TakeErrorText(), c.report);
  }
}

// Without a buffer or its size nothing is read: the flag says so.
TEST_F(PasteTest, PasteFromClipboardNeedsABufferAndItsSize) {
  clipboard.text = "12";
  char buffer[4] = "##";
  // Four bytes would hold "12" and its terminator, so each refusal below comes from the null
  // argument alone.
  double size = sizeof buffer;
  const struct {
    const char *name;
    char *buffer;
    double *size;
  } cases[] = {{"no buffer", nullptr, &size}, {"no size", buffer, nullptr}};
  for (const auto &c : cases) {
    double result = -1;
    EXPECT_EQ(paste_from_clipboard(&result, c.buffer, c.size), 1) << c.name;
    EXPECT_EQ(result, 0.0) << c.name;
    EXPECT_EQ(TakeErrorText(), OwnError("ge_Paste", "Invalid argument")) << c.name;
  }
  EXPECT_STREQ(buffer, "##");
  EXPECT_EQ(size, sizeof buffer);
}

}  // namespace
