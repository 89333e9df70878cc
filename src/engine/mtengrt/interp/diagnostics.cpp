#include "diagnostics.h"

#include <algorithm>

namespace mtengrt {
namespace interp {

void ProgramError::Locate(int line, const std::string &where) {
  if (located_) return;
  located_ = true;
  // Line 0: nothing had run yet (a procedure called by the host); the
  // procedure, if any, still says where.
  if (line <= 0) {
    if (!where.empty()) detail_ += " (" + where + ")";
    return;
  }
  detail_ += " (line " + std::to_string(line);
  if (!where.empty()) detail_ += ", " + where;
  detail_ += ")";
}

void ThrowAt(int number, int line, const std::string &text) {
  ThrowAt(number, SourcePos{line, 0}, text);
}

void ThrowAt(int number, SourcePos at, const std::string &text) {
  ProgramError error(number, text);
  error.Locate(at.line, std::string());
  error.SetAt(at);
  throw error;
}

void Throw(int number, const std::string &text) { throw ProgramError(number, text); }

void ThrowWhat(int number, const std::string &what) {
  const char *text = FindErrorText(number);
  throw ProgramError(number, std::string(text != nullptr ? text : "Error") + ": " + what);
}

std::string Shown(const std::string &name) {
  if (name.size() <= 31) return name;
  return name.substr(0, 28) + "...";
}

std::string MarkedLine(const std::string &source, SourcePos at) {
  if (at.line <= 0) return std::string();
  // The line's bytes [begin, end).
  std::size_t begin = 0;
  for (int line = 1; line < at.line; ++line) {
    begin = source.find('\n', begin);
    if (begin == std::string::npos) return std::string();
    ++begin;
  }
  std::size_t end = source.find('\n', begin);
  if (end == std::string::npos) end = source.size();
  if (end > begin && source[end - 1] == '\r') --end;
  // The place as an offset into the line; past its end (an error at the
  // end of the text) it stands just after the last character.
  std::size_t place = at.column > 0 ? static_cast<std::size_t>(at.column - 1) : 0;
  if (place > end - begin) place = end - begin;

  // A long line shows a window that holds the place, a third of the way in.
  std::size_t from = begin;
  std::size_t to = end;
  const bool cutFront = end - begin > kMaxShownLine && place > kMaxShownLine / 3;
  if (end - begin > kMaxShownLine) {
    const std::size_t width = kMaxShownLine - 6;  // room for both "..."
    if (cutFront) from = begin + std::min(place - kMaxShownLine / 3, end - begin - width);
    to = std::min(end, from + width);
  }
  std::string shown = "  ";
  if (from > begin) shown += "...";
  const std::size_t caret = shown.size() + (begin + place - from);
  for (std::size_t k = from; k < to; ++k) {
    // Tabs and other control characters take one column, as the caret
    // counts them.
    const unsigned char c = static_cast<unsigned char>(source[k]);
    shown += c < 32 || c == 127 ? ' ' : static_cast<char>(c);
  }
  if (to < end) shown += "...";
  shown += '\n';
  shown.append(caret, ' ');
  shown += "^\n";
  return shown;
}

namespace {

std::string Where(const CallSite &site) {
  std::string text = site.proc != nullptr ? "proc " + Shown(*site.proc) : "the top level";
  if (site.at.line > 0) {
    text += ", line " + std::to_string(site.at.line);
    if (site.at.column > 0) text += ", column " + std::to_string(site.at.column);
  }
  return text;
}

}  // namespace

std::string Account(const std::string &source, const CallSite *sites, int count, int more) {
  if (count <= 0 || sites[0].at.line <= 0) return std::string();
  const CallSite &first = sites[0];
  std::string text = "line " + std::to_string(first.at.line);
  if (first.at.column > 0) text += ", column " + std::to_string(first.at.column);
  if (first.proc != nullptr) text += ", in proc " + Shown(*first.proc);
  text += ":\n";
  if (first.at.column > 0) text += MarkedLine(source, first.at);
  const int shown = std::min(count - 1, kMaxShownCalls);
  for (int k = 1; k <= shown; ++k) text += "called from " + Where(sites[k]) + "\n";
  const int left = count - 1 - shown + more;
  if (left > 0) text += "... and " + std::to_string(left) + " more calls\n";
  if (text.size() > kMaxAccountBytes) text.resize(kMaxAccountBytes);
  return text;
}

}  // namespace interp
}  // namespace mtengrt
