// Loading the engine library at the first engine call: from a given file,
// once, with one report of what is missing and failing stand-ins after it.
#include "engine_loader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "gauss_api.h"
#include "support/bridge_test.h"
#include "vantrel_ge.h"

namespace {

using ge::engine::EngineLoader;
using ge::engine::kEngineMissingError;
using ge::engine::MissingEngine;
using testing::HasSubstr;

// How many reports of a failed load `text` holds.
int LoadReports(const std::string &text) {
  int count = 0;
  for (size_t at = text.find("called by ge_LoadEngine."); at != std::string::npos;
       at = text.find("called by ge_LoadEngine.", at + 1)) {
    ++count;
  }
  return count;
}

class EngineLoaderTest : public testing::Test {
 protected:
  void SetUp() override { ge_ErrorMode(0); }
};

TEST_F(EngineLoaderTest, LoadsTheEngineOnceAndReportsNothing) {
  EngineLoader loader(VANTREL_ENGINE_FILE);
  const ge::engine::Api &engine = loader.Functions();
  EXPECT_NE(&engine, &MissingEngine());
  EXPECT_EQ(&loader.Functions(), &engine);
  // The engine's own functions: a record is made, an error has its text.
  const double value = 2;
  GAUSS_Matrix_t *matrix = engine.GAUSS_Matrix(1, 1, &value);
  EXPECT_NE(matrix, nullptr);
  engine.GAUSS_FreeMatrix(matrix);
  char text[GAUSS_ERROR_TEXT_SIZE];
  EXPECT_EQ(std::string(engine.GAUSS_ErrorText(text, GAUSS_ERROR_PATH_TOO_LONG)),
            vt::EngineErrorText(GAUSS_ERROR_PATH_TOO_LONG));
  EXPECT_EQ(vt::TakeErrorText(), "");
}

struct FailedLoad {
  const char *what;
  std::string path;
  std::vector<std::string> reported;  // each in the report
};

// A file that stands under the engine's name but is no library.
std::string NotALibrary() {
  std::filesystem::path folder = std::filesystem::temp_directory_path() / "vantrel_not_a_library";
  std::filesystem::create_directories(folder);
  std::filesystem::path file = folder / ge::engine::kEngineFileName;
  std::ofstream(file) << "not a library\n";
  return file.string();
}

std::vector<FailedLoad> FailedLoads() {
  const std::string absent = std::filesystem::path(VANTREL_ENGINE_FILE)
                                 .replace_filename("absent")
                                 .append(ge::engine::kEngineFileName)
                                 .string();
  const std::string notALibrary = NotALibrary();
  return {
      {"absent file", absent, {"Cannot load the engine library " + absent + ": "}},
      {"no library", notALibrary, {"Cannot load the engine library " + notALibrary + ": "}},
      {"incomplete library",
       VANTREL_INCOMPLETE_ENGINE_FILE,
       {std::string("The engine library ") + VANTREL_INCOMPLETE_ENGINE_FILE + " lacks ",
        "GAUSS_HookProgramInputChar, ", "more"}},
  };
}

TEST_F(EngineLoaderTest, AFailedLoadIsReportedOnceAndEveryCallFails) {
  for (const FailedLoad &load : FailedLoads()) {
    SCOPED_TRACE(load.what);
    EngineLoader loader(load.path.c_str());
    const ge::engine::Api &engine = loader.Functions();
    EXPECT_EQ(&engine, &MissingEngine());
    std::string report = vt::TakeErrorText();
    EXPECT_EQ(LoadReports(report), 1) << report;
    for (const std::string &part : load.reported) EXPECT_THAT(report, HasSubstr(part));

    // Tried once: no second load, no second report.
    EXPECT_EQ(&loader.Functions(), &MissingEngine());
    EXPECT_EQ(vt::TakeErrorText(), "");
  }
}

TEST_F(EngineLoaderTest, AMissingEngineFailsAsTheEngineWould) {
  const ge::engine::Api &engine = MissingEngine();
  EXPECT_EQ(engine.GAUSS_Initialize(), kEngineMissingError);
  EXPECT_EQ(engine.GAUSS_GetError(), kEngineMissingError);
  EXPECT_EQ(engine.GAUSS_CreateWorkspace("ws"), nullptr);
  EXPECT_EQ(engine.GAUSS_CreateArgList(), nullptr);
  EXPECT_EQ(engine.GAUSS_Matrix(1, 1, nullptr), nullptr);
  EXPECT_EQ(engine.GAUSS_Execute(nullptr), kEngineMissingError);
  EXPECT_EQ(engine.GAUSS_SetHome("here"), kEngineMissingError);
  EXPECT_EQ(engine.GAUSS_GetSymbolType(nullptr, "x"), GAUSS_TYPE_NONE);
  engine.GAUSS_Shutdown();
  engine.GAUSS_SetError(58);

  char home[GAUSS_HOME_BUFFER_SIZE] = "stale";
  EXPECT_NE(engine.GAUSS_GetHome(home), 0);
  EXPECT_STREQ(home, "");
  char text[GAUSS_ERROR_TEXT_SIZE];
  EXPECT_EQ(engine.GAUSS_ErrorText(text, kEngineMissingError), text);
  EXPECT_EQ(std::string(text), std::string("The engine library ") + ge::engine::kEngineFileName +
                                   " is missing or incomplete");
  EXPECT_EQ(engine.GAUSS_ErrorText(nullptr, kEngineMissingError), nullptr);
}

// Threads that make their first engine call at once: one load, one report,
// the same table for all.
TEST_F(EngineLoaderTest, ThreadsCallingFirstTogetherShareOneLoad) {
  for (const std::string &path :
       {std::string(VANTREL_ENGINE_FILE), std::string(VANTREL_INCOMPLETE_ENGINE_FILE)}) {
    SCOPED_TRACE(path);
    EngineLoader loader(path.c_str());
    constexpr int kThreads = 8;
    std::atomic<int> waiting{kThreads};
    std::vector<const ge::engine::Api *> seen(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&, i] {
        for (--waiting; waiting.load() > 0;) std::this_thread::yield();
        seen[i] = &loader.Functions();
      });
    }
    for (std::thread &thread : threads) thread.join();
    for (const ge::engine::Api *table : seen) EXPECT_EQ(table, seen[0]);
    const bool complete = path == VANTREL_ENGINE_FILE;
    EXPECT_EQ(seen[0] == &MissingEngine(), !complete);
    EXPECT_EQ(LoadReports(vt::TakeErrorText()), complete ? 0 : 1);
  }
}

// The unload step stops the engine whoever started it, but never loads the
// engine library for it.
TEST_F(EngineLoaderTest, ShutdownStopsAnEngineInTheProcessAndLoadsNone) {
  ASSERT_EQ(GAUSS_Initialize(), 0);  // the engine linked into this program
  EngineLoader(VANTREL_ENGINE_FILE).ShutdownIfPresent();
  EXPECT_EQ(GAUSS_Initialize(), 0) << "the engine was not stopped";
  GAUSS_Shutdown();

  EngineLoader(VANTREL_INCOMPLETE_ENGINE_FILE).ShutdownIfPresent();
  EXPECT_EQ(ge::engine::FindFunctionIfLoaded(VANTREL_INCOMPLETE_ENGINE_FILE, "GAUSS_Shutdown"),
            nullptr)
      << "shutting down loaded the library";
  EXPECT_NE(ge::engine::FindFunctionIfLoaded(VANTREL_ENGINE_FILE, "GAUSS_Shutdown"), nullptr);
  EXPECT_EQ(vt::TakeErrorText(), "");
}

}  // namespace
