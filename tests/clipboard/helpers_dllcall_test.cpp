// Engine code calls the clipboard helpers of the shipped library through
// its foreign-call statement, and sees their string and result-slot
// arguments written back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/bridge_test.h"
#include "support/private_temp.h"
#include "vantrel_ge.h"

namespace {

using vt::TakeErrorText;

class ClipboardHelpersFromEngineCode : public vt::PrivateTempWorkspaceTest {
 protected:
  // Takes the program by value because the library statement is put in front of it and ge_Exec is
  // handed a writable buffer. The tests expect 0 when the program ran and 1 when a helper refused.
  static int Run(std::string code) {
    code = "dlibrary vantrel_ge; " + code;
    return ge_Exec(code.data(), 0, 0, 1);
  }
  static double Scalar(const char *name) {
    double value = -999;
    int rows = 0, cols = 0;
    // The size is checked before the read because ge_MatGet is told no capacity: a larger matrix
    // would be written past the single double.
    if (ge_MatSize(name, &rows, &cols) != 0 || rows != 1 || cols != 1) return -999;
    ge_MatGet(name, &value);
    return value;
  }
  static std::string String(const char *name) {
    int size = 0;
    if (ge_StrSize(name, &size) != 0) return "<none>";
    std::string text(static_cast<size_t>(size), '\0');
    ge_StrGet(name, text.data());
    // Going through c_str() cuts the text at its first zero byte, so 70 characters written into a
    // 100-blank string compare without what lies behind them.
    return text.c_str();
  }
  // An engine string literal of n blanks: the room a helper writes into.
  static std::string Blanks(size_t n) { return "\"" + std::string(n, ' ') + "\""; }
};

TEST_F(ClipboardHelpersFromEngineCode, MatrixToStringWritesIntoTheStringItIsGiven) {
  ASSERT_EQ(Run("x = 1~2|3~4; dims = rows(x)~cols(x); r = -1; out = " + Blanks(80) +
                "; dllcall -r matrix_to_string(r, out, \"%16.8f\", x, dims);"),
            0)
      << TakeErrorText();
  // A row takes 16 + 1 + 16 + 2 = 35 characters with its tab and CR LF, so two rows make 70.
  EXPECT_EQ(Scalar("r"), 70.0);
  EXPECT_EQ(Scalar("_dllresult"), 0.0);
  EXPECT_EQ(String("out"),
            "      1.00000000\t      2.00000000\r\n"
            "      3.00000000\t      4.00000000\r\n");

  // Too little room: refused, and the string is left as it was.
  EXPECT_EQ(Run("r = -1; small = " + Blanks(69) +
                "; dllcall -r matrix_to_string(r, small, \"%16.8f\", x, dims);"),
            1);
  EXPECT_NE(TakeErrorText().find("Output buffer too small for the matrix text"), std::string::npos);
  EXPECT_EQ(Scalar("_dllresult"), 1.0);
  // The slot held -1 before the call, so 0 shows that results are written back from a refused call
  // too.
  EXPECT_EQ(Scalar("r"), 0.0);
  EXPECT_EQ(String("small"), std::string(69, ' '));
}

TEST_F(ClipboardHelpersFromEngineCode, CopyClearAndPasteReachTheClipboard) {
  // n goes in as the room including the terminator, 100 + 1, and comes back as the length without
  // it.
  ASSERT_EQ(Run("x = 1~2|3~4; c = -1; dllcall copy_matrix_to_clipboard(c, x, rows(x), cols(x)); "
                "buf = " +
                Blanks(100) +
                "; n = 101; ok = -1; "
                "dllcall -r paste_from_clipboard(ok, buf, n);"),
            0)
      << TakeErrorText();
  EXPECT_EQ(Scalar("c"), 0.0) << "copied: no error flag";
  EXPECT_EQ(Scalar("ok"), 1.0);
  EXPECT_EQ(Scalar("n"), 70.0) << "the text's length comes back in the size";
  EXPECT_EQ(String("buf"),
            "      1.00000000\t      2.00000000\r\n"
            "      3.00000000\t      4.00000000\r\n");

  ASSERT_EQ(Run("s = \"some \\\"text\\\"\"; c = -1; dllcall copy_string_to_clipboard(c, s); "
                "buf = " +
                Blanks(20) + "; n = 21; ok = -1; dllcall paste_from_clipboard(ok, buf, n);"),
            0)
      << TakeErrorText();
  EXPECT_EQ(Scalar("c"), 0.0);
  EXPECT_EQ(String("buf"), "some \"text\"");
  EXPECT_EQ(Scalar("n"), 11.0);

  ASSERT_EQ(Run("e = -1; dllcall clear_clipboard(e);"), 0) << TakeErrorText();
  EXPECT_EQ(Scalar("e"), 1.0) << "cleared: success flag";
  EXPECT_EQ(Run("ok = -1; n = 21; dllcall -r paste_from_clipboard(ok, buf, n);"), 1);
  EXPECT_NE(TakeErrorText().find("No text data on clipboard"), std::string::npos);
  EXPECT_EQ(Scalar("ok"), 0.0);
  EXPECT_EQ(Scalar("n"), 0.0);
  EXPECT_EQ(Scalar("_dllresult"), 1.0);
}

TEST_F(ClipboardHelpersFromEngineCode, TheHostsCopyAndPasteGoThroughTheSameClipboard) {
  ASSERT_EQ(Run("x = 5~6~7; c = -1; dllcall copy_matrix_to_clipboard(c, x, 1, 3);"), 0);
  ASSERT_EQ(gepaste("y"), 0) << TakeErrorText();
  // Three doubles are the room the 1 by 3 matrix needs.
  std::vector<double> values(3);
  ASSERT_EQ(ge_MatGet("y", values.data()), 0);
  EXPECT_EQ(values, (std::vector<double>{5, 6, 7}));
}

}  // namespace
