// Showing text in the viewer, the engine's output file, and the sound and
// window helpers.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "core_state.h"
#include "engine_seam.h"
#include "support/bridge_test.h"
#include "support/engine_fake.h"
#include "support/environment.h"
#include "support/platform_recorder.h"
#include "support/process_state.h"
#include "support/programs.h"
#include "vantrel_ge.h"

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace {

using vt::OwnError;
using vt::SetEnvironment;
using vt::TakeErrorText;

// Expected paths are joined with the separator the library itself uses, so the same comparisons
// hold on every platform.
constexpr char kSep = ge::platform::kPathSeparator;

// What the viewer was started with, read off the file at that moment.
struct ViewerStart {
  // The fields own copies of the text, because the caller's pointers need not outlive the call.
  std::string program;
  std::string file;
  std::string content;
};

// Reads in binary mode so that a CR LF pair stays two bytes on Windows too. A file that cannot be
// opened gives an empty string, so an empty result does not prove that the file exists.
std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Records viewer starts, sound files and window calls instead of doing them.
class DesktopRecorder : public vt::PlatformRecorder {
 public:
  int ShowTextFile(const char *program, const char *file) override {
    // The content is read now, not at the check, because a later display call replaces the same
    // file.
    starts.push_back({program, file, ReadFile(file)});
    return viewerExit;
  }
  bool PlaySoundFile(const char *path) override {
    sounds.push_back(path);
    return true;
  }
  std::intptr_t FindTopLevelWindow(const char *title) override {
    searched.push_back(title);
    // Any title other than "Calculator" gets 0, which show_window treats as not found.
    return std::string(title) == "Calculator" ? -2 : 0;  // a handle with the top bit set
  }
  bool ShowTopLevelWindow(std::intptr_t window, int command) override {
    shown.push_back({window, command});
    return true;
  }

  // Returned from each recorded start. Tests set it to a positive value for a viewer's exit code
  // and to -1 for a viewer that could not be started.
  int viewerExit = 0;
  std::vector<ViewerStart> starts;
  std::vector<std::string> sounds;
  // Filled before the title is compared, so it also counts searches that find nothing.
  std::vector<std::string> searched;
  std::vector<std::pair<std::intptr_t, int>> shown;
};

// Every statement the engine is asked to compile.
std::mutex g_statementsLock;
// A global outlives the fixture, so statements from earlier work stay in it until TakeStatements
// is called. A test that compares the list has to take it once just before the call it checks.
std::vector<std::string> g_statements;

// Runs the real engine behind a recording hook while the desktop calls are only recorded. TEMP,
// TMP and TMPDIR all point into one private folder, so both the display file and the engine's
// output file can be read back and deleted with it.
class DisplayTest : public testing::Test {
 protected:
  void SetUp() override {
    ge_ErrorMode(0);
    ASSERT_EQ(ge_CreateWorkspace(1, "Workspace#1"), 0);
    // A folder of this test's own; one left by an earlier process of the
    // same number goes first.
    temp_ = testing::TempDir() + "vantrel_display_" + std::to_string(Process());
    std::filesystem::remove_all(temp_);
    // create_directory returns false for a folder that already exists, so this also proves that
    // the removal worked.
    ASSERT_TRUE(std::filesystem::create_directory(temp_));
    SetEnvironment("TEMP", temp_.c_str());
    // The engine's own temporary folder, where its output file goes.
    SetEnvironment("TMP", temp_.c_str());
    SetEnvironment("TMPDIR", temp_.c_str());
    // The hook records the text and then passes the call on to the real engine, so the statements
    // still take effect and later checks can rely on their results.
    engine_.overrides.GAUSS_CompileString = [](GAUSS_Workspace *workspace, const char *text,
                                               int readOnly, int threadSafe) {
      {
        // The inner block ends the lock before the engine compiles, so the lock covers the list
        // alone.
        std::lock_guard<std::mutex> lock(g_statementsLock);
        g_statements.push_back(text);
      }
      return vt::EngineFake::Current().real().GAUSS_CompileString(workspace, text, readOnly,
                                                                  threadSafe);
    };
  }

  // The workspace goes first: it holds the engine's output file open.
  void TearDown() override {
    ge_ClearWorkspace(1);
    std::error_code ignored;
    // With an error code argument a failed removal does not throw out of the teardown.
    std::filesystem::remove_all(temp_, ignored);
  }

  static unsigned long Process() {
#if defined(_WIN32)
    return GetCurrentProcessId();
#else
    return static_cast<unsigned long>(getpid());
#endif
  }

  std::string DisplayFile() const { return temp_ + kSep + "vantrel.txt"; }

  // Hands over the recorded statements and leaves the list empty. The returned vector is built
  // before the lock is released, so no statement can slip in between.
  static std::vector<std::string> TakeStatements() {
    std::lock_guard<std::mutex> lock(g_statementsLock);
    return std::move(g_statements);
  }

  static std::string OutputText() {
    int size = 0;
    ge_OutputBufferSize(&size);
    return vt::TakeOutput();
  }

  std::string temp_;
  vt::EngineFake engine_;
  DesktopRecorder desktop_;
};

TEST_F(DisplayTest, DisplayWritesTheCapturedOutputInCrLfFormShowsItAndEmptiesIt) {
  // 7 differs from both 0 and the 1 that ge_Display returns for its own errors, so the result can
  // only come from the viewer.
  desktop_.viewerExit = 7;
  ge_OutputBufferSet("x\ny");
  EXPECT_EQ(ge_Display(), 7) << "the viewer's exit code";
  ASSERT_EQ(desktop_.starts.size(), 1u);
  EXPECT_EQ(desktop_.starts[0].program, "Notepad.exe");
  EXPECT_EQ(desktop_.starts[0].file, DisplayFile());
  EXPECT_EQ(desktop_.starts[0].content, "x\r\ny") << "4 bytes, no terminator";
  // ge_Display waits with one sleep, whereas ge_BufferShow yields once instead.
  EXPECT_EQ(desktop_.sleeps, 1);
  EXPECT_EQ(OutputText(), "");

  EXPECT_EQ(ge_Display(), 7) << "an empty buffer";
  EXPECT_EQ(desktop_.starts[1].content, "");

  // A viewer that fails to start comes after the file is written and the output is emptied. That
  // differs from a bad TEMP, where the call stops earlier and the output is kept.
  desktop_.viewerExit = -1;
  ge_OutputBufferSet("kept?");
  EXPECT_EQ(ge_Display(), -1) << "no viewer could be started: no report";
  EXPECT_EQ(TakeErrorText(), "");
  EXPECT_EQ(OutputText(), "") << "emptied all the same";
}

TEST_F(DisplayTest, BufferShowWritesTheTextUnchangedAndLeavesTheOutput) {
  // Captured output is put in place first, to show that ge_BufferShow neither displays it nor
  // empties it.
  ge_OutputBufferSet("mine");
  EXPECT_EQ(ge_BufferShow("x\ny"), 0);
  ASSERT_EQ(desktop_.starts.size(), 1u);
  EXPECT_EQ(desktop_.starts[0].program, "Notepad.exe");
  EXPECT_EQ(desktop_.starts[0].file, DisplayFile());
  // The line end stays a single LF: the CR LF conversion belongs to ge_Display alone.
  EXPECT_EQ(desktop_.starts[0].content, "x\ny");
  EXPECT_EQ(desktop_.yields, 1);
  EXPECT_EQ(OutputText(), "mine");

  ASSERT_EQ(ge_BufferShow("second, shorter"), 0);
  EXPECT_EQ(ReadFile(DisplayFile()), "second, shorter") << "each call replaces the file";
}

TEST_F(DisplayTest, ATempThatIsUnsetEmptyNoFolderOrTooLongIsReported) {
  // A path that exists but is no folder has to be treated like a missing one.
  const std::string file = temp_ + kSep + "plain-file";
  ASSERT_TRUE(desktop_.WriteTextFile(file.c_str(), "", 0));
  // TEMP plus the separator and "vantrel.txt" must fit 255 characters.
  std::string longest = temp_ + kSep;
  // The 12 is the separator plus the 11 characters of "vantrel.txt". The folder path becomes 243
  // characters long, and 243 + 12 = 255 just fits. The subtraction is unsigned, so the test
  // folder's own path with its separator must not exceed 243 characters.
  longest += std::string(255 - longest.size() - 12, 'd');
  const std::string tooLong = longest + "d";
  ASSERT_TRUE(std::filesystem::create_directory(longest));
  // Both long folders really exist, so length alone decides between them; otherwise the longer one
  // would be reported as missing.
  ASSERT_TRUE(std::filesystem::create_directory(tooLong));
  const std::string absent = temp_ + kSep + "absent";  // a folder since removed
  const std::string missing = "The environment variable TEMP could not be found";
  const std::string tooLongText = "The path of the display file is longer than 255 characters";
  // The null entry stands for an unset TEMP. The first four cases share one message, and only a
  // usable folder gets as far as the length check.
  const struct {
    const char *temp;
    std::string text;
  } cases[] = {{nullptr, missing},
               {"", missing},
               {file.c_str(), missing},
               {absent.c_str(), missing},
               {tooLong.c_str(), tooLongText}};
  for (const auto &c : cases) {
    SetEnvironment("TEMP", c.temp);
    ge_OutputBufferSet("still here");
    EXPECT_EQ(ge_Display(), 1);
    EXPECT_EQ(TakeErrorText(), OwnError("ge_Display", c.text));
    // The path is checked before the output is touched, so a failed call loses nothing and can be
    // repeated.
    EXPECT_EQ(OutputText(), "still here");
    EXPECT_EQ(ge_BufferShow("x"), 1);
    EXPECT_EQ(TakeErrorText(), OwnError("ge_BufferShow", c.text));
  }
  EXPECT_TRUE(desktop_.starts.empty());

  SetEnvironment("TEMP", longest.c_str());
  EXPECT_EQ(ge_BufferShow("fits"), 0);
  // The limit counts the whole path without its terminator: 255 is accepted, and the case above
  // with 256 is not.
  EXPECT_EQ(desktop_.starts.at(0).file.size(), 255u);
}

#if !defined(_WIN32)
// The display file sits in a folder that may be shared: a planted link is
// not followed and another user's file is not written.
TEST_F(DisplayTest, ALinkOrAnotherUsersFileIsNotWritten) {
  const std::string target = temp_ + "/target";
  ASSERT_TRUE(desktop_.WriteTextFile(target.c_str(), "precious", 8));
  // The link occupies the exact name the display file would get, so a plain open for writing would
  // go through it and overwrite the target.
  ASSERT_EQ(symlink(target.c_str(), DisplayFile().c_str()), 0);
  ge_OutputBufferSet("x");
  EXPECT_EQ(ge_Display(), 1);
  EXPECT_EQ(TakeErrorText(), OwnError("ge_Display", "Cannot create text file"));
  EXPECT_EQ(OutputText(), "x");
  EXPECT_EQ(ge_BufferShow("x"), 1);
  EXPECT_EQ(TakeErrorText(), OwnError("ge_BufferShow", "Cannot create text file"));
  EXPECT_EQ(ReadFile(target), "precious");
  // Removes only the link, so that a regular file can take the name below.
  ASSERT_EQ(unlink(DisplayFile().c_str()), 0);

  // The link checks above have already run by this point; only the ownership part is skipped.
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  ASSERT_TRUE(desktop_.WriteTextFile(DisplayFile().c_str(), "theirs", 6));
  // Root may write to any file whatever its permissions, so the refusal below can only come from a
  // check of the owner.
  ASSERT_EQ(chown(DisplayFile().c_str(), 4242, 4242), 0);
  EXPECT_EQ(ge_BufferShow("x"), 1);
  EXPECT_EQ(ReadFile(DisplayFile()), "theirs");
  EXPECT_TRUE(desktop_.starts.empty());
}
#endif

TEST_F(DisplayTest, OutputWordsRunTheirStatementsByTheWorkspacesState) {
  // After C++ escaping the statement still holds two backslashes, which the engine reads as one.
  // This assignment must be compiled first, because the next statement takes the file name from
  // the variable.
  const std::string tmpfile = "tmpfile = envget(\"tmp\") $+ \"\\\\geout.txt\"; ";
  const std::string init = "output file = ^tmpfile  reset;  output on;";
  // Until the workspace is initialized, a word first runs both setup statements, with its own text
  // added to the second: "reset" compiles tmpfile, then init + " output reset;". Afterwards it
  // compiles its own text alone, except "initialize", which repeats the setup. Words are matched
  // exactly, so "Show" and "off " count as unknown and add nothing.
  const struct {
    const char *word;
    bool initialized;
    std::vector<std::string> statements;
  } cases[] = {
      {"initialize", false, {tmpfile, init}},
      {"reset", false, {tmpfile, init + " output reset;"}},
      {"on", false, {tmpfile, init + " output on;"}},
      {"off", false, {tmpfile, init + " output off;"}},
      {"Show", false, {tmpfile, init}},
      {"initialize", true, {tmpfile, init}},
      {"reset", true, {" output reset;"}},
      {"on", true, {" output on;"}},
      {"off", true, {" output off;"}},
      {"Show", true, {""}},
      {"off ", true, {""}},
  };
  for (const auto &c : cases) {
    ASSERT_EQ(ge_CreateWorkspace(1, "Workspace#1"), 0);  // fresh: not initialized
    if (c.initialized) {
      ASSERT_EQ(ge_Output("initialize"), 0);
    }
    // Drops what creating and initializing the workspace compiled, leaving only the statements of
    // the word under test.
    TakeStatements();
    EXPECT_EQ(ge_Output(c.word), 0) << c.word << TakeErrorText();
    EXPECT_EQ(TakeStatements(), c.statements) << c.word << " initialized " << c.initialized;
    // Even an unknown word leaves the workspace marked as initialized.
    EXPECT_EQ(vt::state::OutputInitialized(1), 1);
  }
  EXPECT_TRUE(desktop_.starts.empty());
}

TEST_F(DisplayTest, ShowOpensTheEngineOutputFileInThisSystemsForm) {
  EXPECT_EQ(ge_Output("show"), 0);
  ASSERT_EQ(desktop_.starts.size(), 1u);
  EXPECT_EQ(desktop_.starts[0].program, "notepad.exe");
  EXPECT_EQ(desktop_.starts[0].file, "") << "nothing initialized yet";

  ASSERT_EQ(ge_Output("on"), 0);
  // ge_Exec takes a writable pointer, hence a string object and not a literal.
  std::string code = "print \"seen\";";
  ASSERT_EQ(ge_Exec(code.data(), 0, 0, 1), 0);
  // The print has to run between "on" and "off" to land in the engine's file.
  ASSERT_EQ(ge_Output("off"), 0);
  desktop_.viewerExit = 3;
  EXPECT_EQ(ge_Output("show"), 3);
  ASSERT_EQ(desktop_.starts.size(), 2u);
  // The engine's name was built with a backslash; the viewer gets it with this system's separator.
  EXPECT_EQ(desktop_.starts[1].file, temp_ + kSep + "geout.txt");
  EXPECT_NE(desktop_.starts[1].content.find("seen"), std::string::npos)
      << "the viewer gets the file the engine wrote";
}

TEST_F(DisplayTest, OutputNeedsAValidCurrentWorkspaceExceptToShow) {
  ASSERT_EQ(ge_ClearWorkspace(1), 0);
  // Clears the list so that the emptiness check below speaks for ge_Output alone.
  TakeStatements();
  EXPECT_EQ(ge_Output("on"), 1);
  // rfind with position 0 matches only at the start, which makes this a prefix test.
  EXPECT_EQ(TakeErrorText().rfind("Error:  called by ge_CheckWorkspaceID.", 0), 0u);
  EXPECT_TRUE(TakeStatements().empty());
  // "show" compiles nothing, so it goes straight to the viewer and returns its exit code, here 0.
  EXPECT_EQ(ge_Output("show"), 0);
}

TEST_F(DisplayTest, ATooLongOutputFileNameIsRefusedAndNeverOverflows) {
  // The engine's temporary folder decides the name: make it 260 characters.
  std::string longTmp = temp_ + kSep;
  // The folder path becomes 250 characters, and the 10 of "\geout.txt" bring the name to 260, one
  // more than the limit of 259.
  longTmp += std::string(260 - longTmp.size() - 10, 't');  // and "\\geout.txt"
  SetEnvironment("TMP", longTmp.c_str());
  SetEnvironment("TMPDIR", longTmp.c_str());
  EXPECT_EQ(ge_Output("initialize"), 1) << "the folder does not exist: the engine refuses";
  EXPECT_NE(TakeErrorText().find("The engine's output file name is longer than 259 characters"),
            std::string::npos);
  // The mark is set even though the setup failed, so it tells that setup was attempted, not that a
  // file name is known.
  EXPECT_EQ(vt::state::OutputInitialized(1), 1);
  EXPECT_EQ(ge_Output("show"), 0);
  EXPECT_EQ(desktop_.starts.at(0).file, "") << "the name was not taken";
}

TEST_F(DisplayTest, ShowWindowWritesTheHandleAndShowsWithATruncatedCommand) {
  // 99 is a value the function would not produce here, so the 0.0 below proves that the slot was
  // written.
  double result = 99;
  double command = 2.9;
  EXPECT_EQ(show_window(&result, "no such window", &command), 0);
  EXPECT_EQ(result, 0.0);
  EXPECT_TRUE(desktop_.shown.empty());

  EXPECT_EQ(show_window(&result, "Calculator", &command), 0);
  EXPECT_EQ(result, -2.0) << "the handle as a signed 32-bit number";
  ASSERT_EQ(desktop_.shown.size(), 1u);
  EXPECT_EQ(desktop_.shown[0], std::make_pair(std::intptr_t{-2}, 2));

  // Truncation goes toward zero: -2.9 becomes -2, where rounding down would give -3.
  command = -2.9;
  show_window(&result, "Calculator", &command);
  EXPECT_EQ(desktop_.shown.at(1).second, -2);

  result = 99;
  const std::string tooLong(256, 'C');
  EXPECT_EQ(show_window(&result, tooLong.c_str(), &command), 0);
  EXPECT_EQ(result, 0.0);
  // The three searches are "no such window" and "Calculator" twice. The title of 256 characters is
  // dropped before the search, yet the result is still set to 0.
  EXPECT_EQ(desktop_.searched.size(), 3u) << "a title over 255 characters is not searched";
  EXPECT_EQ(TakeErrorText(), "") << "never reports";
}

TEST_F(DisplayTest, PlaySoundPlaysNamesThatFitAndNeverWritesTheResult) {
  double result = 42;
  const std::string longest(255, 's');
  EXPECT_EQ(play_sound(&result, "chime.wav"), 0);
  EXPECT_EQ(play_sound(&result, longest.c_str()), 0);
  // With 256 characters the name is one too long: it is dropped silently and the call still
  // returns 0.
  EXPECT_EQ(play_sound(&result, (longest + "s").c_str()), 0);
  EXPECT_EQ(desktop_.sounds, (std::vector<std::string>{"chime.wav", longest}));
  EXPECT_EQ(result, 42);
  EXPECT_EQ(TakeErrorText(), "");
}

// The real viewer start: a stand-in viewer found where the system looks
// first, given the display file as its one argument and waited for.
class ViewerTest : public testing::Test {
 protected:
  void SetUp() override {
    ge_ErrorMode(0);
    std::string base = testing::TempDir() + "vantrel_viewer";
    log_ = base + "_log.txt";
    temp_ = testing::TempDir();
    // The display path is built as folder plus separator, so a separator left here would appear
    // twice in the logged argument.
    temp_.pop_back();  // TempDir() ends with a separator
    SetEnvironment("TEMP", temp_.c_str());
    // The viewer is a separate process, so it learns its log file and its exit code through the
    // inherited environment.
    SetEnvironment("VANTREL_VIEWER_LOG", log_.c_str());
    SetEnvironment("VANTREL_VIEWER_EXIT", "5");
#if !defined(_WIN32)
    // Both names the viewer is started under, first on the search path.
    std::string folder = base + "_path_" + std::to_string(getpid());
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    std::string standin = vt::ProgramBeside(VIEWER_STANDIN);
    // ge_BufferShow starts "Notepad.exe" and the engine output path starts "notepad.exe", which
    // are two different files where names are case-sensitive.
    for (const char *name : {"Notepad.exe", "notepad.exe"}) {
      ASSERT_EQ(symlink(standin.c_str(), (folder + "/" + name).c_str()), 0);
    }
    const char *path = getenv("PATH");
    // The old search path is kept behind the new folder so that other programs can still be found.
    SetEnvironment("PATH", (folder + ":" + (path != nullptr ? path : "")).c_str());
#endif
  }
  std::string log_;
  std::string temp_;
};

TEST_F(ViewerTest, TheViewerGetsTheDisplayFileAndItsExitCodeIsTheResult) {
  EXPECT_EQ(ge_BufferShow("line 1\nline 2"), 5);
  // The stand-in logs its argument, then the file it read.
  EXPECT_EQ(ReadFile(log_), temp_ + kSep + "vantrel.txt\nline 1\nline 2");
  EXPECT_EQ(TakeErrorText(), "");
}

}  // namespace
