// String arrays: packed and pointer-table puts, element and record gets.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "data/data_fixture.h"
#include "errors.h"
#include "support/engine_fake.h"

namespace {

using vt::OwnError;
using vt::TakeErrorText;

// Puts string arrays in as a packed block with lengths or as a table of pointers, and reads them
// back one element at a time or whole into a StrStruct. Element gets leave a result in its list,
// while a successful record get takes it out, so the order of gets decides what a later one still
// finds. The refusal tests count engine calls to show whether a record was made or released. They
// also compare the caller's name in the error text, which is not always the name of the function
// that was called.
class StringArrayTest : public vt::DataTest {
 protected:
  // Element (row, col) of global name, or "<failed>".
  static std::string Element(const char *name, int row, int col, int *length = nullptr) {
    // The plain get takes no size, so texts read through here must stay under 64 characters.
    // ignored gives the get a place for the length when the test wants none.
    char buffer[64];
    int ignored;
    if (ge_StrArrayGet(name, row, col, buffer, length != nullptr ? length : &ignored) != 0) {
      return "<failed>";
    }
    return buffer;
  }
};

TEST_F(StringArrayTest, PackedPutFindsEachElementAfterThePreviousOnesZero) {
  // Each element starts after the previous length plus its zero: "a" at 0, "bc" at 0 + 1 + 1 = 2,
  // the empty one at 2 + 2 + 1 = 5.
  const char block[] = {'a', 0, 'b', 'c', 0, 0};
  const int lengths[] = {1, 2, 0};
  ASSERT_EQ(ge_StrArrayPut("sa", 1, 3, block, lengths), 0);
  const char *expected[] = {"a", "bc", ""};
  for (int col = 1; col <= 3; ++col) {
    int length = -1;
    EXPECT_EQ(Element("sa", 1, col, &length), expected[col - 1]);
    EXPECT_EQ(length, static_cast<int>(strlen(expected[col - 1])));
  }
}

TEST_F(StringArrayTest, PackedPutsTakeAtMost8191Elements) {
  // Each element is an e and a zero, two bytes. 1 x 8191 uses all but the last, and 2 x 4096 comes
  // to 8192, one too many.
  std::vector<char> block(8192 * 2, 0);
  std::vector<int> lengths(8192, 1);
  for (size_t i = 0; i < 8192; ++i) block[2 * i] = 'e';
  ASSERT_EQ(ge_StrArrayPut("big", 1, 8191, block.data(), lengths.data()), 0);
  EXPECT_EQ(Element("big", 1, 8191), "e");

  // Refused before the workspace check, which would have emptied the error
  // text of the earlier call, and before the engine.
  ge_ReportError(0, "earlier", "kept");
  vt::EngineFake engine;
  EXPECT_EQ(ge_StrArrayPut("big", 2, 4096, block.data(), lengths.data()), 1);
  EXPECT_EQ(TakeErrorText(),
            OwnError("earlier", "kept") +
                OwnError("ge_StrArrayPut", "Maximum number of string array elements = 8190"));
  EXPECT_EQ(engine.TotalCalls(), 0);

  EXPECT_EQ(ge_StrArrayPutArg(1, 0, 2, 4096, block.data(), lengths.data()), 1);
  EXPECT_EQ(TakeErrorText(),
            OwnError("ge_StrArrayPutArg", "Maximum number of string array elements = 8190"));
  EXPECT_EQ(engine.Calls("GAUSS_StringArray"), 0);
}

TEST_F(StringArrayTest, PackedPutsRefuseWhatWouldReadOutsideTheBlock) {
  const char block[] = {'a', 0};
  const int negative[] = {-5};
  // A negative length would lead the walk to a place before the block. 65536 x 65536 wraps to 0 in
  // 32 bits and would slip past the limit on elements if the product were taken without a check.
  const struct {
    int rows, cols;
    const char *block;
    const int *lengths;
  } cases[] = {{1, 1, block, negative},
               {-1, 1, block, negative},
               {1, 1, nullptr, negative},
               {65536, 65536, block, negative}};
  for (const auto &c : cases) {
    vt::EngineFake engine;
    EXPECT_EQ(ge_StrArrayPut("sa", c.rows, c.cols, c.block, c.lengths), 1);
    EXPECT_EQ(TakeErrorText(), OwnError("ge_StrArrayPut", "Invalid argument"));
    EXPECT_EQ(engine.Calls("GAUSS_StringArray"), 0);
  }
}

TEST_F(StringArrayTest, RecordGetPacksTheTextsAndPointsTheTableIntoTheBlock) {
  const char *texts[] = {"w", "xy", "", "z"};
  ASSERT_EQ(gestrarrayput("sa", 2, 2, const_cast<char **>(texts)), 0);
  char block[12];
  memset(block, '#', sizeof block);
  char *table[4] = {};
  StrStruct record{};
  strcpy(record.name, "kept");
  record.texts = table;
  record.block = block;
  ASSERT_EQ(gestrarrayget("sa", &record), 0);
  EXPECT_EQ(record.rows, 2);
  EXPECT_EQ(record.cols, 2);
  EXPECT_STREQ(record.name, "kept");
  // The texts take 2 + 3 + 1 + 2 = 8 bytes; comparing a ninth shows that the fill after them is
  // untouched.
  EXPECT_EQ(std::string(block, 9), std::string("w\0xy\0\0z\0#", 9));
  EXPECT_EQ(table[0], block + 0);
  EXPECT_EQ(table[1], block + 2);
  EXPECT_EQ(table[2], block + 5);
  EXPECT_EQ(table[3], block + 6);
  int type, rows, cols, size = -1, attr;
  ASSERT_EQ(ge_SymGet("sa", &type, &rows, &cols, &size, &attr), 0);
  // The symbol's size is the same 8 bytes, so a host can size its block from this call.
  EXPECT_EQ(size, 8);
}

TEST_F(StringArrayTest, ElementGetsCheckTheRowBeforeTheColumn) {
  const char *texts[] = {"a", "b", "c", "d", "e", "f"};
  ASSERT_EQ(gestrarrayput("sa", 2, 3, const_cast<char **>(texts)), 0);
  EXPECT_EQ(Element("sa", 2, 1), "d");
  // The array is 2 x 3. Row 3 with column 9 is wrong in both and reports the row.
  const struct {
    int row, col;
    const char *text;
  } cases[] = {{0, 1, "Row error"},
               {3, 1, "Row error"},
               {3, 9, "Row error"},
               {2, 4, "Column error"},
               {1, 0, "Column error"}};
  for (const auto &c : cases) {
    vt::EngineFake engine;
    char buffer[8] = "#";
    int length = -1;
    EXPECT_EQ(ge_StrArrayGet("sa", c.row, c.col, buffer, &length), 1);
    EXPECT_EQ(TakeErrorText(), OwnError("ge_StrArrayGet", c.text));
    EXPECT_STREQ(buffer, "#");
    EXPECT_EQ(length, -1);
    // Even a refused element get has copied the whole array from the engine by then, and has to
    // free that copy.
    EXPECT_EQ(engine.Calls("GAUSS_FreeStringArray"), 1) << "the copy is released";
  }
}

TEST_F(StringArrayTest, ElementGetsOfAResultLeaveItForTheRecordGet) {
  AddResultStringArray(1, 1, 2, {"left", "right"});
  char buffer[16];
  int length = 0;
  ASSERT_EQ(ge_StrArrayGetArg(0, 0, 1, 1, buffer, &length), 0) << "index 0 with element (1, 1)";
  EXPECT_STREQ(buffer, "left");
  EXPECT_EQ(Cursor(), 1);
  // Passing the cursor as the index reads another element of the same argument, where index 0 with
  // (1, 1) would go on to the next.
  ASSERT_EQ(ge_StrArrayGetArg(0, Cursor(), 1, 2, buffer, &length), 0);
  EXPECT_STREQ(buffer, "right");
  EXPECT_EQ(length, 5);
  EXPECT_EQ(ArgumentType(Results(1), 1), 15) << "still in the list";

  char block[16];
  char *table[2];
  StrStruct record{};
  record.texts = table;
  record.block = block;
  ASSERT_EQ(gestrarraygetarg(0, 1, &record), 0);
  EXPECT_STREQ(table[1], "right");
  EXPECT_EQ(ArgumentType(Results(1), 1), 0) << "taken out";
  // The position remains but holds no string array, hence a type error and not an index error.
  EXPECT_EQ(gestrarraygetarg(0, 1, &record), 1);
  EXPECT_EQ(TakeErrorText(), OwnError("gestrarraygetarg", "Invalid argument type"));
}

TEST_F(StringArrayTest, IndexZeroOnlyMovesOnForTheFirstElement) {
  AddResultStringArray(1, 1, 2, {"a", "b"});
  char buffer[8] = "#";
  int length = -1;
  // Index 0 advances only together with element (1, 1). For (1, 2) the cursor stays at 0, which
  // names no argument.
  EXPECT_EQ(ge_StrArrayGetArg(0, 0, 1, 2, buffer, &length), 1);
  EXPECT_EQ(TakeErrorText(), OwnError("ge_StrArrayGetArg", "Invalid argument"));
  EXPECT_EQ(Cursor(), 0);
  EXPECT_STREQ(buffer, "#");
}

TEST_F(StringArrayTest, ArgumentGetsRefuseOtherTypesUnderTheirCallers) {
  AddResultString(1, "plain");
  char buffer[8];
  int length;
  EXPECT_EQ(ge_StrArrayGetArg(1, 1, 1, 1, buffer, &length), 1);
  EXPECT_EQ(TakeErrorText(), OwnError("ge_StrArrayGetArg", "Invalid argument type"));
  StrStruct record{};
  EXPECT_EQ(gestrarraygetarg(1, 1, &record), 1);
  EXPECT_EQ(TakeErrorText(), OwnError("gestrarraygetarg", "Invalid argument type"));
  // An index past the list is reported under ge_StrArrayGetArg, while the type refusal above
  // carries the record get's own name.
  EXPECT_EQ(gestrarraygetarg(1, 2, &record), 1);
  EXPECT_EQ(TakeErrorText(), OwnError("ge_StrArrayGetArg", "Invalid argument"));
  EXPECT_EQ(record.rows, 0) << "a failed record get writes nothing";
}

TEST_F(StringArrayTest, PointerTablePutArgCopiesAndLeavesTheHostsTable) {
  ASSERT_EQ(ge_StrPutArg(1, 0, "first"), 0);
  char one[] = "one";
  char two[] = "two";
  char *texts[] = {one, two};
  vt::EngineFake engine;
  ASSERT_EQ(gestrarrayputarg(0, 2, 1, 2, texts), 0) << "n + 1 appends";
  EXPECT_EQ(Input(1)->count, 2);
  EXPECT_EQ(ArgumentType(Input(1), 2), 15);
  EXPECT_EQ(Input(1)->descriptors[1].size, 8);
  EXPECT_EQ(texts[0], one);
  EXPECT_STREQ(one, "one");
  // The engine copies the record into the list instead of taking it over, so the bridge still owns
  // the one it built.
  EXPECT_EQ(engine.Calls("GAUSS_FreeStringArray"), 1) << "its own record is released";

  EXPECT_EQ(gestrarrayputarg(0, 5, 1, 2, texts), 1);
  EXPECT_EQ(TakeErrorText(), OwnError("geStrArrayPutArg", "Invalid argument"));
}

// Puts to an argument position that is not there (n + 2 and beyond, or
// below 0) and blocks that cannot be read are refused before the engine
// makes a record.
TEST_F(StringArrayTest, ArgumentPutsRefuseAnIndexPastTheListAndABlockThatIsNotThere) {
  const char block[] = "ab";
  const int lengths[] = {2};
  char ab[] = "ab";
  char *texts[] = {ab};
  const struct {
    const char *name;
    // One signature for both kinds of put, so that they share the loop; each lambda ignores the
    // parameters it has no use for.
    int (*put)(int index, int rows, const char *block, const int *lengths, char **texts);
    // The list is empty, so index 1 would append and 2 is already n + 2.
    int index;
    int rows;
    const char *caller;
  } cases[] = {
      {"packed, past the list",
       [](int index, int rows, const char *b, const int *l, char **) {
         return ge_StrArrayPutArg(1, index, rows, 1, b, l);
       },
       2, 1, "ge_StrArrayPutArg"},
      {"packed, below 0",
       [](int index, int rows, const char *b, const int *l, char **) {
         return ge_StrArrayPutArg(1, index, rows, 1, b, l);
       },
       -1, 1, "ge_StrArrayPutArg"},
      {"pointer table, negative rows",
       [](int index, int rows, const char *, const int *, char **t) {
         return gestrarrayputarg(1, index, rows, 1, t);
       },
       0, -2, "geStrArrayPutArg"},
  };
  for (const auto &c : cases) {
    vt::EngineFake engine;
    EXPECT_EQ(c.put(c.index, c.rows, block, lengths, texts), 1) << c.name;
    EXPECT_EQ(TakeErrorText(), OwnError(c.caller, "Invalid argument")) << c.name;
    EXPECT_EQ(engine.Calls("GAUSS_StringArray"), 0) << c.name;
    EXPECT_EQ(Input(1)->count, 0) << c.name;
  }
  EXPECT_EQ(gestrarrayputarg(1, 0, 1, 1, nullptr), 1) << "no pointer table";
  EXPECT_EQ(TakeErrorText(), OwnError("geStrArrayPutArg", "Invalid argument"));
}

// A record without a texts table or a block cannot take a string array
// that has elements: refused, and a result stays in its list for a get
// with a whole record.
TEST_F(StringArrayTest, RecordGetsRefuseARecordMissingItsTableOrBlock) {
  const char *texts[] = {"p", "q"};
  ASSERT_EQ(gestrarrayput("sa", 1, 2, const_cast<char **>(texts)), 0);
  AddResultStringArray(1, 1, 2, {"p", "q"});
  char *table[2] = {};
  char block[8];
  // Argument 1 is read in both passes and once more after the loop, which works only if a refusal
  // leaves it in the list.
  const struct {
    const char *name;
    char **texts;
    char *block;
  } cases[] = {{"no table", nullptr, block}, {"no block", table, nullptr}};
  for (const auto &c : cases) {
    StrStruct record{};
    record.texts = c.texts;
    record.block = c.block;
    EXPECT_EQ(gestrarrayget("sa", &record), 1) << c.name;
    EXPECT_EQ(TakeErrorText(), OwnError("ge_StrArrayGet", "Invalid argument")) << c.name;
    EXPECT_EQ(gestrarraygetarg(1, 1, &record), 1) << c.name;
    EXPECT_EQ(TakeErrorText(), OwnError("gestrarraygetarg", "Invalid argument")) << c.name;
    EXPECT_EQ(record.rows, 0) << c.name << ": nothing written";
  }
  StrStruct whole{};
  whole.texts = table;
  whole.block = block;
  ASSERT_EQ(gestrarraygetarg(1, 1, &whole), 0) << "the result was left in the list";
  EXPECT_STREQ(table[1], "q");
}

TEST_F(StringArrayTest, EngineRefusalsAreReportedUnderTheirCallers) {
  vt::EngineFake engine;
  // A failed copy does not take the record, so the bridge must free it: that is the one free
  // counted below.
  engine.overrides.GAUSS_CopyStringArrayToArg = [](GAUSS_ArgList_t *, GAUSS_StringArray_t *, int) {
    GAUSS_SetError(44);
    return 44;
  };
  engine.overrides.GAUSS_MoveStringArrayToGlobal = [](GAUSS_Workspace *, GAUSS_StringArray_t *a,
                                                      const char *) {
    GAUSS_FreeStringArray(a);  // a Move takes the record over
    GAUSS_SetError(45);
    return 45;
  };
  char x[] = "x";
  char *texts[] = {x};
  EXPECT_EQ(gestrarrayputarg(1, 0, 1, 1, texts), 1);
  // An engine failure in this put is named ge_StrArrayPutArg, unlike its own argument checks,
  // which use geStrArrayPutArg.
  EXPECT_EQ(TakeErrorText(), vt::EngineError(44, "ge_StrArrayPutArg", vt::EngineErrorText(44)));
  EXPECT_EQ(engine.Calls("GAUSS_FreeStringArray"), 1);
  EXPECT_EQ(gestrarrayput("sa", 1, 1, texts), 1);
  EXPECT_EQ(TakeErrorText(), vt::EngineError(45, "geStrArrayPut", vt::EngineErrorText(45)));
  const char block[] = "x";
  const int lengths[] = {1};
  EXPECT_EQ(ge_StrArrayPut("sa", 1, 1, block, lengths), 1);
  EXPECT_EQ(TakeErrorText(), vt::EngineError(45, "ge_StrArrayPut", vt::EngineErrorText(45)));
  // The missing global fails the get before it writes, so the two-byte buffer and the null length
  // are not used.
  EXPECT_EQ(ge_StrArrayGet("absent", 1, 1, x, nullptr), 1);
  EXPECT_NE(TakeErrorText().find("called by ge_StrArrayGet:"), std::string::npos);
}

}  // namespace
