// The clipboard's text, next to the plain C library doing the same job.
//
//   MatrixText/...: the text form of a 1000 x 1000 matrix of mixed
//     magnitudes (tiny, huge, negative, missing) with "%16.8f", against a
//     snprintf loop writing the same bytes (checked identical first).
//   Paste/...: a whole ge_Paste of 16383 characters of numbers from the
//     clipboard, on a workspace whose engine output is set up, against
//     strtod reading the same numbers.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "matrix_text.h"
#include "platform.h"
#include "vantrel_ge.h"

namespace {

constexpr int kSide = 1000;
constexpr size_t kPasteLength = 16383;

double Missing() {
  const std::uint64_t bits = 0x7FFFFFFF00000000ull;
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// One in four tiny, one in four huge, one in four negative; every 40th is
// missing.
const std::vector<double> &MixedMatrix() {
  static const std::vector<double> values = [] {
    std::vector<double> result(static_cast<size_t>(kSide) * kSide);
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> unit(0, 1);
    for (size_t i = 0; i < result.size(); ++i) {
      double x = unit(random);
      switch (i % 4) {
        case 0:
          result[i] = x * 1e-7;
          break;
        case 1:
          result[i] = x * 1e12;
          break;
        case 2:
          result[i] = -x * 1000;
          break;
        default:
          result[i] = x * 10;
          break;
      }
      if (i % 40 == 39) result[i] = Missing();
    }
    return result;
  }();
  return values;
}

std::string TextFormText() {
  std::string text;
  ge::clipboard::AppendMatrixText(&text, MixedMatrix().data(), kSide, kSide, "%16.8f",
                                  text.max_size());
  return text;
}

// The obvious way: one snprintf per number into a buffer of the exact size.
std::string SnprintfText() {
  const std::vector<double> &values = MixedMatrix();
  std::string text;
  char piece[400];
  for (int r = 0; r < kSide; ++r) {
    for (int c = 0; c < kSide; ++c) {
      int n = snprintf(piece, sizeof piece, c + 1 < kSide ? "%16.8f\t" : "%16.8f\r\n",
                       values[static_cast<size_t>(r) * kSide + c]);
      text.append(piece, static_cast<size_t>(n));
    }
  }
  return text;
}

void MatrixText_TextForm(benchmark::State &state) {
  if (TextFormText() != SnprintfText()) {
    state.SkipWithError("the text differs from snprintf's");
    return;
  }
  size_t bytes = 0;
  for (auto _ : state) {
    std::string text = TextFormText();
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void MatrixText_Snprintf(benchmark::State &state) {
  size_t bytes = 0;
  for (auto _ : state) {
    std::string text = SnprintfText();
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// Lines of ten numbers as a spreadsheet copies them, exactly kPasteLength
// characters: the last line is padded with blanks.
std::string PasteText() {
  std::mt19937 random(11);
  std::uniform_int_distribution<int> number(-99999, 999999);
  std::string text;
  for (;;) {
    std::string line;
    for (int c = 0; c < 10; ++c) {
      line += std::to_string(number(random) / 100.0).substr(0, 7);
      line += c < 9 ? "\t" : "\r\n";
    }
    if (text.size() + line.size() > kPasteLength) {
      std::string &last = text;
      last.insert(last.size() - 2, kPasteLength - text.size(), ' ');
      return text;
    }
    text += line;
  }
}

// The engine's output file goes to its temporary folder: one of our own.
class PrivateTemp {
 public:
  PrivateTemp() {
    if (mkdtemp(folder_) != nullptr) {
      setenv("TMP", folder_, 1);
      setenv("TMPDIR", folder_, 1);
    }
  }
  ~PrivateTemp() {
    remove((std::string(folder_) + "/geout.txt").c_str());
    rmdir(folder_);
  }

 private:
  char folder_[32] = "/tmp/vantrel_bench_XXXXXX";
};

void Paste_GePaste(benchmark::State &state) {
  const std::string text = PasteText();
  PrivateTemp temp;
  if (text.size() != kPasteLength || ge_Output("initialize") != 0 ||
      !ge::platform::Current().SetClipboardText(text.c_str(), "GAUSS")) {
    state.SkipWithError("no clipboard or engine output");
    return;
  }
  for (auto _ : state) {
    if (ge_Paste("x") != 0) {
      state.SkipWithError("the paste failed");
      break;
    }
  }
  int rows = 0, cols = 0;
  ge_MatSize("x", &rows, &cols);
  state.counters["values"] = rows * cols;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void Paste_Strtod(benchmark::State &state) {
  const std::string text = PasteText();
  std::vector<double> values;
  for (auto _ : state) {
    values.clear();
    const char *p = text.c_str();
    for (;;) {
      char *end;
      double value = strtod(p, &end);
      if (end == p) break;
      values.push_back(value);
      p = end;
    }
    benchmark::DoNotOptimize(values.data());
  }
  state.counters["values"] = static_cast<double>(values.size());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

}  // namespace

BENCHMARK(MatrixText_TextForm)->Unit(benchmark::kMillisecond);
BENCHMARK(MatrixText_Snprintf)->Unit(benchmark::kMillisecond);
BENCHMARK(Paste_GePaste)->Unit(benchmark::kMicrosecond);
BENCHMARK(Paste_Strtod)->Unit(benchmark::kMicrosecond);
