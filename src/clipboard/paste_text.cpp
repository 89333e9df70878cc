#include "paste_text.h"

namespace ge::clipboard {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// One word of a block of numbers: [+-] then digits [. digits], . digits,
// or a point alone.
bool IsNumberWord(const char *word, size_t length) {
  size_t i = 0;
  if (i < length && (word[i] == '+' || word[i] == '-')) ++i;
  size_t digits = 0;
  while (i < length && IsDigit(word[i])) ++i, ++digits;
  bool point = i < length && word[i] == '.';
  if (point) {
    ++i;
    while (i < length && IsDigit(word[i])) ++i, ++digits;
  }
  return i == length && (digits > 0 || point);
}

}  // namespace

size_t CountLines(const char *text, size_t length) {
  size_t lines = 0;
  bool inPiece = false;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] == '\n') {
      inPiece = false;
    } else if (!inPiece) {
      inPiece = true;
      ++lines;
    }
  }
  return lines;
}

bool HasLetter(const char *text, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    char low = static_cast<char>(static_cast<unsigned char>(text[i]) & 0x7F);
    if ((low >= 'A' && low <= 'Z') || (low >= 'a' && low <= 'z')) return true;
  }
  return false;
}

PastedForm ClassifyLetterless(const char *text, size_t length) {
  // Lines as CountLines counts them: the numbers of each piece between
  // line feeds that is not empty.
  bool inPiece = false;
  size_t numbersInPiece = 0;
  size_t firstCount = 0;
  bool anyPiece = false;
  bool uneven = false;
  auto endPiece = [&] {
    if (!inPiece) return;
    if (!anyPiece) {
      firstCount = numbersInPiece;
      anyPiece = true;
    } else if (numbersInPiece != firstCount) {
      uneven = true;
    }
    inPiece = false;
    numbersInPiece = 0;
  };
  size_t i = 0;
  while (i < length) {
    char c = text[i];
    if (c == '\n') {
      endPiece();
      ++i;
      continue;
    }
    inPiece = true;
    if (IsBlank(c)) {
      ++i;
    } else if (c == '\r') {
      // The engine blanks a carriage return and the character after it:
      // harmless only when that character is the line feed.
      if (i + 1 < length && text[i + 1] != '\n') return PastedForm::kText;
      ++i;
    } else {
      size_t start = i;
      while (i < length && !IsBlank(text[i]) && text[i] != '\r' && text[i] != '\n') ++i;
      if (!IsNumberWord(text + start, i - start)) return PastedForm::kText;
      ++numbersInPiece;
    }
  }
  endPiece();
  if (!anyPiece || (firstCount == 0 && !uneven)) return PastedForm::kText;
  return uneven ? PastedForm::kUnevenNumbers : PastedForm::kNumbers;
}

}  // namespace ge::clipboard
