// The entry points that take a record by value, called the way the macro
// module binds them: on 32-bit as the record's bytes spelled out in
// by-value 32-bit words (a 32-bit macro host cannot pass a user-defined type
// by value), on 64-bit as a pointer to the record (what a by-value record
// travels as there), aligned as a macro host aligns it. Each call must reach the record's fields as
// a C caller passing the record by value would.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "vantrel_ge.h"

namespace {

constexpr bool kIs32 = sizeof(void *) == 4;

#define VT_W4 std::int32_t, std::int32_t, std::int32_t, std::int32_t
#define VT_W24 VT_W4, VT_W4, VT_W4, VT_W4, VT_W4, VT_W4
#define VT_A4(w, i) w[i], w[i + 1], w[i + 2], w[i + 3]
#define VT_A24(w) VT_A4(w, 0), VT_A4(w, 4), VT_A4(w, 8), VT_A4(w, 12), VT_A4(w, 16), VT_A4(w, 20)

// A 96-byte record as the 24 words the 32-bit wrappers copy it into.
struct Words {
  std::int32_t w[24];
};
template <typename Record>
Words WordsOf(const Record &record) {
  static_assert(!kIs32 || sizeof(Record) == sizeof(Words), "a 32-bit record of 96 bytes");
  Words words{};
  std::memcpy(words.w, &record, sizeof(Words) < sizeof(Record) ? sizeof(Words) : sizeof(Record));
  return words;
}

// A copy of a record 8 bytes past a 16-byte boundary: a macro host's record
// is aligned to 8 bytes, not to the 16 that a C caller's copy would get.
template <typename Record>
class EightAligned {
 public:
  explicit EightAligned(const Record &record) { std::memcpy(get(), &record, sizeof record); }
  Record *get() { return reinterpret_cast<Record *>(place_ + 8); }

 private:
  alignas(16) unsigned char place_[sizeof(Record) + 8];
};

class RecordWords : public testing::Test {
 protected:
  void SetUp() override {
    library_ = LoadLibraryA("vantrel_ge.dll");
    ASSERT_NE(library_, nullptr);
    ge_ErrorMode(0);
    ASSERT_EQ(ge_CreateWorkspace(1, "words"), 0);
  }
  void TearDown() override {
    ge_ClearWorkspace(1);
    FreeLibrary(library_);
  }
  // The export the macro module binds for this pointer size.
  template <typename F>
  F *Bind(const char *name32, const char *name64) {
    return reinterpret_cast<F *>(
        reinterpret_cast<void *>(GetProcAddress(library_, kIs32 ? name32 : name64)));
  }
  static std::string ErrorText() {
    char text[2048] = {};
    ge_ErrorGet(text);
    return text;
  }
  int MatPutByName(Mat2DStruct &m, char *name) {
    if constexpr (kIs32) {
      auto *f = Bind<int GE_CALL_(VT_W24, char *)>("?MatPut@Vantrel@@QAEHUMat2DStruct@@PAD@Z", "");
      Words w = WordsOf(m);
      return f ? f(VT_A24(w.w), name) : -1;
    } else {
      auto *f =
          Bind<int GE_CALL_(Mat2DStruct *, char *)>("", "?MatPut@Vantrel@@SAHUMat2DStruct@@PEAD@Z");
      return f ? f(EightAligned<Mat2DStruct>(m).get(), name) : -1;
    }
  }
  int StrArrayPutByName(StrStruct &s, char *name) {
    if constexpr (kIs32) {
      auto *f =
          Bind<int GE_CALL_(VT_W24, char *)>("?StrArrayPut@Vantrel@@QAEHUStrStruct@@PAD@Z", "");
      Words w = WordsOf(s);
      return f ? f(VT_A24(w.w), name) : -1;
    } else {
      auto *f = Bind<int GE_CALL_(StrStruct *, char *)>(
          "", "?StrArrayPut@Vantrel@@SAHUStrStruct@@PEAD@Z");
      return f ? f(EightAligned<StrStruct>(s).get(), name) : -1;
    }
  }
  int MatVal(double *value, Mat2DStruct &m, int row, int col) {
    if constexpr (kIs32) {
      auto *f = Bind<int GE_CALL_(double *, VT_W24, int, int)>("MatVal", "");
      Words w = WordsOf(m);
      return f ? f(value, VT_A24(w.w), row, col) : -1;
    } else {
      auto *f = Bind<int GE_CALL_(double *, Mat2DStruct *, int, int)>("", "MatVal");
      return f ? f(value, EightAligned<Mat2DStruct>(m).get(), row, col) : -1;
    }
  }
  int StrArrayString(StringStruct *out, StrStruct &s, int row, int col) {
    if constexpr (kIs32) {
      auto *f = Bind<int GE_CALL_(StringStruct *, VT_W24, int, int)>("StrArrayString", "");
      Words w = WordsOf(s);
      return f ? f(out, VT_A24(w.w), row, col) : -1;
    } else {
      auto *f = Bind<int GE_CALL_(StringStruct *, StrStruct *, int, int)>("", "StrArrayString");
      return f ? f(out, EightAligned<StrStruct>(s).get(), row, col) : -1;
    }
  }
  HMODULE library_ = nullptr;
};

TEST_F(RecordWords, MatPutStoresTheRecordsMatrix) {
  double values[] = {1, 2, 3, 4, 5, 6};
  Mat2DStruct m{};
  std::strcpy(m.name, "ignored");
  m.rows = 2;
  m.cols = 3;
  m.data = values;
  char name[] = "m";
  ASSERT_EQ(MatPutByName(m, name), 0) << ErrorText();
  int rows = 0, cols = 0;
  double back[6] = {};
  ASSERT_EQ(ge_MatSize("m", &rows, &cols), 0);
  EXPECT_EQ(rows * 10 + cols, 23);
  ASSERT_EQ(ge_MatGet("m", back), 0);
  EXPECT_EQ(0, std::memcmp(back, values, sizeof values));
}

TEST_F(RecordWords, StrArrayPutStoresTheRecordsTexts) {
  char a[] = "a", bc[] = "bc";
  char *texts[] = {a, bc};
  StrStruct s{};
  s.rows = 2;
  s.cols = 1;
  s.texts = texts;
  char name[] = "sa";
  ASSERT_EQ(StrArrayPutByName(s, name), 0) << ErrorText();
  char element[8] = {};
  int length = 0;
  ASSERT_EQ(ge_StrArrayGet("sa", 2, 1, element, &length), 0) << ErrorText();
  EXPECT_STREQ(element, "bc");
  EXPECT_EQ(length, 2);
}

// Rows and columns come from the words: an element beyond them is refused.
TEST_F(RecordWords, MatValReadsTheElementTheRecordHolds) {
  double values[] = {1, 2, 3, 4, 5, 6};
  Mat2DStruct m{};
  m.rows = 2;
  m.cols = 3;
  m.data = values;
  struct Case {
    int row, col, status;
    double value;
  } cases[] = {{1, 1, 0, 1}, {2, 1, 0, 4}, {2, 3, 0, 6}, {3, 1, 1, -7}, {1, 4, 1, -7}};
  for (const Case &c : cases) {
    double value = -7;
    EXPECT_EQ(MatVal(&value, m, c.row, c.col), c.status) << c.row << "," << c.col;
    EXPECT_EQ(value, c.value) << c.row << "," << c.col;
    ErrorText();
  }
}

TEST_F(RecordWords, StrArrayStringCopiesTheElementTheRecordHolds) {
  char w[] = "w", xy[] = "xy", z[] = "z", e[] = "";
  char *texts[] = {w, xy, e, z};
  StrStruct s{};
  s.rows = 2;
  s.cols = 2;
  s.texts = texts;
  StringStruct out{};
  ASSERT_EQ(StrArrayString(&out, s, 1, 2), 0) << ErrorText();
  ASSERT_NE(out.text, nullptr);
  EXPECT_STREQ(out.text, "xy");
  EXPECT_EQ(out.length, 2);
  RecordFree(out.text);
  EXPECT_EQ(StrArrayString(&out, s, 3, 1), 1);
  EXPECT_NE(ErrorText().find("Index out of range"), std::string::npos);
}

}  // namespace
