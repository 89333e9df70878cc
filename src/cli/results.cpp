/*
 * Reads a global through the bridge as CSV text and writes text to a file. GlobalAsCsv asks for
 * the type first and hands over to the reader for it. The readers learn the size before they fetch
 * the content into a buffer of their own, and set the CSV text only once everything has been read.
 */
#include "results.h"

#include <stdio.h>

#include <vector>

#include "csv_output.h"
#include "vantrel_ge.h"

namespace cli {
namespace {

// These are the codes that ge_GlobalExist stores for a symbol's type, so the numbers must stay as
// they are.
enum SymbolType { kAbsent = 0, kMatrix = 6, kString = 13, kStringArray = 15 };

bool MatrixCsvOf(const std::string &name, std::string *csv) {
  int rows = 0, cols = 0;
  if (ge_MatSize(name.c_str(), &rows, &cols) != 0) return false;
  std::vector<double> values(static_cast<size_t>(rows) * static_cast<size_t>(cols));
  if (ge_MatGetSized(name.c_str(), values.data(), static_cast<int>(values.size()), &rows, &cols) !=
      0) {
    return false;
  }
  *csv = MatrixCsv(rows, cols, values);
  return true;
}

bool StringCsvOf(const std::string &name, std::string *csv) {
  int size = 0;
  if (ge_StrSize(name.c_str(), &size) != 0) return false;
  // At least one character, zeroed by the vector, so that the buffer is never empty.
  std::vector<char> text(static_cast<size_t>(size > 0 ? size : 1));
  int needed = 0;
  if (ge_StrGetSized(name.c_str(), text.data(), static_cast<int>(text.size()), &needed) != 0) {
    return false;
  }
  *csv = TextsCsv(1, 1, {std::string(text.data())});
  return true;
}

bool StringArrayCsvOf(const std::string &name, std::string *csv) {
  int type = 0, rows = 0, cols = 0, size = 0, attr = 0;
  if (ge_SymGet(name.c_str(), &type, &rows, &cols, &size, &attr) != 0) return false;
  std::vector<std::string> texts;
  // One buffer serves all elements and only grows, so a long text costs a second call just when it
  // exceeds the room so far.
  std::vector<char> buffer(64);
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= cols; ++c) {
      int length = 0, needed = 0;
      int status = ge_StrArrayGetSized(name.c_str(), r, c, buffer.data(),
                                       static_cast<int>(buffer.size()), &length, &needed);
      if (status != 0 && needed > static_cast<int>(buffer.size())) {
        ge_ErrorClear();  // refused for want of room only: again with enough
        buffer.resize(static_cast<size_t>(needed));
        status = ge_StrArrayGetSized(name.c_str(), r, c, buffer.data(),
                                     static_cast<int>(buffer.size()), &length, &needed);
      }
      if (status != 0) return false;
      // Built from the reported length, so a zero byte inside an element does not cut it short.
      texts.emplace_back(buffer.data(), static_cast<size_t>(length));
    }
  }
  *csv = TextsCsv(rows, cols, texts);
  return true;
}

}  // namespace

bool GlobalAsCsv(const std::string &name, std::string *csv, std::string *error) {
  int type = kAbsent;
  // A nonzero status means the lookup itself failed; a global that does not exist arrives as
  // kAbsent below.
  if (ge_GlobalExist(name.c_str(), &type) != 0) {
    *error = "cannot look up global " + name;
    return false;
  }
  bool read = false;
  switch (type) {
    case kAbsent:
      *error = "no global " + name + " after the run";
      return false;
    case kMatrix:
      read = MatrixCsvOf(name, csv);
      break;
    case kString:
      read = StringCsvOf(name, csv);
      break;
    case kStringArray:
      read = StringArrayCsvOf(name, csv);
      break;
    default:
      *error =
          "global " + name + " is of a type this host cannot write (" + std::to_string(type) + ")";
      return false;
  }
  if (!read) *error = "cannot read global " + name;
  return read;
}

bool WriteTextFile(const std::string &file, const std::string &text, std::string *error) {
  // Binary mode keeps the LF line ends as they are on Windows too.
  FILE *stream = fopen(file.c_str(), "wb");
  if (stream == nullptr) {
    *error = "cannot write " + file;
    return false;
  }
  bool written = fwrite(text.data(), 1, text.size(), stream) == text.size();
  // fclose stands first so that the stream is closed even after a short write. It also flushes, so
  // a full disk may show up only here.
  written = fclose(stream) == 0 && written;
  if (!written) *error = "cannot write " + file;
  return written;
}

}  // namespace cli
