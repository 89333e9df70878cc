// vantrel: runs engine code through the bridge the way a host does, and
// prints what the code printed. Errors go to standard error.
//
//   vantrel [options] FILE        run the code in FILE (a .gcg file is loaded)
//   vantrel [options] -e CODE     run CODE
//
//   --put NAME=FILE.csv   before the run, global NAME becomes the CSV matrix
//   --get NAME            after the run, print global NAME as CSV
//   --batch N PROC        after the run, call procedure PROC N times (1..1023)
//                         as a threaded batch, call k with the scalar k as its
//                         argument, and print the matrix gathered from each
//                         call's first result as CSV
//
// Exit status: 0 success, 1 a failure was reported, 2 wrong usage.
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "vantrel_ge.h"

namespace {

constexpr int kMaxBatch = 1023;
constexpr char kBatchResult[] = "_vantrel_batch";

struct Options {
  std::string code;  // program text, or the path of a compiled file
  std::string home;  // the engine's home path for the run; empty keeps it
  std::vector<std::pair<std::string, std::string>> puts;  // name, CSV file
  std::vector<std::string> gets;
  int batchCount = 0;
  std::string batchProcedure;
};

int Usage(const char *message) {
  fprintf(stderr, "vantrel: %s\n", message);
  fprintf(stderr,
          "usage: vantrel [--put NAME=FILE.csv]... [--get NAME]... [--batch N PROC] "
          "(FILE | -e CODE)\n");
  return 2;
}

// Prints and empties the library's error text; returns 1.
int ReportErrors() {
  int size = 0;
  ge_ErrorSize(&size);
  if (size > 0) {
    std::string text(static_cast<size_t>(size) + 1, '\0');
    ge_ErrorGet(text.data());
    fprintf(stderr, "%s\n", text.c_str());
  }
  return 1;
}

// Prints the captured output, with the CR LF line ends back in this
// system's form.
void PrintOutput() {
  int size = 0;
  ge_OutputBufferSize(&size);
  if (size == 0) return;
  std::string text(static_cast<size_t>(size) + 1, '\0');
  int needed = 0;
  if (ge_OutputBufferGet(text.data(), size + 1, &needed) != 0) return;
  text.resize(static_cast<size_t>(size));
  std::string lines;
  lines.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    lines += text[i];
  }
  fwrite(lines.data(), 1, lines.size(), stdout);
  fflush(stdout);
}

bool ReadFile(const std::string &path, std::string *text) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::stringstream content;
  content << file.rdbuf();
  *text = content.str();
  return true;
}

// A CSV file of numbers: one matrix row a line, values separated by commas.
bool ReadCsv(const std::string &path, int *rows, int *cols, std::vector<double> *values) {
  std::string text;
  if (!ReadFile(path, &text)) return false;
  std::stringstream lines(text);
  std::string line;
  *rows = 0;
  *cols = -1;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    std::stringstream fields(line);
    std::string field;
    int count = 0;
    while (std::getline(fields, field, ',')) {
      char *end = nullptr;
      double value = strtod(field.c_str(), &end);
      if (end == field.c_str() || std::string(end).find_first_not_of(" \t") != std::string::npos) {
        return false;
      }
      values->push_back(value);
      ++count;
    }
    if (*cols >= 0 && count != *cols) return false;
    *cols = count;
    ++*rows;
  }
  if (*cols < 0) *cols = 0;
  return true;
}

int PrintGlobalAsCsv(const std::string &name) {
  int rows = 0, cols = 0;
  if (ge_MatSize(name.c_str(), &rows, &cols) != 0) return ReportErrors();
  std::vector<double> values(static_cast<size_t>(rows) * static_cast<size_t>(cols));
  if (ge_MatGet(name.c_str(), values.data()) != 0) return ReportErrors();
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      printf(c == 0 ? "%.17g" : ",%.17g", values[static_cast<size_t>(r) * cols + c]);
    }
    printf("\n");
  }
  return 0;
}

// Shows on standard error how many of the batch's threads have finished,
// until `done` is set.
void ShowProgress(int count, const std::atomic<bool> &done) {
  int shown = -1;
  while (!done) {
    int finished = 0;
    for (int slot = 1; slot <= count; ++slot) {
      int exists = 0, detached = 0, ended = 0;
      ge_ThreadInfo(slot, &exists, &detached, &ended);
      finished += ended;
    }
    if (finished != shown) {
      fprintf(stderr, "\rbatch: %d of %d calls finished", finished, count);
      shown = finished;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  fprintf(stderr, "\rbatch: %d of %d calls collected \n", count, count);
}

int RunBatch(const Options &options) {
  // Call k reads its argument from list k and leaves its results there.
  for (int k = 1; k <= options.batchCount; ++k) {
    double argument = k;
    if (ge_CreateArgList(k) != 0 || ge_MatPutArg(k, 0, 1, 1, &argument) != 0) {
      return ReportErrors();
    }
  }
  std::string name = kBatchResult;
  if (ge_ThreadSet(1, name.data(), 1) != 0) return ReportErrors();
  std::string procedure = options.batchProcedure;
  for (int k = 1; k <= options.batchCount; ++k) {
    if (ge_Exec(procedure.data(), k, k, 2) != 0) {
      ReportErrors();
      ge_ThreadCloseall();
      return 1;
    }
  }
  std::atomic<bool> done{false};
  std::thread progress;
  bool showProgress = options.batchCount >= 16;
  if (showProgress) progress = std::thread(ShowProgress, options.batchCount, std::cref(done));
  char empty[1] = "";
  int collected = ge_ThreadSet(2, empty, 0);
  done = true;
  if (showProgress) progress.join();
  PrintOutput();
  if (collected != 0) return ReportErrors();
  return PrintGlobalAsCsv(kBatchResult);
}

int ParseArguments(int argc, char **argv, Options *options) {
  bool haveCode = false;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument == "-e" && i + 1 < argc) {
      options->code = argv[++i];
      haveCode = true;
    } else if (argument == "--put" && i + 1 < argc) {
      std::string spec = argv[++i];
      size_t equals = spec.find('=');
      if (equals == std::string::npos || equals == 0) return Usage("--put needs NAME=FILE.csv");
      options->puts.emplace_back(spec.substr(0, equals), spec.substr(equals + 1));
    } else if (argument == "--get" && i + 1 < argc) {
      options->gets.emplace_back(argv[++i]);
    } else if (argument == "--batch" && i + 2 < argc) {
      options->batchCount = atoi(argv[++i]);
      options->batchProcedure = argv[++i];
      if (options->batchCount < 1 || options->batchCount > kMaxBatch) {
        return Usage("--batch needs a count from 1 to 1023");
      }
    } else if (!argument.empty() && argument[0] != '-' && !haveCode) {
      std::string lower = argument;
      for (char &c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
      bool compiled = lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".gcg") == 0;
      if (compiled) {
        options->code = argument;
      } else if (!ReadFile(argument, &options->code)) {
        fprintf(stderr, "vantrel: cannot read %s\n", argument.c_str());
        return 2;
      }
      // Names in the code are taken from the file's folder.
      size_t slash = argument.find_last_of("/\\");
      if (!compiled) options->home = slash == std::string::npos ? "." : argument.substr(0, slash);
      haveCode = true;
    } else {
      return Usage(("unexpected argument " + argument).c_str());
    }
  }
  if (!haveCode) return Usage("no code to run");
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  Options options;
  if (int status = ParseArguments(argc, argv, &options); status != 0) return status;

  ge_ErrorMode(0);
  if (ge_CreateWorkspace(1, "Workspace#1") != 0) return ReportErrors();
  if (!options.home.empty() && ge_PathSet(options.home.c_str()) != 0) return ReportErrors();
  for (const auto &[name, file] : options.puts) {
    int rows = 0, cols = 0;
    std::vector<double> values;
    if (!ReadCsv(file, &rows, &cols, &values)) {
      fprintf(stderr, "vantrel: %s is not a CSV file of numbers\n", file.c_str());
      return 2;
    }
    if (ge_MatPut(name.c_str(), rows, cols, values.data()) != 0) return ReportErrors();
  }

  int status = ge_Exec(options.code.data(), 0, 0, 1);
  PrintOutput();
  if (status != 0) return ReportErrors();
  for (const std::string &name : options.gets) {
    if (PrintGlobalAsCsv(name) != 0) return 1;
  }
  if (options.batchCount > 0) return RunBatch(options);
  return 0;
}
