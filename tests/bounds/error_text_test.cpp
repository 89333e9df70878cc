// The error text and the engine's error output under long random sequences
// of reports, error output and clears: each stays within its buffer (2047
// and 1023 characters), terminated, and holds exactly what a plain model of
// "append, then cut at the limit" says.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "error_output.h"
#include "errors.h"
#include "output_buffers.h"
#include "vantrel_ge.h"

namespace {

constexpr size_t kErrorTextLimit = 2047;
constexpr size_t kErrorOutputLimit = 1023;

std::string Cut(std::string text, size_t limit) {
  if (text.size() > limit) text.resize(limit);
  return text;
}

// What the error state should hold.
struct Model {
  std::string errorText;
  std::string errorOutput;

  void Report(const std::string &caller, const std::string &text) {
    std::string report =
        Cut("Error:  called by " + caller + ". \nError text:  " + text + " ", kErrorTextLimit);
    if (!errorOutput.empty()) report = Cut(report + "\n" + errorOutput, kErrorTextLimit);
    errorOutput.clear();
    errorText = Cut(errorText + report, kErrorTextLimit);
  }
  void WriteErrorOutput(const std::string &text) {
    errorOutput = Cut(errorOutput + text, kErrorOutputLimit);
  }
};

// Texts of random lengths, cut from one random pool of printable characters.
class Texts {
 public:
  explicit Texts(std::mt19937 &random) : random_(random), pool_(8192, ' ') {
    std::uniform_int_distribution<int> printable(32, 126);
    for (char &c : pool_) c = static_cast<char>(printable(random_));
  }
  // Mostly around the limits that matter, sometimes far past them.
  std::string Next() {
    static const size_t kAround[] = {0, 1, kErrorOutputLimit, kErrorTextLimit, 3000};
    std::uniform_int_distribution<size_t> pick(0, 9);
    size_t length;
    if (size_t p = pick(random_); p < 5) {
      std::uniform_int_distribution<int> near(-3, 3);
      length =
          static_cast<size_t>(std::max<long>(0, static_cast<long>(kAround[p]) + near(random_)));
    } else {
      length = std::uniform_int_distribution<size_t>(0, 2600)(random_);
    }
    size_t start = std::uniform_int_distribution<size_t>(0, pool_.size() - length)(random_);
    return pool_.substr(start, length);
  }

 private:
  std::mt19937 &random_;
  std::string pool_;
};

// The error text, read without emptying it first: its size, then the text
// from a buffer of exactly 2048 bytes followed by a guard that must stay.
std::string ReadErrorText(const char *step) {
  int size = -1;
  EXPECT_EQ(ge_ErrorSize(&size), 0);
  EXPECT_GE(size, 0) << step;
  EXPECT_LE(size, static_cast<int>(kErrorTextLimit)) << step;
  std::vector<char> buffer(kErrorTextLimit + 1 + 64, '\x7f');
  ge_ErrorGet(buffer.data());
  const char *end =
      static_cast<const char *>(std::memchr(buffer.data(), '\0', kErrorTextLimit + 1));
  EXPECT_NE(end, nullptr) << step << ": not terminated within 2048 bytes";
  for (size_t i = kErrorTextLimit + 1; i < buffer.size(); ++i) {
    EXPECT_EQ(buffer[i], '\x7f') << step << ": written past 2048 bytes";
  }
  std::string text = end != nullptr
                         ? std::string(buffer.data(), static_cast<size_t>(end - buffer.data()))
                         : std::string();
  EXPECT_EQ(static_cast<int>(text.size()), size) << step;
  return text;
}

TEST(ErrorTextBounds, RandomSequencesOfReportsKeepBothBuffersWithinTheirLimits) {
  constexpr int kSequences = 100000;
  const unsigned seed = 20261223;
  std::mt19937 random(seed);
  Texts texts(random);
  ge_ErrorMode(0);
  int failures = 0;
  for (int sequence = 0; sequence < kSequences && failures == 0; ++sequence) {
    ge_ErrorClear();
    ge::output::ClearErrorOutput();
    Model model;
    const int steps = std::uniform_int_distribution<int>(1, 8)(random);
    for (int step = 0; step < steps; ++step) {
      switch (std::uniform_int_distribution<int>(0, 9)(random)) {
        case 0:
          ge_ErrorClear();
          model.errorText.clear();
          break;
        case 1:
        case 2:
        case 3: {
          const std::string text = texts.Next();
          ge_HookErrorOutput(text.c_str());
          model.WriteErrorOutput(text);
          break;
        }
        default: {
          const std::string caller = texts.Next(), text = texts.Next();
          EXPECT_EQ(ge_ReportError(0, caller.c_str(), text.c_str()), 1);
          model.Report(caller, text);
          break;
        }
      }
      int size = -1;
      ge_ErrorSize(&size);
      if (size != static_cast<int>(model.errorText.size())) ++failures;
      EXPECT_EQ(size, static_cast<int>(model.errorText.size())) << "sequence " << sequence;
    }
    // Whatever error output is left comes with the next report, cut.
    const std::string text = ReadErrorText("after the sequence");
    if (text != model.errorText) ++failures;
    EXPECT_EQ(text, model.errorText) << "sequence " << sequence << " of seed " << seed;
    char report[4096] = "";
    ge::output::TakeErrorOutputInto(report, sizeof report);
    const std::string left = model.errorOutput.empty() ? "" : "\n" + model.errorOutput;
    if (report != left) ++failures;
    EXPECT_EQ(std::string(report), left) << "sequence " << sequence << " of seed " << seed;
    failures += testing::Test::HasFailure() ? 1 : 0;
  }
  std::printf("error-text sequences: %d, seed %u\n", kSequences, seed);
}

}  // namespace
