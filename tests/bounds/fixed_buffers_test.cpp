// Every fixed-size buffer of the bridge at its limit and one past it: the
// text (or the room) that just fits is taken whole, the next is refused as
// the operation documents, and nothing is cut or written past its end.
// One table: the rows differ only in data.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "platform.h"
#include "support/bridge_test.h"
#include "support/environment.h"
#include "support/platform_recorder.h"
#include "vantrel_ge.h"

#if defined(_WIN32)
#include <process.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif

namespace {

constexpr char kSep = ge::platform::kPathSeparator;

// Records what the helpers hand to the desktop instead of doing it, and
// keeps a clipboard in memory.
class Desktop : public vt::PlatformRecorder {
 public:
  std::intptr_t FindTopLevelWindow(const char *title) override {
    handed.push_back(title);
    return 0;
  }
  bool PlaySoundFile(const char *path) override {
    handed.push_back(path);
    return true;
  }
  int ShowTextFile(const char *, const char *file) override {
    handed.push_back(file);
    return 0;
  }
  bool GetClipboardText(const char *, std::string *text) override {
    *text = "1 2";
    return true;
  }

  std::vector<std::string> handed;  // titles, sound files, viewed files
};

// A folder of exactly `length` characters, created with its parents, in
// this process's own folder under the test's temporary folder.
std::string FolderOfLength(const std::string &base, size_t length) {
  std::string folder = base;
  while (folder.size() < length) {
    const size_t part = std::min<size_t>(100, length - folder.size() - 1);
    folder += kSep + std::string(part == 0 ? 1 : part, 'd');
  }
  folder.resize(length);
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  return folder;
}

struct Outcome {
  bool taken;         // the text or room was used whole
  std::string error;  // the error text afterwards
};

struct Context {
  Desktop &desktop;
  std::string base;  // a folder of the test's own
};

struct FixedBuffer {
  const char *name;
  size_t limit;         // the length (or room) that just fits
  size_t past;          // one past it
  const char *refusal;  // in the error text when refused; "" when silent
  std::function<Outcome(Context &, size_t)> run;
};

std::string Text(size_t length, char c) { return std::string(length, c); }

const FixedBuffer kFixedBuffers[] = {
    {"VersionRoom", 5, 4, "Insufficient space for version info",
     [](Context &, size_t size) {
       std::vector<char> buffer(size + 1, '?');  // the terminator's byte and no more
       const int status = ge_Version(buffer.data(), static_cast<int>(size));
       return Outcome{status == 0 && std::string(buffer.data()) == "5.1.5", vt::TakeErrorText()};
     }},
    {"EngineHomePath", 1023, 1024, "ge_PathSet: Path too long",
     [](Context &, size_t length) {
       const std::string path = Text(length, 'p');
       const int status = ge_PathSet(path.c_str());
       std::string error = vt::TakeErrorText();
       std::vector<char> home(1024, '\0');
       ge_PathGet(home.data());
       return Outcome{status == 0 && path == home.data(), error};
     }},
    {"WindowTitle", 255, 256, "",
     [](Context &context, size_t length) {
       const std::string title = Text(length, 't');
       double result = 1.0, command = 1.0;
       EXPECT_EQ(show_window(&result, title.c_str(), &command), 0);
       const bool taken = context.desktop.handed == std::vector<std::string>{title};
       return Outcome{taken, vt::TakeErrorText()};
     }},
    {"SoundFileName", 255, 256, "",
     [](Context &context, size_t length) {
       const std::string file = Text(length, 's');
       double result = 1.0;
       EXPECT_EQ(play_sound(&result, file.c_str()), 0);
       const bool taken = context.desktop.handed == std::vector<std::string>{file};
       return Outcome{taken, vt::TakeErrorText()};
     }},
    {"GlobalName", 255, 256, "Target name longer than 255 characters",
     [](Context &, size_t length) {
       const std::string name = Text(length, 'g');
       const int status = ge_Paste(name.c_str());
       std::string error = vt::TakeErrorText();
       int type = 0;
       ge_GlobalExist(name.c_str(), &type);
       return Outcome{status == 0 && type == 6, error};
     }},
    {"BatchResultName", 79, 80, "Result name too long",
     [](Context &, size_t length) {
       std::string name = Text(length, 'b');
       const int status = ge_ThreadSet(1, name.data(), 1);
       std::string error = vt::TakeErrorText();
       char none[] = "";
       if (status == 0) {
         EXPECT_EQ(ge_ThreadSet(2, none, 0), 0);
       }
       return Outcome{status == 0, error};
     }},
    {"DisplayFilePath", 255, 256, "The path of the display file is longer than 255 characters",
     [](Context &context, size_t length) {
       const std::string folder = FolderOfLength(context.base, length - 12);  // and "/vantrel.txt"
       vt::SetEnvironment("TEMP", folder.c_str());
       const int status = ge_BufferShow("shown");
       const std::string file = folder + kSep + "vantrel.txt";
       const bool taken = status == 0 && context.desktop.handed == std::vector<std::string>{file};
       return Outcome{taken, vt::TakeErrorText()};
     }},
    {"EngineOutputFileName", 259, 260,
     "The engine's output file name is longer than 259 characters",
     [](Context &context, size_t length) {
       const std::string folder = FolderOfLength(context.base, length - 10);  // and "\geout.txt"
       vt::SetEnvironment("TMP", folder.c_str());
       vt::SetEnvironment("TMPDIR", folder.c_str());
       ge_Output("initialize");
       std::string error = vt::TakeErrorText();
       ge_Output("show");
       const std::string file = folder + kSep + "geout.txt";
       const bool taken = context.desktop.handed == std::vector<std::string>{file};
       ge_ClearWorkspace(1);  // closes the engine's output file
       return Outcome{taken, error};
     }},
};

class FixedBufferTest : public testing::TestWithParam<FixedBuffer> {
 protected:
  void SetUp() override {
    ge_ErrorMode(0);
    base_ = testing::TempDir() + "vantrel_bounds_" + std::to_string(getpid());
    std::filesystem::remove_all(base_);
    ASSERT_TRUE(std::filesystem::create_directory(base_));
    // The engine's output file, which a workspace's first paste sets up,
    // goes to the test's own folder too.
    vt::SetEnvironment("TMP", base_.c_str());
    vt::SetEnvironment("TMPDIR", base_.c_str());
    ASSERT_EQ(ge_CreateWorkspace(1, "Workspace#1"), 0);
  }
  void TearDown() override {
    ge_ClearWorkspace(1);
    std::error_code ignored;
    std::filesystem::remove_all(base_, ignored);
  }

  Outcome Run(size_t length) {
    Context context{desktop_, base_};
    return GetParam().run(context, length);
  }

  Desktop desktop_;
  std::string base_;
};

TEST_P(FixedBufferTest, TakesItsLimitWhole) {
  const Outcome outcome = Run(GetParam().limit);
  EXPECT_TRUE(outcome.taken);
  EXPECT_EQ(outcome.error, "");
}

TEST_P(FixedBufferTest, RefusesOnePastItsLimit) {
  const Outcome outcome = Run(GetParam().past);
  EXPECT_FALSE(outcome.taken);
  if (*GetParam().refusal == '\0') {
    EXPECT_EQ(outcome.error, "") << "refused without a report";
  } else {
    EXPECT_NE(outcome.error.find(GetParam().refusal), std::string::npos) << outcome.error;
  }
}

INSTANTIATE_TEST_SUITE_P(Bounds, FixedBufferTest, testing::ValuesIn(kFixedBuffers),
                         [](const testing::TestParamInfo<FixedBuffer> &info) {
                           return std::string(info.param.name);
                         });

}  // namespace
