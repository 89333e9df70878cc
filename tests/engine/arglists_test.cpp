// Argument lists: descriptors read in place, the target-number rule of every
// function that stores an argument, reading and taking arguments out, and
// copies and moves between lists.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine_test_support.h"

namespace enginetest {
namespace {

// Checks how an argument list stores, reports and gives up its values, by driving the GAUSS_
// argument calls and then reading the list's header and descriptors directly. The fixture gives
// each test a new list in list_, and the tests that need a second list create their own. Values go
// in through calls that take over a released record, and come out either as copies or as moves
// that leave the position empty. Argument numbers in the calls start at 1, while the descriptors
// array is indexed from 0, so argument n is descriptors[n - 1].
class ArgLists : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    list_ = GAUSS_CreateArgList();
    // A fatal failure here makes GoogleTest skip the test body, so the tests can use list_ without
    // checking it again.
    ASSERT_NE(list_, nullptr);
  }

  void AppendMatrix(GAUSS_ArgList_t *list, double value) {
    // release() gives up the smart pointer's ownership before the call, so the record is not freed
    // a second time when the temporary ends.
    ASSERT_EQ(GAUSS_MoveMatrixToArg(list, MakeMatrix(1, 1, {value}).release(), 0), 0);
  }

  // The single value of the 1 x 1 matrix at descriptor n, read in place.
  static double ScalarAt(const GAUSS_ArgList_t *list, int n) {
    const GAUSS_ArgDescriptor_t &d = list->descriptors[n - 1];
    // EXPECT rather than ASSERT, because ASSERT expands to a plain return and cannot be used in a
    // function that returns a value. The type is tested again below so that a null values pointer
    // is not read; the -1 differs from every value the tests compare with.
    EXPECT_EQ(d.type, GAUSS_TYPE_MATRIX);
    return d.type == GAUSS_TYPE_MATRIX ? d.values[0] : -1;
  }

  GAUSS_ArgList_t *list_ = nullptr;
};

TEST_F(ArgLists, DescriptorsDescribeEachTypeInPlace) {
  EXPECT_EQ(list_->count, 0);
  ASSERT_EQ(GAUSS_MoveMatrixToArg(list_, MakeMatrix(2, 3, {1, 2, 3, 4, 5, 6}).release(), 0), 0);
  ASSERT_EQ(GAUSS_MoveStringToArg(list_, GAUSS_String("abc"), 0), 0);
  ASSERT_EQ(
      GAUSS_MoveStringArrayToArg(list_, MakeStringArray(2, 2, {"w", "xy", "", "z"}).release(), 0),
      0);
  ASSERT_EQ(list_->count, 3);

  struct Expected {
    int type, rows, cols, size;
  };
  // For text, size counts the bytes including each terminator: "abc" takes 3 + 1 = 4, and "w",
  // "xy", "" and "z" take 2 + 3 + 1 + 2 = 8. A matrix reports 0 here, its extent being given by
  // rows and cols alone.
  const Expected expected[] = {
      {GAUSS_TYPE_MATRIX, 2, 3, 0},
      {GAUSS_TYPE_STRING, 1, 1, 4},
      {GAUSS_TYPE_STRING_ARRAY, 2, 2, 8},
  };
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i + 1);
    const GAUSS_ArgDescriptor_t &d = list_->descriptors[i];
    EXPECT_EQ(d.type, expected[i].type);
    EXPECT_EQ(d.rows, expected[i].rows);
    EXPECT_EQ(d.cols, expected[i].cols);
    EXPECT_EQ(d.size, expected[i].size);
    EXPECT_EQ(d.attr, 0);
    for (int r : d.reserved) EXPECT_EQ(r, 0);
    // Only a matrix exposes its data through the descriptor. Its pointer is checked after the
    // loop, where the six numbers are compared as well.
    if (d.type != GAUSS_TYPE_MATRIX) {
      EXPECT_EQ(d.values, nullptr);
    }
  }
  const double *values = list_->descriptors[0].values;
  ASSERT_NE(values, nullptr);
  EXPECT_EQ(std::vector<double>(values, values + 6), (std::vector<double>{1, 2, 3, 4, 5, 6}));
}

TEST_F(ArgLists, HeaderFollowsEveryAppend) {
  // Enough appends to make the descriptor array move several times.
  for (int i = 1; i <= 100; ++i) {
    AppendMatrix(list_, i);
    // The count is read through the same list pointer after each append, so the caller's header
    // has to be current without being fetched again.
    ASSERT_EQ(list_->count, i);
  }
  // ScalarAt loads list->descriptors on each call. A pointer to the array saved before an append
  // could be out of date once the array has moved.
  for (int i = 1; i <= 100; ++i) EXPECT_EQ(ScalarAt(list_, i), i);
}

// Every function that stores an argument follows one rule for its target
// number n: 0 appends, 1..count replaces, anything else fails and changes
// nothing.
TEST_F(ArgLists, TargetNumberRuleOfEveryStoringFunction) {
  // Supplies the arguments for the two list-to-list storers below. It is shared by all their cases
  // and grows by one string with each call.
  GAUSS_ArgList_t *source = GAUSS_CreateArgList();
  ASSERT_NE(source, nullptr);
  struct Storer {
    const char *label;
    int type;  // of what it stores
    std::function<int(GAUSS_ArgList_t *, int)> store;
  };
  const std::vector<Storer> storers = {
      {"MoveMatrixToArg", GAUSS_TYPE_MATRIX,
       [](auto l, int n) { return GAUSS_MoveMatrixToArg(l, MakeMatrix(1, 1, {9}).release(), n); }},
      {"MoveStringToArg", GAUSS_TYPE_STRING,
       [](auto l, int n) { return GAUSS_MoveStringToArg(l, GAUSS_String("s"), n); }},
      {"MoveStringArrayToArg", GAUSS_TYPE_STRING_ARRAY,
       [](auto l, int n) {
         return GAUSS_MoveStringArrayToArg(l, MakeStringArray(1, 1, {"a"}).release(), n);
       }},
      {"CopyStringArrayToArg", GAUSS_TYPE_STRING_ARRAY,
       [](auto l, int n) {
         // The copying call receives get(), not release(), so kept still owns its record and frees
         // it on return. The type check in the loop below therefore runs after the original is
         // gone.
         StringArray kept = MakeStringArray(1, 1, {"a"});
         return GAUSS_CopyStringArrayToArg(l, kept.get(), n);
       }},
      {"CopyArgToArg", GAUSS_TYPE_STRING,
       [&](auto l, int n) {
         // EXPECT is needed because the lambda returns an int.
         EXPECT_EQ(GAUSS_MoveStringToArg(source, GAUSS_String("from"), 0), 0);
         return GAUSS_CopyArgToArg(l, n, source, source->count);
       }},
      {"MoveArgToArg", GAUSS_TYPE_STRING,
       [&](auto l, int n) {
         // A new string is appended for each call and addressed as source->count. A fixed number
         // would work only once, since a move leaves its position without a value and the next
         // move from it would be refused.
         EXPECT_EQ(GAUSS_MoveStringToArg(source, GAUSS_String("from"), 0), 0);
         return GAUSS_MoveArgToArg(l, n, source, source->count);
       }},
  };
  // For example, {0, true, 3, 3} says that appending to two matrices gives three arguments with
  // the new one last, and {2, true, 2, 2} that replacing the second keeps the count. Refused
  // targets carry 0 in changed, which is not looked at for them.
  struct Target {
    int n;
    bool accepted;
    int countAfter;
    int changed;  // the argument number that then holds the new value
  };
  // Each case starts from a list of two matrices, 1 and 2.
  const std::vector<Target> targets = {
      {0, true, 3, 3},   {1, true, 2, 1},        {2, true, 2, 2},        {3, false, 2, 0},
      {-1, false, 2, 0}, {INT_MIN, false, 2, 0}, {INT_MAX, false, 2, 0},
  };
  for (const Storer &s : storers) {
    for (const Target &t : targets) {
      SCOPED_TRACE(testing::Message() << s.label << " n=" << t.n);
      // A new list for each pair of storer and target, so a replacement made in one case cannot
      // affect the starting values of the next.
      GAUSS_ArgList_t *list = GAUSS_CreateArgList();
      ASSERT_NE(list, nullptr);
      AppendMatrix(list, 1);
      AppendMatrix(list, 2);
      // Cleared so that the code read in the refused branch cannot be left over from an earlier
      // case.
      GAUSS_SetError(0);
      const int result = s.store(list, t.n);
      // Fatal, because the checks below index descriptors on the strength of this count.
      ASSERT_EQ(list->count, t.countAfter);
      if (t.accepted) {
        EXPECT_EQ(result, 0);
        for (int i = 1; i <= list->count; ++i) {
          if (i == t.changed) {
            EXPECT_EQ(list->descriptors[i - 1].type, s.type);
          } else {
            // The matrices were stored with their own argument numbers as values, so an untouched
            // argument i must still read i.
            EXPECT_EQ(ScalarAt(list, i), i);
          }
        }
      } else {
        EXPECT_NE(result, 0);
        EXPECT_EQ(GAUSS_GetError(), mtengrt::kArgNumberOutOfRange);
        EXPECT_EQ(ScalarAt(list, 1), 1);
        EXPECT_EQ(ScalarAt(list, 2), 2);
      }
      GAUSS_FreeArgList(list);
    }
  }
}

TEST_F(ArgLists, CopiesAndMovesOutRoundTripEveryType) {
  Matrix fresh = MakeMatrix(1, 2, {1, 2});
  // Noted before release(), after which fresh is null. It is compared later to tell a handover
  // from a copy.
  const double *storage = fresh->values;
  ASSERT_EQ(GAUSS_MoveMatrixToArg(list_, fresh.release(), 0), 0);
  ASSERT_EQ(GAUSS_MoveStringToArg(list_, GAUSS_String("abc"), 0), 0);
  ASSERT_EQ(GAUSS_MoveStringArrayToArg(list_, MakeStringArray(1, 2, {"p", "qr"}).release(), 0), 0);

  Matrix m(GAUSS_CopyArgToMatrix(list_, 1));
  ASSERT_NE(m, nullptr);
  EXPECT_NE(m->values, list_->descriptors[0].values);
  EXPECT_EQ(ValuesOf(*m), (std::vector<double>{1, 2}));
  String s(GAUSS_CopyArgToString(list_, 2));
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s->text, "abc");
  StringArray sa(GAUSS_CopyArgToStringArray(list_, 3));
  ASSERT_NE(sa, nullptr);
  EXPECT_EQ(ElementsOf(*sa), (std::vector<std::string>{"p", "qr"}));

  // Copies leave the list as it was; moves take the values out.
  Matrix movedM(GAUSS_MoveArgToMatrix(list_, 1));
  ASSERT_NE(movedM, nullptr);
  EXPECT_EQ(movedM->values, storage);  // handed over, not copied
  // Taking argument 1 out did not renumber the others, so the string is still 2 and the string
  // array still 3.
  String movedS(GAUSS_MoveArgToString(list_, 2));
  ASSERT_NE(movedS, nullptr);
  EXPECT_STREQ(movedS->text, "abc");
  StringArray movedSa(GAUSS_MoveArgToStringArray(list_, 3));
  ASSERT_NE(movedSa, nullptr);
  EXPECT_EQ(ElementsOf(*movedSa), (std::vector<std::string>{"p", "qr"}));
  // "p" and "qr" with their terminators take 2 + 3 bytes.
  EXPECT_EQ(movedSa->size, 5);
}

TEST_F(ArgLists, MovedOutPositionsHoldNoValueUntilReplaced) {
  AppendMatrix(list_, 1);
  ASSERT_EQ(GAUSS_MoveStringToArg(list_, GAUSS_String("s"), 0), 0);
  Matrix taken(GAUSS_MoveArgToMatrix(list_, 1));
  ASSERT_NE(taken, nullptr);
  String takenS(GAUSS_MoveArgToString(list_, 2));
  ASSERT_NE(takenS, nullptr);

  // The emptied positions still count.
  ASSERT_EQ(list_->count, 2);
  for (int i = 0; i < 2; ++i) {
    const GAUSS_ArgDescriptor_t &d = list_->descriptors[i];
    EXPECT_EQ(d.type, GAUSS_TYPE_NONE);
    EXPECT_EQ(d.rows, 0);
    EXPECT_EQ(d.cols, 0);
    EXPECT_EQ(d.size, 0);
    EXPECT_EQ(d.values, nullptr);
  }
  GAUSS_ArgList_t *other = GAUSS_CreateArgList();
  // Each entry returns true when the call is refused. Results are wrapped in an owning type, so a
  // record returned unexpectedly is freed rather than leaked.
  const std::vector<std::pair<const char *, std::function<bool()>>> reads = {
      {"MoveArgToMatrix", [&] { return Matrix(GAUSS_MoveArgToMatrix(list_, 1)) == nullptr; }},
      {"CopyArgToMatrix", [&] { return Matrix(GAUSS_CopyArgToMatrix(list_, 1)) == nullptr; }},
      {"CopyArgToString", [&] { return String(GAUSS_CopyArgToString(list_, 2)) == nullptr; }},
      {"MoveArgToString", [&] { return String(GAUSS_MoveArgToString(list_, 2)) == nullptr; }},
      {"CopyArgToArg", [&] { return GAUSS_CopyArgToArg(other, 0, list_, 1) != 0; }},
      {"MoveArgToArg", [&] { return GAUSS_MoveArgToArg(other, 0, list_, 1) != 0; }},
  };
  for (const auto &read : reads) {
    SCOPED_TRACE(read.first);
    GAUSS_SetError(0);
    EXPECT_TRUE(read.second());
    // The numbers are still within 1..count, so the error is about the missing value, not about
    // the range or the type.
    EXPECT_EQ(GAUSS_GetError(), mtengrt::kArgHoldsNoValue);
  }
  EXPECT_EQ(other->count, 0);

  // An emptied position is an ordinary target for replacement: number 1 is filled again and the
  // count stays 2.
  ASSERT_EQ(GAUSS_MoveMatrixToArg(list_, MakeMatrix(1, 1, {5}).release(), 1), 0);
  EXPECT_EQ(ScalarAt(list_, 1), 5);
  EXPECT_EQ(list_->count, 2);
}

TEST_F(ArgLists, ReadsRefuseNumbersTheListDoesNotHoldAndOtherTypes) {
  AppendMatrix(list_, 1);
  ASSERT_EQ(GAUSS_MoveStringToArg(list_, GAUSS_String("s"), 0), 0);
  struct Read {
    int n;
    int error;
  };
  // With two arguments stored, 3 is the first number past the end. Number 2 is in range but holds
  // a string, so it fails on type instead.
  const std::vector<Read> matrixReads = {
      {0, mtengrt::kArgNumberOutOfRange}, {-1, mtengrt::kArgNumberOutOfRange},
      {3, mtengrt::kArgNumberOutOfRange}, {INT_MAX, mtengrt::kArgNumberOutOfRange},
      {2, mtengrt::kWrongSymbolType},
  };
  for (const Read &r : matrixReads) {
    SCOPED_TRACE(r.n);
    GAUSS_SetError(0);
    EXPECT_EQ(Matrix(GAUSS_CopyArgToMatrix(list_, r.n)), nullptr);
    EXPECT_EQ(GAUSS_GetError(), r.error);
    // Reset between the copy and the move, so that each has to set the code itself.
    GAUSS_SetError(0);
    EXPECT_EQ(Matrix(GAUSS_MoveArgToMatrix(list_, r.n)), nullptr);
    EXPECT_EQ(GAUSS_GetError(), r.error);
  }
  GAUSS_SetError(0);
  EXPECT_EQ(String(GAUSS_MoveArgToString(list_, 1)), nullptr);
  EXPECT_EQ(GAUSS_GetError(), mtengrt::kWrongSymbolType);
  EXPECT_EQ(StringArray(GAUSS_CopyArgToStringArray(list_, 2)), nullptr);
  EXPECT_EQ(GAUSS_GetError(), mtengrt::kWrongSymbolType);
  // The refused takes changed nothing.
  EXPECT_EQ(list_->descriptors[0].type, GAUSS_TYPE_MATRIX);
  EXPECT_EQ(list_->descriptors[1].type, GAUSS_TYPE_STRING);
  GAUSS_ArgList_t *other = GAUSS_CreateArgList();
  EXPECT_NE(GAUSS_CopyArgToArg(other, 0, list_, 3), 0);
  EXPECT_EQ(GAUSS_GetError(), mtengrt::kArgNumberOutOfRange);
  // Zero means append only as a target number; as a source number it is out of range.
  EXPECT_NE(GAUSS_MoveArgToArg(other, 0, list_, 0), 0);
  EXPECT_EQ(GAUSS_GetError(), mtengrt::kArgNumberOutOfRange);
  EXPECT_EQ(other->count, 0);
}

TEST_F(ArgLists, CopyAndMoveBetweenAndWithinLists) {
  GAUSS_ArgList_t *other = GAUSS_CreateArgList();
  ASSERT_NE(other, nullptr);
  AppendMatrix(list_, 1);
  AppendMatrix(list_, 2);

  ASSERT_EQ(GAUSS_CopyArgToArg(other, 0, list_, 1), 0);
  EXPECT_EQ(ScalarAt(other, 1), 1);
  EXPECT_EQ(ScalarAt(list_, 1), 1);  // the source stays

  // Target 1 exists in other, so the value 2 replaces the 1 copied there and other does not grow.
  ASSERT_EQ(GAUSS_MoveArgToArg(other, 1, list_, 2), 0);
  EXPECT_EQ(ScalarAt(other, 1), 2);
  EXPECT_EQ(list_->descriptors[1].type, GAUSS_TYPE_NONE);

  // Within one list: a copy appends a second reference, a move onto its own
  // position changes nothing, a move elsewhere empties the source.
  ASSERT_EQ(GAUSS_CopyArgToArg(list_, 0, list_, 1), 0);
  // The list now holds 1, an emptied position, and the copied 1.
  ASSERT_EQ(list_->count, 3);
  EXPECT_EQ(ScalarAt(list_, 3), 1);
  ASSERT_EQ(GAUSS_MoveArgToArg(list_, 3, list_, 3), 0);
  EXPECT_EQ(ScalarAt(list_, 3), 1);
  // Fills the position emptied earlier, leaving an emptied position followed by 1 and 1.
  ASSERT_EQ(GAUSS_MoveArgToArg(list_, 2, list_, 1), 0);
  EXPECT_EQ(list_->descriptors[0].type, GAUSS_TYPE_NONE);
  EXPECT_EQ(ScalarAt(list_, 2), 1);
  // Appending from the same list: the value leaves position 2 and arrives at the new position 4,
  // so positions 1 and 2 are both empty while 3 and 4 hold 1.
  ASSERT_EQ(GAUSS_MoveArgToArg(list_, 0, list_, 2), 0);
  EXPECT_EQ(list_->count, 4);
  EXPECT_EQ(list_->descriptors[1].type, GAUSS_TYPE_NONE);
  EXPECT_EQ(ScalarAt(list_, 4), 1);

  // A copy shares nothing the caller can see change: taking one out leaves
  // the other.
  Matrix taken(GAUSS_MoveArgToMatrix(list_, 3));
  ASSERT_NE(taken, nullptr);
  // Arguments 3 and 4 both stem from the first matrix, so this write would show in argument 4 if
  // the taken record still shared its storage.
  taken->values[0] = 50;
  EXPECT_EQ(ScalarAt(list_, 4), 1);
}

TEST_F(ArgLists, AMovedAliasIsCopied) {
  std::vector<double> mine = {3, 4};
  // The alias refers to the vector's own memory, which the vector goes on owning, so the list must
  // hold separate storage.
  ASSERT_EQ(GAUSS_MoveMatrixToArg(list_, GAUSS_MatrixAlias(1, 2, mine.data()), 0), 0);
  EXPECT_NE(list_->descriptors[0].values, mine.data());
  mine[0] = 0;
  EXPECT_EQ(list_->descriptors[0].values[0], 3);
}

TEST_F(ArgLists, UnknownListsFailAndMovedRecordsAreStillFreed) {
  GAUSS_ArgList_t *freed = GAUSS_CreateArgList();
  GAUSS_FreeArgList(freed);
  // A handle that was once valid and a null one must give the same results from every call in the
  // loop.
  for (GAUSS_ArgList_t *bad : {freed, static_cast<GAUSS_ArgList_t *>(nullptr)}) {
    GAUSS_SetError(0);
    // The storing calls return the error code itself. release() leaves the test with no pointer to
    // the record, so it could not free it after the refusal.
    EXPECT_EQ(GAUSS_MoveMatrixToArg(bad, MakeMatrix(1, 1, {1}).release(), 0),
              mtengrt::kUnknownArgList);
    EXPECT_EQ(GAUSS_MoveStringToArg(bad, GAUSS_String("s"), 0), mtengrt::kUnknownArgList);
    EXPECT_EQ(GAUSS_MoveStringArrayToArg(bad, MakeStringArray(1, 1, {"a"}).release(), 0),
              mtengrt::kUnknownArgList);
    // The reading calls can only return null, so their code has to be fetched with GAUSS_GetError.
    EXPECT_EQ(Matrix(GAUSS_CopyArgToMatrix(bad, 1)), nullptr);
    EXPECT_EQ(GAUSS_GetError(), mtengrt::kUnknownArgList);
    // The bad list is tried as the source here and as the target in the next call. There list_ is
    // empty, so number 1 is out of range as well, yet the unknown list is what gets reported.
    EXPECT_EQ(GAUSS_CopyArgToArg(list_, 0, bad, 1), mtengrt::kUnknownArgList);
    EXPECT_EQ(GAUSS_MoveArgToArg(bad, 0, list_, 1), mtengrt::kUnknownArgList);
    GAUSS_FreeArgList(bad);  // nothing happens
  }
  // The refused copies asked to append to list_, and none of them left an argument behind.
  EXPECT_EQ(list_->count, 0);
}

}  // namespace
}  // namespace enginetest
