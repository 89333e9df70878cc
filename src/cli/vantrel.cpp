// vantrel: runs engine code through the bridge the way a host does, and
// prints what the code printed. Errors go to standard error. `vantrel
// --help` lists the options.
//
// Exit status: 0 success, 1 a failure was reported, 2 wrong usage.
#include <ctype.h>
#include <stdio.h>

#include <fstream>
#include <sstream>
#include <string>

#include "batch.h"
#include "bridge_text.h"
#include "csv_input.h"
#include "options.h"
#include "results.h"
#include "vantrel_ge.h"

namespace {

int Usage(const std::string &message) {
  fprintf(stderr, "vantrel: %s\n", message.c_str());
  fprintf(stderr, "usage: vantrel [OPTION]... (FILE | -e CODE); vantrel --help lists them\n");
  return 2;
}

bool ReadFile(const std::string &path, std::string *text) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::stringstream content;
  content << file.rdbuf();
  *text = content.str();
  return !file.bad();
}

bool IsCompiledFile(const std::string &path) {
  std::string lower = path;
  for (char &c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".gcg") == 0;
}

// The program text (or compiled file's path) to run, and the folder names
// in it are taken from (empty: keep the engine's). False when the file
// cannot be read.
bool ProgramToRun(const cli::Options &options, std::string *code, std::string *home) {
  if (options.programFile.empty()) {
    *code = options.code;
    return true;
  }
  const std::string &file = options.programFile;
  if (IsCompiledFile(file)) {
    *code = file;
    return true;
  }
  if (!ReadFile(file, code)) return false;
  size_t slash = file.find_last_of("/\\");
  *home = slash == std::string::npos ? "." : file.substr(0, slash);
  return true;
}

int PutCsvFiles(const cli::Options &options) {
  double missing = 0;
  ge_MissVal(&missing);
  for (const auto &[name, file] : options.puts) {
    std::string text, error;
    if (!ReadFile(file, &text)) {
      fprintf(stderr, "vantrel: %s: cannot be read\n", file.c_str());
      return 1;
    }
    cli::CsvMatrix matrix;
    if (!cli::ParseCsv(file, text, options.csvHeader, missing, &matrix, &error)) {
      fprintf(stderr, "vantrel: %s\n", error.c_str());
      return 1;
    }
    if (ge_MatPut(name.c_str(), matrix.rows, matrix.cols, matrix.values.data()) != 0) {
      return cli::ReportFailure("--put " + name);
    }
  }
  return 0;
}

// Writes each --get result to its file, or to standard output under a line
// that names it, so that it stands apart from what the program printed.
int WriteGets(const cli::Options &options) {
  for (const cli::Destination &get : options.gets) {
    std::string csv, error;
    if (!cli::GlobalAsCsv(get.name, &csv, &error)) {
      cli::ReportFailure("--get " + get.name);
      fprintf(stderr, "vantrel: --get %s: %s\n", get.name.c_str(), error.c_str());
      return 1;
    }
    if (get.file.empty()) {
      printf("--- %s ---\n%s", get.name.c_str(), csv.c_str());
      fflush(stdout);
    } else if (!cli::WriteTextFile(get.file, csv, &error)) {
      fprintf(stderr, "vantrel: --get %s: %s\n", get.name.c_str(), error.c_str());
      return 1;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  cli::Options options;
  std::string usageError;
  if (!cli::ParseOptions(argc, argv, &options, &usageError)) return Usage(usageError);
  if (options.action == cli::Options::Action::kHelp) {
    fputs(cli::HelpText(), stdout);
    return 0;
  }
  if (options.action == cli::Options::Action::kVersion) {
    char version[32] = {};
    ge_Version(version, static_cast<int>(sizeof version) - 1);
    printf("vantrel %s\n", version);
    return 0;
  }

  std::string code, home;
  if (!ProgramToRun(options, &code, &home)) {
    fprintf(stderr, "vantrel: %s: cannot be read\n", options.programFile.c_str());
    return 1;
  }
  ge_ErrorMode(0);
  if (ge_CreateWorkspace(1, "Workspace#1") != 0) return cli::ReportFailure("starting the engine");
  if (!home.empty() && ge_PathSet(home.c_str()) != 0) return cli::ReportFailure("ge_PathSet");
  if (int status = PutCsvFiles(options); status != 0) return status;

  int status = ge_Exec(code.data(), 0, 0, 1);
  cli::PrintCapturedOutput();
  if (status != 0) return cli::ReportFailure("the run");
  if (int written = WriteGets(options); written != 0) return written;
  if (options.batchCount > 0) return cli::RunBatch(options);
  return 0;
}
