#include "bridge_text.h"

#include <stdio.h>

#include <utility>

#include "vantrel_ge.h"

namespace cli {
namespace {

// Where a report begins: "Error:  called by ..." (the bridge's own) or
// "Error N called by ..." (with an error number).
bool ReportStartsAt(const std::string &text, size_t at) {
  if (text.compare(at, 5, "Error") != 0) return false;
  if (text.compare(at, 18, "Error:  called by ") == 0) return true;
  size_t digit = at + 6;
  if (at + 5 >= text.size() || text[at + 5] != ' ') return false;
  if (digit < text.size() && text[digit] == '-') ++digit;
  size_t start = digit;
  while (digit < text.size() && text[digit] >= '0' && text[digit] <= '9') ++digit;
  return digit > start && text.compare(digit, 11, " called by ") == 0;
}

// The report without the line ends after it; its own spaces stay.
std::string WithoutTrailingLineEnds(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace

std::string TakeErrorText() {
  int size = 0;
  ge_ErrorSize(&size);
  if (size <= 0) return "";
  std::string text(static_cast<size_t>(size) + 1, '\0');
  int needed = 0;
  if (ge_ErrorGetSized(text.data(), static_cast<int>(text.size()), &needed) != 0) return "";
  text.resize(text.find('\0'));
  return text;
}

std::vector<std::string> DistinctReports(const std::string &errorText) {
  std::vector<size_t> starts;
  for (size_t at = 0; at < errorText.size(); ++at) {
    if (ReportStartsAt(errorText, at)) starts.push_back(at);
  }
  if (starts.empty() || starts[0] != 0) starts.insert(starts.begin(), 0);
  // A report is its first two lines (who reported, the error text), then
  // what the engine wrote to its error stream. Threads share that stream,
  // so the same error may arrive with its engine lines, with none or with
  // another thread's: reports are told apart by their first two lines, and
  // the engine lines of all of them are kept, each once.
  struct Distinct {
    std::string key;
    std::vector<std::string> engineLines;
    int count;
  };
  std::vector<Distinct> distinct;
  for (size_t i = 0; i < starts.size(); ++i) {
    size_t end = i + 1 < starts.size() ? starts[i + 1] : errorText.size();
    std::string report = WithoutTrailingLineEnds(errorText.substr(starts[i], end - starts[i]));
    if (report.find_first_not_of(" ") == std::string::npos) continue;
    size_t keyEnd = report.find('\n');
    if (keyEnd != std::string::npos) keyEnd = report.find('\n', keyEnd + 1);
    std::string key = report.substr(0, keyEnd);
    std::vector<std::string> lines;
    for (size_t at = keyEnd; at != std::string::npos && at < report.size();) {
      size_t next = report.find('\n', at + 1);
      std::string line = report.substr(at + 1, next == std::string::npos ? next : next - at - 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) lines.push_back(line);
      at = next;
    }
    Distinct *entry = nullptr;
    for (Distinct &known : distinct) {
      if (known.key == key) entry = &known;
    }
    if (entry == nullptr) {
      distinct.push_back({key, {}, 0});
      entry = &distinct.back();
    }
    ++entry->count;
    for (const std::string &line : lines) {
      bool seen = false;
      for (const std::string &known : entry->engineLines) seen = seen || known == line;
      if (!seen) entry->engineLines.push_back(line);
    }
  }
  std::vector<std::string> reports;
  for (const Distinct &entry : distinct) {
    std::string report = entry.key;
    if (entry.count > 1) report += " (reported " + std::to_string(entry.count) + " times)";
    for (const std::string &line : entry.engineLines) report += "\n" + line;
    reports.push_back(report);
  }
  return reports;
}

int ReportFailure(const std::string &operation) {
  std::vector<std::string> reports = DistinctReports(TakeErrorText());
  if (reports.empty()) fprintf(stderr, "vantrel: %s failed\n", operation.c_str());
  for (const std::string &report : reports) fprintf(stderr, "%s\n", report.c_str());
  return 1;
}

void PrintCapturedOutput() {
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

}  // namespace cli
