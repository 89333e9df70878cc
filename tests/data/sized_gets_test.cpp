// Gets that take the size of the host's memory: what fits is read, what
// does not is refused without writing past the memory or consuming anything,
// also when the symbol changes between the host's sizing and its get.
#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/data_fixture.h"
#include "support/engine_fake.h"
#include "support/process_state.h"

namespace {

using vt::OwnError;
using vt::TakeErrorText;

// Runs the sized gets for matrices, strings, string array elements and whole string arrays with
// room that fits and room that is too short, and uses guard values to show what was written. Block
// and GuardsIntact handle the matrix memory, TooSmall builds the expected refusal, and Cursor and
// ArgumentType show whether a result is still there to retry. To change a value in the middle of a
// call, a test overrides one engine function with a lambda that stores the new value through
// real() and then completes the read. The size reported must then be that of the record actually
// read.
constexpr double kGuard = -12345;
constexpr char kGuardByte = '#';

// needed carries its unit and given is a bare number: "9 values" and "4" give "Buffer too small: 9
// values needed, 4 given".
std::string TooSmall(const std::string &caller, const std::string &needed,
                     const std::string &given) {
  return OwnError(caller, "Buffer too small: " + needed + " needed, " + given + " given");
}

class SizedGetTest : public vt::DataTest {
 protected:
  // A host block of `room` values followed by guard values.
  static std::vector<double> Block(size_t room) { return std::vector<double>(room + 4, kGuard); }
  // room is the first index that must still hold a guard. Passing 0 asks that nothing was written
  // at all; after Block(6), passing 6 checks the four values at 6 to 9.
  static bool GuardsIntact(const std::vector<double> &block, size_t room) {
    for (size_t i = room; i < block.size(); ++i) {
      if (block[i] != kGuard) return false;
    }
    return true;
  }
  // Sizes the global and then reads it with the plain get, so nothing may replace the global
  // between the two calls. A failed size query gives an empty vector.
  static std::vector<double> Values(const char *name) {
    int rows = 0, cols = 0;
    if (ge_MatSize(name, &rows, &cols) != 0) return {};
    std::vector<double> values(static_cast<size_t>(rows * cols));
    ge_MatGet(name, values.data());
    return values;
  }
  // Values count up in row order from first, so a 3 x 3 matrix from 10 ends in 18 and each
  // position can be told apart.
  static void PutMatrix(const char *name, int rows, int cols, double first) {
    std::vector<double> values(static_cast<size_t>(rows * cols));
    for (size_t i = 0; i < values.size(); ++i) values[i] = first + static_cast<double>(i);
    ASSERT_EQ(ge_MatPut(name, rows, cols, values.data()), 0);
  }
};

TEST_F(SizedGetTest, MatrixGetFillsWhatFitsAndRefusesOneValueLess) {
  PutMatrix("x", 2, 3, 1);
  // Six values are stored, so capacity 5 is one short. A null pointer counts as no room even with
  // capacity 6, and a negative capacity is reported as 0 given.
  const struct {
    int capacity;
    bool nullData;
    int status;
    const char *given;
  } cases[] = {{6, false, 0, ""},
               {100, false, 0, ""},
               {5, false, 1, "5"},
               {6, true, 1, "0"},
               {-1, false, 1, "0"}};
  for (const auto &c : cases) {
    std::vector<double> block = Block(6);
    int rows = -1, cols = -1;
    EXPECT_EQ(ge_MatGetSized("x", c.nullData ? nullptr : block.data(), c.capacity, &rows, &cols),
              c.status)
        << c.capacity;
    EXPECT_EQ(rows, 2) << "the dimensions of what was read, fitting or not";
    EXPECT_EQ(cols, 3);
    if (c.status == 0) {
      EXPECT_EQ(std::vector<double>(block.begin(), block.begin() + 6),
                (std::vector<double>{1, 2, 3, 4, 5, 6}));
      EXPECT_EQ(TakeErrorText(), "");
    } else {
      EXPECT_TRUE(GuardsIntact(block, 0)) << "nothing written on a refusal";
      EXPECT_EQ(TakeErrorText(), TooSmall("ge_MatGetSized", "6 values", c.given));
    }
    EXPECT_TRUE(GuardsIntact(block, 6));
  }
  EXPECT_EQ(Values("x"), (std::vector<double>{1, 2, 3, 4, 5, 6})) << "the global stays";

  ASSERT_EQ(ge_MatPut("e", 0, 0, nullptr), 0);
  int rows = -1, cols = -1;
  EXPECT_EQ(ge_MatGetSized("e", nullptr, 0, &rows, &cols), 0) << "nothing to fit";
  EXPECT_EQ(rows, 0);
  EXPECT_EQ(ge_MatGetSized("absent", nullptr, 0, &rows, &cols), 1);
  EXPECT_NE(TakeErrorText().find("called by ge_MatGetSized:"), std::string::npos);
}

// The host sized the global as 2 x 2; an execution thread replaced it with a
// 3 x 3 matrix before the get. The plain get would write 5 values past the
// host's block.
TEST_F(SizedGetTest, AGlobalReplacedAfterTheHostSizedItIsRefused) {
  PutMatrix("x", 2, 2, 1);
  int rows = 0, cols = 0;
  ASSERT_EQ(ge_MatSize("x", &rows, &cols), 0);
  std::vector<double> block = Block(static_cast<size_t>(rows * cols));
  PutMatrix("x", 3, 3, 10);  // the batch thread's store
  // rows * cols is worked out as 4 before the call, which then overwrites both with 3. That is why
  // the same expression gives 9 for the retry below.
  EXPECT_EQ(ge_MatGetSized("x", block.data(), rows * cols, &rows, &cols), 1);
  EXPECT_EQ(TakeErrorText(), TooSmall("ge_MatGetSized", "9 values", "4"));
  EXPECT_TRUE(GuardsIntact(block, 0));
  EXPECT_EQ(rows, 3);
  EXPECT_EQ(cols, 3);
  block = Block(9);
  EXPECT_EQ(ge_MatGetSized("x", block.data(), rows * cols, &rows, &cols), 0) << "the retry fits";
  EXPECT_EQ(block[8], 18);
}

// The engine stand-in grows the global after every read of it, as a thread
// storing ever larger matrices would between any two engine calls: the
// dimensions handed back and the values written must come from the same read.
TEST_F(SizedGetTest, DimensionsAndValuesComeFromOneReadOfAChangingGlobal) {
  PutMatrix("x", 1, 2, 1);
  vt::EngineFake engine;
  // Reads the present matrix, then stores a matrix one column wider and filled with 100, and
  // returns the earlier copy. The move hands the new record to the engine, so only the copy is
  // left for the bridge to release.
  engine.overrides.GAUSS_GetMatrix = [](GAUSS_Workspace *ws, const char *name) {
    const auto &real = vt::EngineFake::Current().real();
    GAUSS_Matrix_t *copy = real.GAUSS_GetMatrix(ws, name);
    int grown = copy->cols + 1;
    std::vector<double> values(static_cast<size_t>(grown), 100);
    real.GAUSS_MoveMatrixToGlobal(ws, real.GAUSS_Matrix(1, grown, values.data()), name);
    return copy;
  };
  // Each get must read the global exactly once: the passes then find 2, 3 and 4 columns. A second
  // read inside one get would see a wider matrix than the first and put the later passes out of
  // step.
  for (int cols = 2; cols <= 4; ++cols) {
    std::vector<double> block = Block(static_cast<size_t>(cols));
    int gotRows = -1, gotCols = -1;
    ASSERT_EQ(ge_MatGetSized("x", block.data(), cols, &gotRows, &gotCols), 0) << cols;
    EXPECT_EQ(gotCols, cols);
    EXPECT_TRUE(GuardsIntact(block, static_cast<size_t>(cols)));
    EXPECT_EQ(block[0], cols == 2 ? 1 : 100);
  }
}

TEST_F(SizedGetTest, ARefusedArgumentGetKeepsTheArgumentAndTheCursor) {
  AddResultMatrix(1, 1, 1, {1});
  AddResultMatrix(1, 2, 2, {2, 3, 4, 5});
  std::vector<double> block = Block(4);
  int rows = -1, cols = -1;
  ASSERT_EQ(ge_MatGetArgSized(0, 0, block.data(), 4, &rows, &cols), 0);
  EXPECT_EQ(block[0], 1);
  EXPECT_EQ(Cursor(), 1);

  EXPECT_EQ(ge_MatGetArgSized(0, 0, block.data(), 3, &rows, &cols), 1);
  EXPECT_EQ(TakeErrorText(), TooSmall("ge_MatGetArgSized", "4 values", "3"));
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(cols, 2);
  EXPECT_EQ(Cursor(), 1) << "a retry with index 0 reads the same argument";
  EXPECT_EQ(ArgumentType(Results(1), 2), GAUSS_TYPE_MATRIX) << "still in the list";
  EXPECT_EQ(block[1], kGuard);

  ASSERT_EQ(ge_MatGetArgSized(0, 0, block.data(), 4, &rows, &cols), 0);
  EXPECT_EQ(std::vector<double>(block.begin(), block.begin() + 4),
            (std::vector<double>{2, 3, 4, 5}));
  EXPECT_EQ(Cursor(), 2);
  EXPECT_EQ(ArgumentType(Results(1), 2), GAUSS_TYPE_NONE) << "taken out on success";

  // Index and type refusals move the cursor as the plain get does.
  AddResultString(1, "text");
  // Argument 3 is a string. Unlike a size refusal, this one leaves the cursor on 3, so the next
  // index 0 means 4, past the three arguments.
  EXPECT_EQ(ge_MatGetArgSized(1, 3, block.data(), 4, &rows, &cols), 1);
  EXPECT_EQ(TakeErrorText(), OwnError("ge_MatGetArgSized", "Invalid argument type"));
  EXPECT_EQ(Cursor(), 3);
  EXPECT_EQ(ge_MatGetArgSized(1, 0, block.data(), 4, &rows, &cols), 1);
  EXPECT_EQ(TakeErrorText(), OwnError("ge_MatGetArgSized", "Invalid argument"));
  EXPECT_EQ(Cursor(), 4);
}

// Between the descriptor's reading and the move the argument is replaced by
// a larger matrix: the moved record is measured again, refused, and put back.
TEST_F(SizedGetTest, AnArgumentThatGrewAfterItsDescriptorWasReadGoesBackIntoTheList) {
  AddResultMatrix(1, 1, 1, {1});
  vt::EngineFake engine;
  // Swaps in a 2 x 3 matrix just before the move. The descriptor still said 1 x 1, which fits the
  // room of 1, so only measuring the moved record can catch the six values.
  engine.overrides.GAUSS_MoveArgToMatrix = [](GAUSS_ArgList_t *list, int n) {
    const auto &real = vt::EngineFake::Current().real();
    const double values[6] = {7, 7, 7, 7, 7, 7};
    real.GAUSS_MoveMatrixToArg(list, real.GAUSS_Matrix(2, 3, values), n);
    return real.GAUSS_MoveArgToMatrix(list, n);
  };
  std::vector<double> block = Block(1);
  int rows = -1, cols = -1;
  EXPECT_EQ(ge_MatGetArgSized(1, 0, block.data(), 1, &rows, &cols), 1);
  EXPECT_EQ(TakeErrorText(), TooSmall("ge_MatGetArgSized", "6 values", "1"));
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(cols, 3);
  EXPECT_TRUE(GuardsIntact(block, 0));
  EXPECT_EQ(Cursor(), 0);
  EXPECT_EQ(ArgumentValues(Results(1), 1), std::vector<double>(6, 7)) << "put back";
  // A record put back belongs to the list, and freeing it as well would leave the list pointing at
  // released memory. The copy that ArgumentValues frees is not counted, since the test calls the
  // engine directly.
  EXPECT_EQ(engine.Calls("GAUSS_FreeMatrix"), 0) << "the engine holds the record again";
}

TEST_F(SizedGetTest, StringGetsFitTheZeroOrRefuseAndKeepWhatTheyRead) {
  ASSERT_EQ(ge_StrPut("s", "abc"), 0);
  // "abc" needs 3 + 1 = 4 bytes. With 3 the letters would fit but not the zero, with 1 only the
  // empty text fits, and with 0 not even that.
  const struct {
    int bufferSize;
    int status;
    const char *given;
  } cases[] = {{4, 0, ""}, {3, 1, "3"}, {1, 1, "1"}, {0, 1, "0"}};
  for (const auto &c : cases) {
    char buffer[8];
    memset(buffer, kGuardByte, sizeof buffer);
    int needed = -1;
    EXPECT_EQ(ge_StrGetSized("s", buffer, c.bufferSize, &needed), c.status) << c.bufferSize;
    EXPECT_EQ(needed, 4);
    if (c.status == 0) {
      EXPECT_STREQ(buffer, "abc");
    } else {
      EXPECT_EQ(TakeErrorText(), TooSmall("ge_StrGetSized", "4 bytes", c.given));
      if (c.bufferSize >= 1) {
        EXPECT_EQ(buffer[0], '\0') << "the empty text";
      }
    }
    EXPECT_EQ(buffer[std::max(c.bufferSize, 1)], kGuardByte);
  }

  AddResultString(1, "first");
  AddResultString(1, "second");
  char buffer[16];
  memset(buffer, kGuardByte, sizeof buffer);
  int needed = -1;
  ASSERT_EQ(ge_StrGetArgSized(1, 0, buffer, 16, &needed), 0);
  EXPECT_STREQ(buffer, "first");
  EXPECT_EQ(ge_StrGetArgSized(1, 0, buffer, 6, &needed), 1);
  EXPECT_EQ(TakeErrorText(), TooSmall("ge_StrGetArgSized", "7 bytes", "6"));
  EXPECT_EQ(needed, 7);
  EXPECT_EQ(Cursor(), 1);
  EXPECT_EQ(ArgumentString(Results(1), 2), "second") << "still in the list";
  // needed is read as the size, 7, before the call writes to it. The refusal kept the cursor at 1,
  // so index 0 means "second" again.
  ASSERT_EQ(ge_StrGetArgSized(1, 0, buffer, needed, &needed), 0);
  EXPECT_STREQ(buffer, "second");
  EXPECT_EQ(buffer[7], kGuardByte);
}

// Empty results need no room but the terminator, and a record without a
// table or block takes an array without elements.
TEST_F(SizedGetTest, EmptyResultsFitTheLeastRoom) {
  AddResultString(1, "");
  char buffer[2];
  memset(buffer, kGuardByte, sizeof buffer);
  int needed = -1;
  ASSERT_EQ(ge_StrGetArgSized(1, 1, buffer, 1, &needed), 0) << TakeErrorText();
  EXPECT_EQ(needed, 1);
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_EQ(buffer[1], kGuardByte);

  ASSERT_EQ(gestrarrayput("none", 0, 0, nullptr), 0) << TakeErrorText();
  // texts and block are null here; the -1 dimensions show that the get really writes the zeros.
  StrStruct record{};
  record.rows = record.cols = -1;
  int neededTexts = -1, neededBlock = -1;
  ASSERT_EQ(gestrarraygetsized("none", &record, 0, 0, &neededTexts, &neededBlock), 0)
      << TakeErrorText();
  // Tests both dimensions at once: a -1 left in either makes the sum non-zero.
  EXPECT_EQ(record.rows * 10 + record.cols, 0);
  EXPECT_EQ(neededTexts, 0);
  EXPECT_EQ(neededBlock, 0);
}

TEST_F(SizedGetTest, AStringArgumentThatGrewAfterItsDescriptorWasReadGoesBackIntoTheList) {
  AddResultString(1, "ab");
  vt::EngineFake engine;
  // "ab" needs 3 bytes and passes the test against the descriptor; the replacement needs 11 + 1 =
  // 12.
  engine.overrides.GAUSS_MoveArgToString = [](GAUSS_ArgList_t *list, int n) {
    const auto &real = vt::EngineFake::Current().real();
    real.GAUSS_MoveStringToArg(list, real.GAUSS_String("much longer"), n);
    return real.GAUSS_MoveArgToString(list, n);
  };
  char buffer[4] = {kGuardByte, kGuardByte, kGuardByte, kGuardByte};
  int needed = -1;
  EXPECT_EQ(ge_StrGetArgSized(1, 1, buffer, 3, &needed), 1);
  EXPECT_EQ(TakeErrorText(), TooSmall("ge_StrGetArgSized", "12 bytes", "3"));
  EXPECT_EQ(needed, 12);
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_EQ(buffer[1], kGuardByte);
  EXPECT_EQ(ArgumentString(Results(1), 1), "much longer");
}

TEST_F(SizedGetTest, ElementGetsMeasureTheElementAfterTheRowAndColumnTests) {
  const char block[] = {'a', 0, 'b', 'c', 0, 0};
  const int lengths[] = {1, 2, 0};
  ASSERT_EQ(ge_StrArrayPut("sa", 1, 3, block, lengths), 0);
  AddResultStringArray(1, 1, 3, {"a", "bc", ""});
  // Column 2 holds "bc", 3 bytes with its zero, and column 3 is empty and needs 1. Row 0 and
  // column 4 name no element to measure, so the position error comes first, whatever the room.
  const struct {
    int row, col, bufferSize;
    int status;
    const char *expected;  // the element, or the error text's tail
  } cases[] = {{1, 2, 3, 0, "bc"},
               {1, 3, 1, 0, ""},
               {1, 2, 2, 1, "Buffer too small: 3 bytes needed, 2 given"},
               {0, 2, 1, 1, "Row error"},
               {1, 4, 1, 1, "Column error"}};
  // Both sources run the same cases. Element gets leave the array in the list, so argument 1
  // serves all five.
  for (bool argument : {false, true}) {
    const std::string caller = argument ? "ge_StrArrayGetArgSized" : "ge_StrArrayGetSized";
    for (const auto &c : cases) {
      char buffer[8];
      memset(buffer, kGuardByte, sizeof buffer);
      int length = -1, needed = -1;
      int status =
          argument
              ? ge_StrArrayGetArgSized(1, 1, c.row, c.col, buffer, c.bufferSize, &length, &needed)
              : ge_StrArrayGetSized("sa", c.row, c.col, buffer, c.bufferSize, &length, &needed);
      EXPECT_EQ(status, c.status) << caller << " " << c.row << "," << c.col;
      if (c.status == 0) {
        EXPECT_STREQ(buffer, c.expected);
        EXPECT_EQ(length, static_cast<int>(strlen(c.expected)));
        EXPECT_EQ(buffer[c.bufferSize], kGuardByte);
      } else {
        EXPECT_EQ(TakeErrorText(), OwnError(caller, c.expected));
        EXPECT_EQ(length, -1);
      }
    }
  }

  // Index 0 with element (1, 1) moves the cursor on, unless the element
  // does not fit.
  AddResultStringArray(1, 1, 1, {"long element"});
  // Adding a result reset the cursor to 0; 1 makes index 0 mean the new array at position 2.
  vt::state::SetArgGetIndex(1);
  char buffer[4];
  int length, needed;
  EXPECT_EQ(ge_StrArrayGetArgSized(1, 0, 1, 1, buffer, 4, &length, &needed), 1);
  EXPECT_EQ(Cursor(), 1);
  TakeErrorText();
  // Had the first refusal moved the cursor, this get would look for argument 3 and fail with a
  // different error.
  EXPECT_EQ(ge_StrArrayGetArgSized(1, 0, 1, 1, buffer, 4, &length, &needed), 1)
      << "the same argument again";
  EXPECT_EQ(TakeErrorText(), TooSmall("ge_StrArrayGetArgSized", "13 bytes", "4"));
}

TEST_F(SizedGetTest, RecordGetsRefuseATooShortTableOrBlockAndLeaveTheRecord) {
  std::vector<const char *> texts = {"w", "xy", "", "z"};
  ASSERT_EQ(gestrarrayput("sa", 2, 2, const_cast<char **>(texts.data())), 0);
  // The texts with their zeros take 2 + 3 + 1 + 2 = 8 bytes, and the table needs 4 pointers. Each
  // refusal is one short in only one of the two.
  const struct {
    int tableRoom, blockRoom;
    const char *error;  // empty on success
  } cases[] = {{4, 8, ""},
               {3, 8, "Buffer too small: 4 text pointers needed, 3 given"},
               {4, 7, "Buffer too small: 8 bytes needed, 7 given"}};
  for (bool argument : {false, true}) {
    const std::string caller = argument ? "gestrarraygetargsized" : "gestrarraygetsized";
    for (const auto &c : cases) {
      int index = 0;
      if (argument) {
        // A successful get takes the array out of the list, so each pass adds its own and reads it
        // by its position.
        AddResultStringArray(1, 2, 2, texts);
        index = Results(1)->count;
      }
      char *table[5] = {};
      char block[9];
      memset(block, kGuardByte, sizeof block);
      StrStruct record{};
      record.rows = record.cols = -1;
      record.texts = table;
      record.block = block;
      int neededTexts = -1, neededBlock = -1;
      int status = argument ? gestrarraygetargsized(1, index, &record, c.tableRoom, c.blockRoom,
                                                    &neededTexts, &neededBlock)
                            : gestrarraygetsized("sa", &record, c.tableRoom, c.blockRoom,
                                                 &neededTexts, &neededBlock);
      EXPECT_EQ(neededTexts, 4);
      EXPECT_EQ(neededBlock, 8);
      if (*c.error == '\0') {
        ASSERT_EQ(status, 0) << caller;
        EXPECT_EQ(record.rows, 2);
        EXPECT_EQ(std::string(block, 8), std::string("w\0xy\0\0z\0", 8));
        EXPECT_EQ(table[3], block + 6);
        EXPECT_EQ(block[8], kGuardByte);
      } else {
        EXPECT_EQ(status, 1) << caller << " " << c.error;
        EXPECT_EQ(TakeErrorText(), OwnError(caller, c.error));
        EXPECT_EQ(record.rows, -1) << "the record is written only on success";
        // Both sizes are tested before anything is written: a short block leaves the table empty
        // as well.
        EXPECT_EQ(table[0], nullptr);
        EXPECT_EQ(block[0], kGuardByte);
        if (argument) {
          EXPECT_EQ(ArgumentType(Results(1), index), GAUSS_TYPE_STRING_ARRAY)
              << "the argument waits for the retry";
          EXPECT_EQ(Cursor(), 0);
        }
      }
    }
  }
}

TEST_F(SizedGetTest, AStringArrayArgumentThatGrewAfterItsDescriptorWasReadGoesBack) {
  AddResultStringArray(1, 1, 1, {"a"});
  vt::EngineFake engine;
  // The descriptor promises 1 pointer and 2 bytes, which fit. The replacement needs 2 pointers,
  // for which there is room, and 7 + 6 = 13 bytes against a block of 4.
  engine.overrides.GAUSS_MoveArgToStringArray = [](GAUSS_ArgList_t *list, int n) {
    const auto &real = vt::EngineFake::Current().real();
    const char *texts[2] = {"bigger", "array"};
    real.GAUSS_MoveStringArrayToArg(list, real.GAUSS_StringArray(1, 2, const_cast<char **>(texts)),
                                    n);
    return real.GAUSS_MoveArgToStringArray(list, n);
  };
  char *table[2] = {};
  char block[4];
  StrStruct record{};
  record.texts = table;
  record.block = block;
  int neededTexts = -1, neededBlock = -1;
  EXPECT_EQ(gestrarraygetargsized(1, 1, &record, 2, 4, &neededTexts, &neededBlock), 1);
  EXPECT_EQ(TakeErrorText(), TooSmall("gestrarraygetargsized", "13 bytes", "4"));
  EXPECT_EQ(neededTexts, 2);
  EXPECT_EQ(neededBlock, 13);
  EXPECT_EQ(table[0], nullptr);
  EXPECT_EQ(Results(1)->descriptors[0].cols, 2) << "the grown array is back in the list";
}

}  // namespace
