// Reading pasted text: line counts, the letter test, and what counts as a
// block of numbers.
#include "paste_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ge::clipboard::PastedForm;

TEST(PasteText, LinesAreTheNonEmptyPiecesBetweenLineFeeds) {
  const struct {
    std::string text;
    size_t lines;
  } cases[] = {
      {"1\t2\r\n3\t4\r\n", 2}, {"1 2 3", 1}, {"1\n\n2\n", 2}, {"\r\n\r\n", 2},
      {"\n\n\n", 0},           {"", 0},      {"\n1\n", 1},    {"1\r\n\r\n2", 3},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(ge::clipboard::CountLines(c.text.data(), c.text.size()), c.lines) << c.text;
  }
}

TEST(PasteText, ALetterIsAnyByteWhoseLowSevenBitsAreOne) {
  const struct {
    std::string text;
    bool letter;
  } cases[] = {
      {"1e5", true},
      {"1\t2\r\n", false},
      {"\xe9", true},                   // 233 - 128 is 'i'
      {"\xb0", false},                  // 176 - 128 is '0'
      {"\xda", true},                   // 'Z' + 128
      {"@[`{\xc0\xdb\xe0\xfb", false},  // the neighbours of both ranges, and +128
      {"A", true},
      {"z", true},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(ge::clipboard::HasLetter(c.text.data(), c.text.size()), c.letter) << c.text;
  }
}

// The engine reads a brace list word by word: a sign belongs to the number
// after it, "1-2" or "1.2.3" would be two elements, and a carriage return
// blanks the character after it. Only words the engine reads as one number
// each make a block, so the counts here are the counts the engine sees.
TEST(PasteText, ABlockOfNumbersHoldsTheSameCountOfNumbersOnEveryLine) {
  const struct {
    std::string text;
    PastedForm form;
  } cases[] = {
      {"1\t2\r\n3\t4\r\n", PastedForm::kNumbers},
      {"1 2 3", PastedForm::kNumbers},
      {"-1.5\t+2.\t.5\t.\t-.\r\n", PastedForm::kNumbers},
      {"      1.00000000\t     -0.50000000\r\n", PastedForm::kNumbers},
      {"1\r", PastedForm::kNumbers},
      {"1\t\t3\r\n4\t5\t6\r\n", PastedForm::kUnevenNumbers},  // an empty cell
      {"1\t2\r\n\r\n3\t4\r\n", PastedForm::kUnevenNumbers},   // an empty row
      {"1 2\n3 4\n  ", PastedForm::kUnevenNumbers},
      {"1\n2 3", PastedForm::kUnevenNumbers},
      {"{1}; 2", PastedForm::kText},
      {"1;2", PastedForm::kText},
      {"\"1\"", PastedForm::kText},
      {"1-2", PastedForm::kText},
      {"2024-05-12", PastedForm::kText},
      {"12/05/2024", PastedForm::kText},
      {"1.2.3", PastedForm::kText},
      {"- 5", PastedForm::kText},
      {"1\r2", PastedForm::kText},
      {"   \r\n\t", PastedForm::kText},
      {"+", PastedForm::kText},
      {"", PastedForm::kText},
      {"\n\n", PastedForm::kText},             // line feeds alone: no line
      {" \n1 2", PastedForm::kUnevenNumbers},  // a blank row first
  };
  for (const auto &c : cases) {
    EXPECT_EQ(ge::clipboard::ClassifyLetterless(c.text.data(), c.text.size()), c.form) << c.text;
  }
}

}  // namespace
