// Many threads at once on the same globals, lists and registry: values are
// read whole (never torn), shared lists are read in parallel, moves in
// opposite directions neither deadlock nor lose their value, and handles
// freed under another thread's feet fail cleanly.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine_test_support.h"

namespace enginetest {
namespace {

constexpr int kRounds = 4000;

// A matrix global written as k x k copies of one value v, with k derived from
// v, so that any mixture of two writes is detectable.
int SideFor(double v) { return 1 + static_cast<int>(v) % 7; }

bool IsWholeMatrix(const GAUSS_Matrix_t &m) {
  if (m.rows == 0 && m.cols == 0) return true;  // cleared
  const double v = m.values[0];
  if (m.rows != SideFor(v) || m.cols != SideFor(v)) return false;
  for (int i = 0; i < m.rows * m.cols; ++i) {
    if (m.values[i] != v) return false;
  }
  return true;
}

bool IsWholeString(const GAUSS_String_t &s) {
  return s.size >= 1 && s.text[s.size - 1] == '\0' &&
         std::string(s.text) == std::string(static_cast<std::size_t>(s.size - 1), s.text[0]);
}

using Concurrency = EngineTest;

TEST_F(Concurrency, GlobalsAreReadAndWrittenWhole) {
  GAUSS_Workspace *other = GAUSS_CreateWorkspace("other");
  ASSERT_NE(other, nullptr);
  PutMatrix("g", 1, 1, {0});

  const auto writer = [&](int t) -> std::string {
    for (int i = 0; i < kRounds; ++i) {
      const double v = t * 100000 + i;
      if (i % 5 == 4) {
        const std::string text(static_cast<std::size_t>(1 + i % 50), static_cast<char>('a' + t));
        if (GAUSS_MoveStringToGlobal(ws_, GAUSS_String(text.c_str()), "G") != 0) return "string";
      } else {
        const int k = SideFor(v);
        Matrix m = MakeMatrix(k, k, std::vector<double>(static_cast<std::size_t>(k * k), v));
        if (GAUSS_MoveMatrixToGlobal(ws_, m.release(), "g") != 0) return "matrix";
      }
    }
    return "";
  };
  const auto reader = [&](int) -> std::string {
    for (int i = 0; i < kRounds; ++i) {
      Matrix m(GAUSS_GetMatrix(ws_, "g"));
      if (m ? !IsWholeMatrix(*m) : GAUSS_GetError() != mtengrt::kWrongSymbolType) {
        return "torn or failed matrix read";
      }
      String s(GAUSS_GetString(ws_, "g"));
      if (s ? !IsWholeString(*s) : GAUSS_GetError() != mtengrt::kWrongSymbolType) {
        return "torn or failed string read";
      }
    }
    return "";
  };
  const auto clearer = [&](int) -> std::string {
    for (int i = 0; i < kRounds; ++i) {
      Matrix m(GAUSS_GetMatrixAndClear(ws_, "g"));
      if (m ? !IsWholeMatrix(*m) : GAUSS_GetError() != mtengrt::kWrongSymbolType) {
        return "bad take";
      }
    }
    return "";
  };
  const auto copier = [&](int) -> std::string {
    for (int i = 0; i < kRounds; ++i) {
      if (GAUSS_CopyGlobal(other, "copy", ws_, "g") != 0) return "copy failed";
      GAUSS_MatrixInfo_t info;
      Matrix m(GAUSS_GetMatrix(other, "copy"));
      if (m && (!IsWholeMatrix(*m) || GAUSS_GetMatrixInfo(other, &info, "copy") != 0)) {
        return "bad copy";
      }
    }
    return "";
  };
  RunTogether({writer, writer, reader, reader, reader, clearer, copier});
}

TEST_F(Concurrency, ListsAreSharedByReadersAndMovedBothWays) {
  // One input list that many threads read at once, as procedure calls will.
  GAUSS_ArgList_t *input = GAUSS_CreateArgList();
  ASSERT_EQ(GAUSS_MoveMatrixToArg(input,
                                  MakeMatrix(100, 100, std::vector<double>(10000, 7)).release(), 0),
            0);
  ASSERT_EQ(GAUSS_MoveStringToArg(input, GAUSS_String("shared"), 0), 0);
  // One token that two threads move between two lists in opposite
  // directions.
  GAUSS_ArgList_t *p = GAUSS_CreateArgList();
  GAUSS_ArgList_t *q = GAUSS_CreateArgList();
  ASSERT_EQ(GAUSS_MoveStringToArg(p, GAUSS_String("token"), 0), 0);
  ASSERT_EQ(GAUSS_MoveStringToArg(q, GAUSS_String("x"), 0), 0);
  String placeholder(GAUSS_MoveArgToString(q, 1));  // q's position 1 now holds no value

  const auto reader = [&](int) -> std::string {
    for (int i = 0; i < kRounds / 3; ++i) {
      if (input->count != 2 || input->descriptors[0].type != GAUSS_TYPE_MATRIX) return "header";
      Matrix m(GAUSS_CopyArgToMatrix(input, 1));
      if (!m || m->rows != 100 || m->values[9999] != 7) return "matrix";
      String s(GAUSS_CopyArgToString(input, 2));
      if (!s || std::string(s->text) != "shared") return "string";
    }
    return "";
  };
  const auto mover = [&](GAUSS_ArgList_t *to, GAUSS_ArgList_t *from) {
    return [=](int) -> std::string {
      for (int i = 0; i < kRounds; ++i) {
        if (GAUSS_MoveArgToArg(to, 1, from, 1) != 0 &&
            GAUSS_GetError() != mtengrt::kArgHoldsNoValue) {
          return "move failed";
        }
      }
      return "";
    };
  };
  // Threads that build and tear down their own lists meanwhile.
  const auto builder = [&](int t) -> std::string {
    for (int i = 0; i < kRounds / 3; ++i) {
      GAUSS_ArgList_t *mine = GAUSS_CreateArgList();
      if (mine == nullptr) return "create";
      for (int n = 0; n < 5; ++n) {
        if (GAUSS_MoveMatrixToArg(mine, MakeMatrix(1, 1, {double(t)}).release(), 0) != 0) {
          return "append";
        }
      }
      if (GAUSS_CopyArgToArg(mine, 0, input, 2) != 0 || mine->count != 6) return "copy";
      GAUSS_FreeArgList(mine);
    }
    return "";
  };
  RunTogether({reader, reader, reader, mover(q, p), mover(p, q), builder, builder});

  // The token is in exactly one of the lists, intact.
  const bool inP = p->descriptors[0].type == GAUSS_TYPE_STRING;
  const bool inQ = q->descriptors[0].type == GAUSS_TYPE_STRING;
  EXPECT_NE(inP, inQ);
  String token(GAUSS_CopyArgToString(inP ? p : q, 1));
  ASSERT_NE(token, nullptr);
  EXPECT_STREQ(token->text, "token");
}

TEST_F(Concurrency, HandlesFreedByOneThreadFailCleanlyInOthers) {
  std::atomic<GAUSS_Workspace *> current{nullptr};
  std::atomic<bool> done{false};
  const auto churner = [&](int) -> std::string {
    for (int i = 0; i < kRounds; ++i) {
      GAUSS_Workspace *ws = GAUSS_CreateWorkspace("churn");
      if (ws == nullptr || GAUSS_PutDouble(ws, i, "x") != 0) return "create";
      GAUSS_Workspace *old = current.exchange(ws);
      GAUSS_FreeWorkspace(old);
    }
    done = true;
    return "";
  };
  const auto user = [&](int) -> std::string {
    while (!done) {
      GAUSS_Workspace *ws = current.load();
      if (ws == nullptr) continue;
      const int type = GAUSS_GetSymbolType(ws, "x");
      if (type == GAUSS_TYPE_NONE) {
        if (GAUSS_GetError() != mtengrt::kUnknownWorkspace) return "wrong error";
      } else if (type != GAUSS_TYPE_MATRIX) {
        return "wrong type";
      }
      Matrix m(GAUSS_GetMatrix(ws, "x"));
      if (!m && GAUSS_GetError() != mtengrt::kUnknownWorkspace) return "wrong get error";
    }
    return "";
  };
  RunTogether({churner, user, user, user});
}

}  // namespace
}  // namespace enginetest
