// The forwarding record entry points, each checked by the effect its
// operation has. Built twice: against the bridge's code, and against the
// shipped library, where every call goes through the library's exports.
#include <gtest/gtest.h>

#include <string>

#include "support/bridge_test.h"
#include "support/private_temp.h"
#include "vantrel_ge.h"

namespace {

using vt::TakeErrorText;

// One suite name for each build.
#if defined(THROUGH_EXPORTS)
#define FORWARDING_SUITE ForwardingThroughExports
#else
#define FORWARDING_SUITE Forwarding
#endif

class FORWARDING_SUITE : public testing::Test {
 protected:
  void SetUp() override {
    ErrorMode(0);
    ASSERT_EQ(Vantrel::WorkspaceCreate(), 0);
    ASSERT_EQ(ArgListCreate(1), 0);
  }
  static void Run(const std::string &code) {
    std::string text = code;
    ASSERT_EQ(ExecCode(text.data()), 0) << TakeErrorText();
  }
  static char *Name(const char *name) { return const_cast<char *>(name); }

  vt::PrivateTemp temp_;  // the paste sets up the engine's output file
};

// Each forwarding entry point, by the effect its operation has.
TEST_F(FORWARDING_SUITE, EachReachesItsOperation) {
  Run("g = 4; proc (1) = twice(a); retp(a * 2); endp;");
  int type = -1;
  EXPECT_EQ(SymType(Name("g"), &type), 0);
  EXPECT_EQ(type, 6);
  int rows, cols, size, attr;
  EXPECT_EQ(SymInfo(Name("g"), &type, &rows, &cols, &size, &attr), 0);
  EXPECT_EQ(rows * cols, 1);

  // SymCopy to an argument, then the procedure, then ArgCopy back: g doubled.
  EXPECT_EQ(Vantrel::SymCopy(1, 0, 1, Name("g")), 0);
  EXPECT_EQ(Vantrel::ExecProc(Name("twice")), 0) << TakeErrorText();
  EXPECT_EQ(ArgType(1, 1, &type), 0);
  EXPECT_EQ(type, 6);
  EXPECT_EQ(Vantrel::ArgCopy(1, Name("h"), 1, 1), 0);
  double value = 0;
  EXPECT_EQ(Vantrel::ValGet(&value, Name("h")), 0);
  EXPECT_EQ(value, 8);

  // Between workspaces: a copy into 2, moved back into 1 as m.
  ASSERT_EQ(Vantrel::WorkspaceCreate(2), 0);
  ASSERT_EQ(WorkspaceSet(1), 0);
  EXPECT_EQ(Vantrel::SymCopy(2, Name("k"), 1, Name("g")), 0) << TakeErrorText();
  EXPECT_EQ(Vantrel::SymMove(1, Name("m"), 2, Name("k")), 0) << TakeErrorText();
  EXPECT_EQ(ge_GlobalExist("m", &type), 0);
  EXPECT_EQ(type, 6);
  EXPECT_EQ(SymClear(Name("m")), 0);
  EXPECT_EQ(SymInfo(Name("m"), &type, &rows, &cols, &size, &attr), 0);
  EXPECT_EQ(rows, 0) << "emptied";

  double values[] = {1, 2, 3, 4};
  Mat2DStruct m{};
  m.rows = 2;
  m.cols = 2;
  m.data = values;
  EXPECT_EQ(Vantrel::MatPut(m, Name("q")), 0);
  EXPECT_EQ(SymInfo(Name("q"), &type, &rows, &cols, &size, &attr), 0);
  EXPECT_EQ(rows * 10 + cols, 22);

  // Through the clipboard and back: q becomes "copied" as text.
  EXPECT_EQ(Vantrel::StrPut(Name("copied"), Name("c")), 0);
  EXPECT_EQ(ClipboardCopy(Name("c")), 0) << TakeErrorText();
  EXPECT_EQ(ClipboardPaste(Name("pasted")), 0) << TakeErrorText();
  StringStruct pasted{};
  EXPECT_EQ(Vantrel::StrGet(&pasted, Name("pasted")), 0);
  EXPECT_STREQ(pasted.text, "copied");
  RecordFree(pasted.text);

  EXPECT_EQ(OutputSet(Name("seen\n")), 0);
  EXPECT_EQ(OutputSize(&size), 0);
  EXPECT_EQ(size, 6);
  EXPECT_EQ(OutputClear(), 0);
  EXPECT_EQ(OutputSize(&size), 0);
  EXPECT_EQ(size, 0);

  EXPECT_EQ(ErrorMode(0), 0);
  EXPECT_EQ(WorkspaceSet(64), 1);
  EXPECT_EQ(ErrorClear(), 0);
  EXPECT_EQ(ErrorSize(&size), 0);
  EXPECT_EQ(size, 0);

  char version[8] = {};
  EXPECT_EQ(VantrelVsn(version, 5), 0);
  EXPECT_STREQ(version, "5.1.5");
  double missing = 0;
  EXPECT_EQ(MissVal(&missing), 0);
  int isMissing = 0;
  EXPECT_EQ(MissType(missing, &isMissing), 0);
  EXPECT_EQ(isMissing, 1);
  int count = 0;
  EXPECT_EQ(ProcessorInfo(&count), 0);
  EXPECT_GE(count, 1);

  EXPECT_EQ(ArgListCreate(5), 0);
  EXPECT_EQ(ArgListSet(1), 0);
  EXPECT_EQ(ArgListClear(5), 0);
  EXPECT_EQ(ArgListSet(5), 1) << "cleared";
  TakeErrorText();

  EXPECT_EQ(Vantrel::ThreadBegin(), 0);
  EXPECT_EQ(Vantrel::ExecProc(Name("twice"), 1, 1), 0);
  EXPECT_EQ(ThreadEnd(), 0) << TakeErrorText();
  int exists = -1, detached, finished;
  EXPECT_EQ(ThreadInfo(1, &exists, &detached, &finished), 0);
  EXPECT_EQ(ThreadCloseall(), 0);

  EXPECT_EQ(Vantrel::WorkspaceClear(), 0);
  EXPECT_EQ(WorkspaceSet(1), 1) << "workspace 1 is gone";
  Vantrel::WorkspaceClear(2);
}

}  // namespace
