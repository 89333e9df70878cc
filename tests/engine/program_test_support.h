// Running programs in tests: a started engine with one workspace whose
// output and error output are captured per thread, and helpers that compile
// and execute text and report what happened.
#ifndef VANTREL_TESTS_ENGINE_PROGRAM_TEST_SUPPORT_H
#define VANTREL_TESTS_ENGINE_PROGRAM_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <list>
#include <mutex>
#include <string>

#include "engine_test_support.h"
#include "gauss_api.h"

namespace enginetest {

// What a thread's hooks received. The texts of every thread live in one
// process-wide list, so that no thread_local object has a destructor: under
// Wine, the C++ runtime's thread-exit destructors of a program were seen to
// free a wild pointer after several threads ended at once (as the engine
// found for its own print buffer, thread_text.h).
struct CapturedTexts {
  std::string output;
  std::string errors;
};

inline CapturedTexts &NewCapturedTexts() {
  static std::mutex mutex;
  static std::list<CapturedTexts> texts;
  std::lock_guard<std::mutex> lock(mutex);
  return texts.emplace_back();
}

// The calling thread's texts.
inline thread_local CapturedTexts &t_captured = NewCapturedTexts();
inline thread_local std::string &t_output = t_captured.output;
inline thread_local std::string &t_errors = t_captured.errors;
inline void CaptureOutput(const char *text) { t_output += text; }
inline void CaptureErrors(const char *text) { t_errors += text; }

struct RunResult {
  int error = 0;          // 0, or the engine's error number
  std::string output;     // what the program printed
  std::string errorText;  // GAUSS_ErrorText of the error
  bool compiled = false;
};

inline void HookThisThread() {
  GAUSS_HookProgramOutput(CaptureOutput);
  GAUSS_HookProgramErrorOutput(CaptureErrors);
}

// Compiles and executes `text` in `ws` on the calling thread.
inline RunResult RunIn(GAUSS_Workspace *ws, const std::string &text) {
  RunResult result;
  t_output.clear();
  GAUSS_Program *program = GAUSS_CompileString(ws, text.c_str(), 0, 0);
  result.compiled = program != nullptr;
  if (program == nullptr) {
    result.error = GAUSS_GetError();
  } else {
    result.error = GAUSS_Execute(program);
    GAUSS_FreeProgram(program);
  }
  if (result.error != 0) {
    char buffer[GAUSS_ERROR_TEXT_SIZE];
    result.errorText = GAUSS_ErrorText(buffer, result.error);
  }
  result.output = t_output;
  return result;
}

class ProgramTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    HookThisThread();
    t_errors.clear();
  }
  void TearDown() override {
    GAUSS_HookProgramOutput(nullptr);
    GAUSS_HookProgramErrorOutput(nullptr);
    EngineTest::TearDown();
  }

  RunResult Run(const std::string &text) { return RunIn(ws_, text); }

  // Runs text that must succeed and gives its output.
  std::string Output(const std::string &text) {
    const RunResult r = Run(text);
    EXPECT_EQ(r.error, 0) << text << "\n" << r.errorText;
    return r.output;
  }

  double Scalar(const char *name) {
    Matrix m(GAUSS_GetMatrix(ws_, name));
    if (!m || m->rows != 1 || m->cols != 1) {
      ADD_FAILURE() << name << " is no scalar";
      return 0;
    }
    return m->values[0];
  }

  std::vector<double> Values(const char *name, int rows, int cols) {
    Matrix m(GAUSS_GetMatrix(ws_, name));
    if (!m) {
      ADD_FAILURE() << name << " is no matrix";
      return {};
    }
    EXPECT_EQ(m->rows, rows) << name;
    EXPECT_EQ(m->cols, cols) << name;
    return ValuesOf(*m);
  }

  std::string StringOf(const char *name) {
    String s(GAUSS_GetString(ws_, name));
    if (!s) {
      ADD_FAILURE() << name << " is no string";
      return {};
    }
    return s->text;
  }
};

}  // namespace enginetest

#endif  // VANTREL_TESTS_ENGINE_PROGRAM_TEST_SUPPORT_H
