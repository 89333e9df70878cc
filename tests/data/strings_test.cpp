// Strings through globals and argument lists.
#include <gtest/gtest.h>
#include <string.h>

#include "data/data_fixture.h"
#include "support/engine_fake.h"

namespace {

using vt::OwnError;
using vt::TakeErrorText;

// The tests store strings by global name or list position, read them back with the matching calls,
// and check the cursor and error reports after refusals.
class StringTest : public vt::DataTest {};

TEST_F(StringTest, SizeCountsTheZeroAndGetWritesExactlyThatMuch) {
  const struct {
    const char *text;
    int size;
  } cases[] = {{"abc", 4}, {"", 1}, {"two\nlines", 10}};
  for (const auto &c : cases) {
    ASSERT_EQ(ge_StrPut("s", c.text), 0);
    int size = -1;
    // The global was put as "s" and is sized as "S", so the lookup must ignore case.
    EXPECT_EQ(ge_StrSize("S", &size), 0);
    EXPECT_EQ(size, c.size);
    char buffer[16];
    memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(ge_StrGet("s", buffer), 0);
    EXPECT_STREQ(buffer, c.text);
    // For "abc" the size is 4, so bytes 0 to 3 are written and buffer[4] must still be '#'. The
    // longest case needs 10 of the 16 bytes, which keeps this index inside the buffer.
    EXPECT_EQ(buffer[c.size], '#') << "nothing beyond the size";
  }
}

TEST_F(StringTest, SizeAndGetOfANonStringFailUnderTheGetsCaller) {
  const double value = 1;
  ASSERT_EQ(ge_MatPut("m", 1, 1, &value), 0);
  for (const char *name : {"m", "absent"}) {
    int size = -1;
    char buffer[4] = "##";
    EXPECT_EQ(ge_StrSize(name, &size), 1);
    // The size query reports under ge_StrGet, not under its own name, just as the get below does.
    EXPECT_NE(TakeErrorText().find("called by ge_StrGet:"), std::string::npos);
    EXPECT_EQ(ge_StrGet(name, buffer), 1);
    EXPECT_NE(TakeErrorText().find("called by ge_StrGet:"), std::string::npos);
    EXPECT_EQ(size, -1);
    EXPECT_STREQ(buffer, "##");
  }
}

TEST_F(StringTest, PutArgFollowsThePutIndexRule) {
  // List 0 resolves to the current list, which is why the checks below read list 1. With one
  // argument held, index 2 appends and index 1 then replaces; with two held, index 4 would leave a
  // gap and is refused.
  EXPECT_EQ(ge_StrPutArg(0, 0, "first"), 0) << "index 0 appends to the empty list";
  EXPECT_EQ(ge_StrPutArg(1, 2, "second"), 0);
  EXPECT_EQ(ge_StrPutArg(1, 1, "replaced"), 0);
  EXPECT_EQ(ge_StrPutArg(1, 4, "refused"), 1);
  EXPECT_EQ(TakeErrorText(), OwnError("ge_StrPutArg", "Invalid argument"));
  ASSERT_EQ(Input(1)->count, 2);
  EXPECT_EQ(ArgumentString(Input(1), 1), "replaced");
  EXPECT_EQ(ArgumentString(Input(1), 2), "second");
  // The descriptors count from 0, so this is argument 2: six letters of "second" and the zero.
  EXPECT_EQ(Input(1)->descriptors[1].size, 7);
}

TEST_F(StringTest, GetArgReadsTheNamedListsResults) {
  ASSERT_EQ(ge_CreateArgList(2), 0);
  AddResultString(2, "from two");
  // Makes list 1 current, so a get that ignored its list number would return "from one".
  ASSERT_EQ(ge_SetArgList(1), 0);
  AddResultString(1, "from one");
  char buffer[16];
  EXPECT_EQ(ge_StrGetArg(2, 1, buffer), 0);
  EXPECT_STREQ(buffer, "from two");
}

TEST_F(StringTest, AWrongTypeGetMovesTheCursorOn) {
  AddResultMatrix(1, 1, 1, {1});
  AddResultString(1, "second");
  char buffer[16] = "untouched";
  // Number 0 reads the result after the cursor, here the matrix. The failure still advances the
  // cursor to 1; otherwise the next get would meet the matrix again and never reach the string.
  EXPECT_EQ(ge_StrGetArg(0, 0, buffer), 1);
  EXPECT_EQ(TakeErrorText(), OwnError("ge_StrGetArg", "Invalid argument type"));
  EXPECT_EQ(Cursor(), 1);
  EXPECT_STREQ(buffer, "untouched");
  EXPECT_EQ(ge_StrGetArg(0, 0, buffer), 0);
  EXPECT_STREQ(buffer, "second");
  EXPECT_EQ(Cursor(), 2);
  EXPECT_EQ(ge_StrGetArg(0, 0, buffer), 1);
  EXPECT_EQ(TakeErrorText(), OwnError("ge_StrGetArg", "Invalid argument"));
  // Result 2 keeps its place in the list but has no value, hence a type error. The call before it
  // ran past the last result and got "Invalid argument" instead.
  EXPECT_EQ(ge_StrGetArg(0, 2, buffer), 1) << "moved out by the get";
  EXPECT_EQ(TakeErrorText(), OwnError("ge_StrGetArg", "Invalid argument type"));
}

TEST_F(StringTest, EngineRefusalsAreReportedUnderTheOperation) {
  vt::EngineFake engine;
  engine.overrides.GAUSS_String = [](const char *) -> GAUSS_String_t * {
    GAUSS_SetError(43);
    return nullptr;
  };
  EXPECT_EQ(ge_StrPut("s", "x"), 1);
  EXPECT_EQ(TakeErrorText(), vt::EngineError(43, "ge_StrPut", vt::EngineErrorText(43)));
  EXPECT_EQ(ge_StrPutArg(1, 0, "x"), 1);
  EXPECT_EQ(TakeErrorText(), vt::EngineError(43, "ge_StrPutArg", vt::EngineErrorText(43)));
}

TEST_F(StringTest, EveryRecordTheBridgeObtainsIsReleased) {
  vt::EngineFake engine;
  ASSERT_EQ(ge_StrPut("s", "abc"), 0);
  int size;
  char buffer[8];
  ASSERT_EQ(ge_StrSize("s", &size), 0);
  ASSERT_EQ(ge_StrGet("s", buffer), 0);
  AddResultString(1, "r");
  ASSERT_EQ(ge_StrGetArg(1, 0, buffer), 0);
  // The count covers one put and three reads made while the fake is in place. A forgotten release
  // would make it smaller, a double one larger.
  EXPECT_EQ(engine.Calls("GAUSS_FreeString"), 3);
}

}  // namespace
