// Shared pieces of the engine tests: a fixture with a started engine and one
// workspace, owners for records, and readers for record contents.
#ifndef VANTREL_TESTS_ENGINE_ENGINE_TEST_SUPPORT_H
#define VANTREL_TESTS_ENGINE_ENGINE_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gauss_api.h"
#include "mtengrt/error_numbers.h"

namespace enginetest {

struct RecordFree {
  void operator()(GAUSS_Matrix_t *m) const { GAUSS_FreeMatrix(m); }
  void operator()(GAUSS_String_t *s) const { GAUSS_FreeString(s); }
  void operator()(GAUSS_StringArray_t *a) const { GAUSS_FreeStringArray(a); }
};
using Matrix = std::unique_ptr<GAUSS_Matrix_t, RecordFree>;
using String = std::unique_ptr<GAUSS_String_t, RecordFree>;
using StringArray = std::unique_ptr<GAUSS_StringArray_t, RecordFree>;

inline Matrix MakeMatrix(int rows, int cols, const std::vector<double> &values) {
  return Matrix(GAUSS_Matrix(rows, cols, values.empty() ? nullptr : values.data()));
}

inline StringArray MakeStringArray(int rows, int cols, std::vector<const char *> texts) {
  return StringArray(GAUSS_StringArray(rows, cols, const_cast<char **>(texts.data())));
}

inline std::vector<double> ValuesOf(const GAUSS_Matrix_t &m) {
  const std::size_t count = static_cast<std::size_t>(m.rows) * static_cast<std::size_t>(m.cols);
  return std::vector<double>(m.values, m.values + count);
}

// The element texts, found the way the record's layout says.
inline std::vector<std::string> ElementsOf(const GAUSS_StringArray_t &a) {
  std::vector<std::string> texts;
  const int count = a.rows * a.cols;
  for (int i = 0; i < count; ++i) {
    const char *text = reinterpret_cast<const char *>(a.table) + a.poolOffset + a.table[i].offset;
    texts.emplace_back(text, static_cast<std::size_t>(a.table[i].length));
  }
  return texts;
}

// A started engine with one workspace; the engine is stopped afterwards, so
// every test begins from a fresh engine.
// Runs every body on its own thread, all started together (each thread
// first runs `prepare`, when given); a body gets its thread number and
// reports a failure by returning a text.
inline void RunTogether(const std::vector<std::function<std::string(int)>> &bodies,
                        const std::function<void()> &prepare = {}) {
  std::atomic<bool> go{false};
  std::vector<std::string> failures(bodies.size());
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < bodies.size(); ++t) {
    threads.emplace_back([&, t] {
      if (prepare) prepare();
      while (!go.load()) std::this_thread::yield();
      failures[t] = bodies[t](static_cast<int>(t));
    });
  }
  go = true;
  for (std::thread &thread : threads) thread.join();
  for (std::size_t t = 0; t < bodies.size(); ++t) EXPECT_EQ(failures[t], "") << "thread " << t;
}

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GAUSS_Initialize(), 0);
    ws_ = GAUSS_CreateWorkspace("test");
    ASSERT_NE(ws_, nullptr);
    GAUSS_SetError(0);
  }
  void TearDown() override { GAUSS_Shutdown(); }

  // Stores a matrix global.
  void PutMatrix(const char *name, int rows, int cols, const std::vector<double> &values) {
    ASSERT_EQ(GAUSS_MoveMatrixToGlobal(ws_, MakeMatrix(rows, cols, values).release(), name), 0);
  }
  void PutString(const char *name, const char *text) {
    ASSERT_EQ(GAUSS_MoveStringToGlobal(ws_, GAUSS_String(text), name), 0);
  }

  GAUSS_Workspace *ws_ = nullptr;
};

}  // namespace enginetest

#endif  // VANTREL_TESTS_ENGINE_ENGINE_TEST_SUPPORT_H
