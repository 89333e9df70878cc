// The record entry points: templates copied over records, the blocks hung
// into them, element reads, and what the forwarding entry points reach.
#include <gtest/gtest.h>
#include <string.h>

#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include "exec_state.h"
#include "gauss_api.h"
#include "input_hooks.h"
#include "support/bridge_test.h"
#include "support/engine_fake.h"
#include "support/failing_desktop.h"
#include "support/process_state.h"
#include "vantrel_ge.h"

namespace {

using vt::OwnError;
using vt::TakeErrorText;

// Tests the entry points that pass matrices, strings and string arrays as records, mostly on the
// real engine behind EngineFake, with single calls overridden to force a failure or a race. A get
// fills the caller's record and hangs newly allocated blocks into it; the test hands these to
// Keep, and TearDown releases them with RecordFree. Every test starts with workspace 1 and
// argument list 1 in place. Refusals are checked three ways: status 1, the exact error text, and
// an output left at its starting value. The workspace names are globals because the override that
// records them captures nothing.
std::mutex g_namesLock;
std::vector<std::string> g_workspaceNames;

class EntryPointTest : public testing::Test {
 protected:
  void SetUp() override {
    {
      std::lock_guard<std::mutex> lock(g_namesLock);
      g_workspaceNames.clear();
    }
    // Installed before the first workspace is created, so that its name is recorded too. The inner
    // block releases the lock before the call goes on to the real engine.
    engine_.overrides.GAUSS_CreateWorkspace = [](const char *name) {
      {
        std::lock_guard<std::mutex> lock(g_namesLock);
        g_workspaceNames.push_back(name);
      }
      return vt::EngineFake::Current().real().GAUSS_CreateWorkspace(name);
    };
    ge_ErrorMode(0);
    ASSERT_EQ(Vantrel::WorkspaceCreate(), 0);
    ASSERT_EQ(ArgListCreate(1), 0);
  }
  // TearDown runs before the fixture's members are destroyed, so the blocks go back while engine_
  // still exists.
  void TearDown() override {
    for (void *block : blocks_) RecordFree(block);
  }
  // The blocks a get hung into a record go back at the end of the test.
  template <typename T>
  T *Keep(T *block) {
    blocks_.push_back(block);
    return block;
  }
  static void Run(const std::string &code) {
    // ExecCode takes a writable char *, so it gets a copy of the code.
    std::string text = code;
    ASSERT_EQ(ExecCode(text.data()), 0) << TakeErrorText();
  }
  // Only for arguments that are read: writing to a string literal is undefined behaviour.
  static char *Name(const char *name) { return const_cast<char *>(name); }

  vt::EngineFake engine_;
  std::vector<void *> blocks_;
};

TEST_F(EntryPointTest, MatGetCopiesTheTemplateAndHangsInTheValues) {
  Run("x = { 1 2 3, 4 5 6 };");
  Mat2DStruct r;
  // The filler makes a field that the get forgot to set stand out; a zeroed record could hide it.
  memset(&r, 0x5A, sizeof r);
  ASSERT_EQ(Vantrel::MatGet(&r, Name("x")), 0);
  Keep(r.data);
  EXPECT_STREQ(r.name, "NullMatrix");
  EXPECT_EQ(r.rows, 2);
  EXPECT_EQ(r.cols, 3);
  EXPECT_EQ(std::vector<double>(r.data, r.data + 6), (std::vector<double>{1, 2, 3, 4, 5, 6}));

  double value = 0;
  // Rows and columns count from 1 and the values lie row by row: row 2, column 3 is offset (2 - 1)
  // * 3 + (3 - 1) = 5, the sixth value.
  EXPECT_EQ(MatVal(&value, r, 2, 3), 0);
  EXPECT_EQ(value, 6);
  // Row and column are each checked on their own. Row 1, column 4 would be offset 3, which lies
  // inside the block but belongs to row 2.
  for (auto [row, col] : {std::pair{3, 1}, {1, 4}, {0, 1}, {1, 0}}) {
    value = -1;
    EXPECT_EQ(MatVal(&value, r, row, col), 1) << row << "," << col;
    EXPECT_EQ(value, -1) << "nothing written";
    EXPECT_EQ(TakeErrorText(), OwnError("MatVal", "Index out of range"));
  }

  // The record still holds the block of the first get, which Keep already has, so the failed get
  // leaves nothing more to release.
  Mat2DStruct before = r;
  EXPECT_EQ(Vantrel::MatGet(&r, Name("absent")), 1);
  EXPECT_EQ(memcmp(&before, &r, sizeof r), 0) << "a failed query leaves the record alone";
  EXPECT_NE(TakeErrorText(), "");
}

// A batch thread may replace the global between the query that sizes the
// block and the fill: the fill takes the block's size and refuses.
TEST_F(EntryPointTest, MatGetNeverWritesPastTheBlockItSized) {
  Run("x = { 1 2 };");
  // Lets the real query answer 1 x 2, then swaps in a 10 x 100 matrix before the bridge sees that
  // answer. The fill thus meets 1000 values with room for 2.
  engine_.overrides.GAUSS_GetMatrixInfo = [](GAUSS_Workspace *ws, GAUSS_MatrixInfo_t *info,
                                             const char *name) {
    int result = vt::EngineFake::Current().real().GAUSS_GetMatrixInfo(ws, info, name);
    std::vector<double> larger(1000, 7.0);
    vt::EngineFake::Current().real().GAUSS_MoveMatrixToGlobal(
        ws, GAUSS_Matrix(10, 100, larger.data()), name);
    return result;
  };
  Mat2DStruct r{};
  EXPECT_EQ(Vantrel::MatGet(&r, Name("x")), 1);
  // The record is filled in although the get failed, so its block has to be released as well.
  Keep(r.data);
  // One row and two columns give 1 * 10 + 2 = 12; the new shape would give 200.
  EXPECT_EQ(r.rows * 10 + r.cols, 12) << "the block the query sized";
  EXPECT_NE(TakeErrorText().find("Buffer too small"), std::string::npos);
}

TEST_F(EntryPointTest, MatGetByIndexTakesTheResultArgument) {
  Run("proc (2) = pair(a); retp(a, a * 2); endp;");
  ASSERT_EQ(Vantrel::ValPut(1.5, 0), 0);
  ASSERT_EQ(Vantrel::ExecProc(Name("pair"), 1, 1), 0) << TakeErrorText();
  Mat2DStruct r{};
  // A plain 0 selects the overload that takes an index, and index 0 means the next result. Both
  // kinds of get move the same cursor: MatGet takes 1.5 and ValGet then finds 3.0.
  ASSERT_EQ(Vantrel::MatGet(&r, 0), 0);
  Keep(r.data);
  EXPECT_EQ(r.data[0], 1.5);
  double second = 0;
  EXPECT_EQ(Vantrel::ValGet(&second, 0), 0);
  EXPECT_EQ(second, 3.0);
}

TEST_F(EntryPointTest, ValGetTakesOnlyScalars) {
  ASSERT_EQ(Vantrel::ValPut(2.5, Name("s")), 0);
  double value = 0;
  EXPECT_EQ(Vantrel::ValGet(&value, Name("s")), 0);
  EXPECT_EQ(value, 2.5);
  Run("m = { 1 2 };");
  // A value that no get here returns, so that a write by the refused call would show.
  value = -7;
  EXPECT_EQ(Vantrel::ValGet(&value, Name("m")), 1);
  EXPECT_EQ(value, -7);
  EXPECT_EQ(TakeErrorText(), OwnError("ValGet", "Data element is not a scalar."));
}

TEST_F(EntryPointTest, ValGetByIndexTakesOnlyScalarResults) {
  Run("column = ones(2, 1);");
  double untouched = -7;
  EXPECT_EQ(Vantrel::ValGet(&untouched, Name("column")), 1) << "by name, more than one row";
  EXPECT_EQ(untouched, -7);
  EXPECT_EQ(TakeErrorText(), OwnError("ValGet", "Data element is not a scalar."));
  Run("proc (3) = shapes(a); retp(a, ones(1, 2), ones(2, 1)); endp;");
  ASSERT_EQ(Vantrel::ValPut(4.0, 0), 0);
  ASSERT_EQ(Vantrel::ExecProc(Name("shapes"), 1, 1), 0) << TakeErrorText();
  // Explicit indexes count from 1. Result 2 is 1 x 2 and result 3 is 2 x 1, so a check of only the
  // rows or only the columns would let one of them through.
  const struct {
    int index;
    int status;
  } cases[] = {{1, 0}, {2, 1}, {3, 1}};
  for (const auto &c : cases) {
    double value = -7;
    EXPECT_EQ(Vantrel::ValGet(&value, c.index), c.status) << c.index;
    if (c.status == 0) {
      EXPECT_EQ(value, 4.0);
    } else {
      EXPECT_EQ(value, -7) << c.index << ": nothing written";
      EXPECT_EQ(TakeErrorText(), OwnError("ValGet", "Data element is not a scalar.")) << c.index;
    }
  }
}

TEST_F(EntryPointTest, StringsAndStringArraysComeBackInNewBlocks) {
  ASSERT_EQ(Vantrel::StrPut(Name("abc"), Name("t")), 0) << "the text comes first";
  StringStruct s;
  memset(&s, 0x5A, sizeof s);
  ASSERT_EQ(Vantrel::StrGet(&s, Name("t")), 0);
  Keep(s.text);
  EXPECT_STREQ(s.name, "NullString");
  EXPECT_EQ(s.length, 4) << "the terminator counted";
  EXPECT_STREQ(s.text, "abc");

  char *texts[] = {Name("w"), Name("xy"), Name(""), Name("z")};
  StrStruct in{};
  in.rows = 2;
  in.cols = 2;
  in.texts = texts;
  ASSERT_EQ(Vantrel::StrArrayPut(in, Name("sa")), 0);
  StrStruct r;
  memset(&r, 0x5A, sizeof r);
  ASSERT_EQ(Vantrel::StrArrayGet(&r, Name("sa")), 0);
  // The pointer table and the characters are two separate blocks, and each must be released. The
  // single texts point into the second one and are never freed on their own.
  Keep(r.texts);
  Keep(r.block);
  EXPECT_STREQ(r.name, "NullStrArray");
  EXPECT_EQ(r.rows, 2);
  EXPECT_EQ(r.cols, 2);
  for (int i = 0; i < 4; ++i) {
    EXPECT_STREQ(r.texts[i], texts[i]);
    // With their terminators the four texts take 2 + 3 + 1 + 2 = 8 bytes, so they fit within the
    // bound of 12.
    EXPECT_TRUE(r.texts[i] >= r.block && r.texts[i] < r.block + 4 + 8) << "inside the block";
  }
  StringStruct element;
  strcpy(element.name, "mine");
  ASSERT_EQ(StrArrayString(&element, r, 1, 2), 0);
  Keep(element.text);
  EXPECT_STREQ(element.text, "xy");
  // Here the terminator is not counted, unlike the length StrGet gives, which was 4 for the three
  // characters of "abc".
  EXPECT_EQ(element.length, 2);
  EXPECT_STREQ(element.name, "mine") << "the name is not touched";
  // The array has two rows, so row 3 is one past the end.
  EXPECT_EQ(StrArrayString(&element, r, 3, 1), 1);
  EXPECT_EQ(TakeErrorText(), OwnError("StrArrayString", "Index out of range"));

  StrStruct failed;
  memset(&failed, 0x5A, sizeof failed);
  EXPECT_EQ(Vantrel::StrArrayGet(&failed, Name("absent")), 1);
  EXPECT_STREQ(failed.name, "NullStrArray") << "the template, with no rows and no columns";
  EXPECT_EQ(failed.rows, 0);
  EXPECT_EQ(failed.cols, 0);
}

TEST_F(EntryPointTest, TextGetsHandOverTheErrorTheOutputAndThePath) {
  // There is no workspace 9; the refusal supplies the error text that the next calls measure and
  // fetch.
  EXPECT_EQ(WorkspaceSet(9), 1);
  int size = 0;
  ErrorSize(&size);
  StringStruct r{};
  ASSERT_EQ(ErrorGet(&r), 0);
  // Each text is kept before the next get puts another pointer into r, or its block would be lost.
  Keep(r.text);
  EXPECT_EQ(r.length, size);
  EXPECT_EQ(strlen(r.text), static_cast<size_t>(size));
  // Searching backwards from position 0 can match only at the start, so this is a test for the
  // prefix.
  EXPECT_EQ(std::string(r.text).rfind("Error:  called by ge_CheckWorkspaceID.", 0), 0u);
  EXPECT_EQ(TakeErrorText(), "") << "emptied";

  Run("print \"a\"; print \"b\";");
  ASSERT_EQ(OutputGet(&r), 0);
  Keep(r.text);
  EXPECT_EQ(r.length, 6);
  EXPECT_STREQ(r.text, "a\r\nb\r\n");

  ASSERT_EQ(PathGet(&r), 0);
  Keep(r.text);
  // The two lengths above are the number of characters; this one is expected to be 1024 whatever
  // the path.
  EXPECT_EQ(r.length, 1024);
}

TEST_F(EntryPointTest, WorkspacesAreNamedAfterTheirNumber) {
  ASSERT_EQ(Vantrel::WorkspaceCreate(7), 0);
  std::lock_guard<std::mutex> lock(g_namesLock);
  // The first name comes from SetUp, where WorkspaceCreate without a number made workspace 1.
  EXPECT_EQ(g_workspaceNames, (std::vector<std::string>{"Workspace#1", "Workspace#7"}));
}

TEST_F(EntryPointTest, KeysAreTheirFirstByteAsASignedCharacter) {
  // The byte E9 is 233, which as a signed character is 233 - 256 = -23. Of a longer text only the
  // first byte counts.
  const struct {
    const char *key;
    int code;
  } cases[] = {{"A", 65}, {"\xE9", -23}, {"zebra", 'z'}};
  for (const auto &c : cases) {
    ASSERT_EQ(Vantrel::KeyPut(Name(c.key)), 0);
    // The key is taken in every round, because a key still pending would be replaced by the next
    // one.
    EXPECT_EQ(ge_HookInputChar(), c.code) << c.key;
  }
  ASSERT_EQ(Vantrel::KeyPut(Name("A"), 3), 0);
  EXPECT_EQ(ge_HookInputChar(), 65);
}

TEST_F(EntryPointTest, ThreadSafeLooksAtTheLowEightBits) {
  // 256 and 0x1100 are not zero but their low byte is, so they pass as 0. The low byte of -1 is
  // 255, which passes as 1.
  const struct {
    int flag;
    int passed;
  } cases[] = {{256, 0}, {-1, 1}, {1, 1}, {0x1100, 0}, {0x1101, 1}, {0, 0}};
  for (const auto &c : cases) {
    ASSERT_EQ(ThreadSafe(c.flag), 0);
    EXPECT_EQ(vt::state::ThreadSafeFlag(), c.passed) << c.flag;
  }
}

// The flag's atom cannot be added or deleted: the record face reports what
// the flag functions only answer with 0, and the flag keeps its state.
TEST_F(EntryPointTest, SignalEntryPointsReportAFlagTheDesktopRefuses) {
  // Setting a flag that is already on first deletes the earlier atom, so the second case fails at
  // a delete and not at an add.
  const struct {
    const char *name;
    int flagBefore;
    vt::PlatformCall failing;
    decltype(&SignalSet) call;
    const char *caller;
    const char *report;
  } cases[] = {
      {"set", 0, vt::PlatformCall::kAddGlobalAtom, SignalSet, "SignalSet",
       "Vantrel_GE signal could not be set"},
      {"set again", 1, vt::PlatformCall::kDeleteGlobalAtom, SignalSet, "SignalSet",
       "Vantrel_GE signal could not be set"},
      {"clear", 1, vt::PlatformCall::kDeleteGlobalAtom, SignalClear, "SignalClear",
       "Vantrel_GE signal could not be cleared"},
  };
  for (const auto &c : cases) {
    vt::FailingDesktop desktop;
    ASSERT_EQ(c.flagBefore == 1 ? SignalSet() : SignalClear(), 0) << c.name;
    // Armed only now, because bringing the flag to its starting state adds and deletes atoms too.
    desktop.FailAt(c.failing, 1, false);
    EXPECT_EQ(c.call(), 1) << c.name;
    EXPECT_EQ(TakeErrorText(), OwnError(c.caller, c.report)) << c.name;
    int on = -1;
    ASSERT_EQ(SignalGet(&on), 0);
    EXPECT_EQ(on, c.flagBefore) << c.name << ": the flag as it was";
  }
}

TEST_F(EntryPointTest, SignalEntryPointsSetReadAndClearTheFlag) {
  int on = -1;
  // The flag outlives processes, so it may still be on from an earlier one.
  ASSERT_EQ(SignalClear(), 0);
  ASSERT_EQ(SignalGet(&on), 0);
  EXPECT_EQ(on, 0);
  ASSERT_EQ(SignalSet(), 0);
  ASSERT_EQ(SignalGet(&on), 0);
  EXPECT_EQ(on, 1);
  ASSERT_EQ(SignalClear(), 0);
  ASSERT_EQ(SignalGet(&on), 0);
  EXPECT_EQ(on, 0);
}

}  // namespace

namespace {

// Null records and null out-parameters are refused as "Invalid argument"
// under the entry point's name, instead of being written through.
TEST_F(EntryPointTest, NullRecordsAreRefusedNotWrittenThrough) {
  Run("x = { 1 2 }; s = \"text\"; sa = \"a\" $| \"b\";");
  double one = 1;
  char *texts[1] = {nullptr};
  StrStruct noTexts{};
  // One row and one column keep the index 1, 1 in range, so that the missing pointer and not the
  // index causes the refusal. nullText goes one step further: it has a table, but the entry in it
  // is null.
  noTexts.rows = noTexts.cols = 1;
  StrStruct nullText = noTexts;
  nullText.texts = texts;
  Mat2DStruct noData{};
  noData.rows = noData.cols = 1;
  Mat2DStruct data = noData;
  data.data = &one;
  StringStruct out{};
  // One signature for all cases lets lambdas without captures be stored as plain function
  // pointers; each uses just the records it needs.
  struct Case {
    const char *caller;
    int (*call)(Mat2DStruct, Mat2DStruct, StrStruct, StrStruct, StringStruct *);
  };
  const Case cases[] = {
      {"MatVal", [](Mat2DStruct, Mat2DStruct d, StrStruct, StrStruct,
                    StringStruct *) { return MatVal(nullptr, d, 1, 1); }},
      {"MatVal",
       [](Mat2DStruct n, Mat2DStruct, StrStruct, StrStruct, StringStruct *) {
         double value;
         return MatVal(&value, n, 1, 1);
       }},
      {"StrArrayString", [](Mat2DStruct, Mat2DStruct, StrStruct t, StrStruct,
                            StringStruct *o) { return StrArrayString(o, t, 1, 1); }},
      {"StrArrayString", [](Mat2DStruct, Mat2DStruct, StrStruct, StrStruct n,
                            StringStruct *o) { return StrArrayString(o, n, 1, 1); }},
      {"ErrorGet", [](Mat2DStruct, Mat2DStruct, StrStruct, StrStruct,
                      StringStruct *) { return ErrorGet(nullptr); }},
      {"OutputGet", [](Mat2DStruct, Mat2DStruct, StrStruct, StrStruct,
                       StringStruct *) { return OutputGet(nullptr); }},
      {"PathGet", [](Mat2DStruct, Mat2DStruct, StrStruct, StrStruct,
                     StringStruct *) { return PathGet(nullptr); }},
      {"SignalGet", [](Mat2DStruct, Mat2DStruct, StrStruct, StrStruct,
                       StringStruct *) { return SignalGet(nullptr); }},
      {"MatGet", [](Mat2DStruct, Mat2DStruct, StrStruct, StrStruct,
                    StringStruct *) { return Vantrel::MatGet(nullptr, Name("x")); }},
      {"StrGet", [](Mat2DStruct, Mat2DStruct, StrStruct, StrStruct,
                    StringStruct *) { return Vantrel::StrGet(nullptr, Name("s")); }},
      {"StrArrayGet", [](Mat2DStruct, Mat2DStruct, StrStruct, StrStruct,
                         StringStruct *) { return Vantrel::StrArrayGet(nullptr, Name("sa")); }},
  };
  for (const Case &each : cases) {
    EXPECT_EQ(each.call(noData, data, noTexts, nullText, &out), 1) << each.caller;
    EXPECT_EQ(TakeErrorText(), OwnError(each.caller, "Invalid argument")) << each.caller;
  }
  // Index forms of the gets, and a key that is no text: no character.
  ASSERT_EQ(Vantrel::ValPut(2.0, 0), 0);
  EXPECT_EQ(Vantrel::MatGet(nullptr, 1), 1);
  EXPECT_EQ(Vantrel::StrGet(nullptr, 1), 1);
  EXPECT_EQ(Vantrel::StrArrayGet(nullptr, 1), 1);
  // A null key is the exception: it is accepted with status 0 instead of being refused.
  EXPECT_EQ(Vantrel::KeyPut(nullptr), 0);
}

}  // namespace
