// Making records: copies, aliases, the string-array block layout, and the
// refusal of dimensions and sizes that do not fit.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "engine_test_support.h"

namespace enginetest {
namespace {

TEST(Records, MatrixCopiesTheCallersValues) {
  std::vector<double> source = {1, 2, 3, 4, 5, 6};
  Matrix m = MakeMatrix(2, 3, source);
  ASSERT_NE(m, nullptr);
  // Changing the source after the record is made tells a copy from a shared pointer: a record that
  // kept the caller's address would now show 99 as its first element.
  source[0] = 99;
  EXPECT_EQ(m->rows, 2);
  EXPECT_EQ(m->cols, 3);
  EXPECT_NE(m->values, source.data());
  EXPECT_EQ(ValuesOf(*m), (std::vector<double>{1, 2, 3, 4, 5, 6}));
}

TEST(Records, AliasRefersToTheCallersValuesAndFreeLeavesThem) {
  std::vector<double> source = {1, 2, 3, 4};
  GAUSS_Matrix_t *alias = GAUSS_MatrixAlias(2, 2, source.data());
  ASSERT_NE(alias, nullptr);
  EXPECT_EQ(alias->values, source.data());
  // The write goes through the vector and is read back through the alias, so the two must share
  // one block. In the 2x2 matrix, index 3 is the last element.
  source[3] = 40;
  EXPECT_EQ(alias->values[3], 40);
  // Freeing the alias must not free the vector's storage (ASan would report
  // a bad free) and must leave it readable.
  GAUSS_FreeMatrix(alias);
  EXPECT_EQ(source[3], 40);
}

TEST(Records, EmptyMatricesNeedNoValues) {
  // A null pointer is accepted here because 0 x 0 leaves nothing to read. With 2 x 2 or 1 x 1, the
  // same null is refused as a missing argument, in RefusesMissingValuesAndTexts.
  Matrix copy(GAUSS_Matrix(0, 0, nullptr));
  Matrix alias(GAUSS_MatrixAlias(0, 0, nullptr));
  for (GAUSS_Matrix_t *m : {copy.get(), alias.get()}) {
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->rows, 0);
    EXPECT_EQ(m->cols, 0);
  }
}

TEST(Records, StringCopiesEveryByteAndCountsTheTerminator) {
  // Seven bytes and the terminator, so the expected size is 8. The bytes include a control
  // character and values above 0x7f, which are negative where char is signed.
  const char text[] = "a\x01\x7f\x80\xff z";
  String s(GAUSS_String(text));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->size, static_cast<int>(sizeof text));
  EXPECT_NE(s->text, text);
  EXPECT_EQ(std::memcmp(s->text, text, sizeof text), 0);

  String empty(GAUSS_String(""));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->size, 1);
  EXPECT_EQ(empty->text[0], '\0');
}

// One array and the layout it must get. Texts are in row order, offsets count bytes from the start
// of the pool, and lengths leave out the terminator. The size covers the pool alone, terminators
// included, not the table: "a", "bc" and "" take 2 + 3 + 1 = 6 bytes.
struct LayoutCase {
  int rows;
  int cols;
  std::vector<const char *> texts;
  std::vector<int> offsets;
  std::vector<int> lengths;
  int size;
};

TEST(Records, StringArrayIsOnePackedBlock) {
  const std::vector<LayoutCase> cases = {
      {1, 3, {"a", "bc", ""}, {0, 2, 5}, {1, 2, 0}, 6},
      {2, 2, {"w", "xy", "", "z"}, {0, 2, 5, 6}, {1, 2, 0, 1}, 8},
      {2, 1, {nullptr, "\xff\x80"}, {0, 1}, {0, 2}, 4},  // null counts as ""
      {0, 0, {}, {}, {}, 0},
  };
  for (const LayoutCase &c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << " x " << c.cols);
    StringArray a = MakeStringArray(c.rows, c.cols, c.texts);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->rows, c.rows);
    EXPECT_EQ(a->cols, c.cols);
    EXPECT_EQ(a->size, c.size);
    const int count = c.rows * c.cols;
    // The pool starts right after the table.
    EXPECT_EQ(a->poolOffset, count * static_cast<int>(sizeof(GAUSS_StringElement_t)));
    // poolOffset counts bytes from the table's start, so the table pointer is cast to char before
    // the offset is added.
    const char *pool = reinterpret_cast<const char *>(a->table) + a->poolOffset;
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(a->table[i].offset, c.offsets[i]) << "element " << i;
      EXPECT_EQ(a->table[i].length, c.lengths[i]) << "element " << i;
      const std::string expected = c.texts[i] != nullptr ? c.texts[i] : "";
      EXPECT_EQ(std::string(pool + c.offsets[i]), expected) << "element " << i;
      // The string built above stops at the first zero byte whatever length is stored. This check
      // ties the length to the terminator.
      EXPECT_EQ(pool[c.offsets[i] + c.lengths[i]], '\0') << "element " << i;
    }
  }
}

TEST(Records, RefusesDimensionsThatAreNegativeOrOverflowAnInt) {
  struct Dimensions {
    int rows;
    int cols;
  };
  // A test of the product alone would miss some of these: -1 x -1 gives 1, and 65536 x 65536 is
  // 2^32, which wraps to 0 in 32 bits and would look empty. 46341 is the smallest side whose
  // square passes INT_MAX.
  const std::vector<Dimensions> refused = {
      {-1, 2}, {2, -1}, {-1, -1}, {INT_MIN, -1}, {46341, 46341}, {65536, 65536}, {INT_MAX, 2},
  };
  double value = 1;
  const char *text = "t";
  char **texts = const_cast<char **>(&text);
  for (const Dimensions &d : refused) {
    SCOPED_TRACE(testing::Message() << d.rows << " x " << d.cols);
    // The error is cleared before each call, so a code left by the call before cannot satisfy the
    // check.
    GAUSS_SetError(0);
    EXPECT_EQ(GAUSS_Matrix(d.rows, d.cols, &value), nullptr);
    EXPECT_EQ(GAUSS_GetError(), mtengrt::kInvalidDimensions);
    GAUSS_SetError(0);
    EXPECT_EQ(GAUSS_MatrixAlias(d.rows, d.cols, &value), nullptr);
    EXPECT_EQ(GAUSS_GetError(), mtengrt::kInvalidDimensions);
    GAUSS_SetError(0);
    EXPECT_EQ(GAUSS_StringArray(d.rows, d.cols, texts), nullptr);
    EXPECT_EQ(GAUSS_GetError(), mtengrt::kInvalidDimensions);
  }
  // A string array whose element table alone would pass INT_MAX bytes is
  // refused before its texts are read (the one text here could not supply
  // 2^28 of them).
  GAUSS_SetError(0);
  // The count 2^28 fits an int, but at 8 bytes an entry the table needs 2^31 bytes, one more than
  // INT_MAX.
  EXPECT_EQ(GAUSS_StringArray(1, 1 << 28, texts), nullptr);
  EXPECT_EQ(GAUSS_GetError(), mtengrt::kInvalidDimensions);
}

TEST(Records, RefusesMissingValuesAndTexts) {
  // The record is made while the argument is evaluated, so the error read in the body is that
  // call's. Clearing it at the end readies the next call.
  const auto expectNullArgument = [](const void *record) {
    EXPECT_EQ(record, nullptr);
    EXPECT_EQ(GAUSS_GetError(), mtengrt::kNullArgument);
    GAUSS_SetError(0);
  };
  expectNullArgument(GAUSS_Matrix(2, 2, nullptr));
  expectNullArgument(GAUSS_MatrixAlias(1, 1, nullptr));
  expectNullArgument(GAUSS_String(nullptr));
  expectNullArgument(GAUSS_StringArray(2, 2, nullptr));
}

}  // namespace
}  // namespace enginetest
