/*
 * Turns program text into tokens on demand. Peek skips white space and comments, lexes one token
 * into peek_, records where it ended and puts the position back; Next hands that token out and
 * moves to the recorded end. RawWord bypasses the operator and number rules and reads straight
 * from the current position. Position, line number and line start must move together, since
 * columns are computed from them. The text is borrowed, not copied, so it must outlive the lexer.
 */
#include "lexer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "diagnostics.h"

namespace mtengrt {
namespace interp {
namespace {

// These tests compare plain ASCII ranges, so the locale has no say and bytes above 127 are neither
// space, digit nor letter.
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsIdentStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsIdentChar(char c) { return IsIdentStart(c) || IsDigit(c); }

// One operator spelling. Lex takes the first entry that matches, so the order of the table
// decides: were `./` ahead of `./=`, the latter would split into two tokens.
struct Spelled {
  const char *text;
  Tok kind;
};

// Longest first where one spelling begins another.
constexpr Spelled kOperators[] = {
    {"./=", Tok::kDotNe},     {".==", Tok::kDotEq},    {".<=", Tok::kDotLe},
    {".>=", Tok::kDotGe},     {"==", Tok::kEq},        {"/=", Tok::kNe},
    {"!=", Tok::kNe},         {"<=", Tok::kLe},        {">=", Tok::kGe},
    {".<", Tok::kDotLt},      {".>", Tok::kDotGt},     {".*", Tok::kDotStar},
    {"./", Tok::kDotSlash},   {".^", Tok::kDotCaret},  {".'", Tok::kQuote},
    {"$+", Tok::kDollarPlus}, {"$|", Tok::kDollarBar}, {"$~", Tok::kDollarTilde},
    {";", Tok::kSemi},        {",", Tok::kComma},      {"(", Tok::kLParen},
    {")", Tok::kRParen},      {"[", Tok::kLBracket},   {"]", Tok::kRBracket},
    {"{", Tok::kLBrace},      {"}", Tok::kRBrace},     {":", Tok::kColon},
    {"=", Tok::kAssign},      {"'", Tok::kQuote},      {"^", Tok::kCaret},
    {"+", Tok::kPlus},        {"-", Tok::kMinus},      {"*", Tok::kStar},
    {"/", Tok::kSlash},       {"%", Tok::kPercent},    {"<", Tok::kLt},
    {">", Tok::kGt},          {"|", Tok::kBar},        {"~", Tok::kTilde},
    {".", Tok::kDot},
};

}  // namespace

// Scans the extent of the number by hand first and converts only that range. In `1.*x` the dot is
// left alone and 1 is returned; in `1.5e3` all 5 characters are used.
std::size_t ParseNumber(const char *text, std::size_t length, double &value) {
  std::size_t i = 0;
  while (i < length && IsDigit(text[i])) ++i;
  const std::size_t intDigits = i;
  std::size_t fracDigits = 0;
  if (i < length && text[i] == '.') {
    std::size_t j = i + 1;
    while (j < length && IsDigit(text[j])) ++j;
    fracDigits = j - i - 1;
    // `1.` is a number, but in `1.*x` the dot belongs to the operator.
    const bool dotIsOperator =
        fracDigits == 0 && j < length && std::strchr("*/^'=<>", text[j]) != nullptr;
    // A dot with no digit on either side is not taken, so a lone `.` gives 0 below.
    if (!dotIsOperator && (intDigits > 0 || fracDigits > 0)) i = j;
  }
  if (intDigits == 0 && fracDigits == 0) return 0;
  if (i < length && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < length && (text[j] == '+' || text[j] == '-')) ++j;
    // The exponent counts only if a digit follows: `2e+` ends after the 2, and LexNumber then
    // rejects the `e`.
    if (j < length && IsDigit(text[j])) {
      while (j < length && IsDigit(text[j])) ++j;
      i = j;
    }
  }
  // from_chars ignores the locale, unlike strtod.
  const std::from_chars_result result = std::from_chars(text, text + i, value);
  // from_chars leaves value untouched when out of range, so it has to be set here: 1e400 becomes
  // infinity, 1e-400 becomes 0.
  if (result.ec == std::errc::result_out_of_range) {
    // Beyond the doubles: a negative exponent underflows to 0, anything
    // else overflows to infinity.
    const char *e = nullptr;
    for (std::size_t k = 0; k < i; ++k) {
      if (text[k] == 'e' || text[k] == 'E') e = text + k;
    }
    value = (e != nullptr && e[1] == '-') ? 0.0 : HUGE_VAL;
  } else if (result.ec != std::errc()) {
    return 0;
  }
  return i;
}

// Loops because blanks and the three comment forms can follow one another in any order. Each line
// feed is passed before NewLine is called, since that takes pos_ as the start of the new line.
bool Lexer::SkipSpace() {
  const std::size_t start = pos_;
  for (;;) {
    while (pos_ < length_ && IsSpace(text_[pos_])) {
      ++pos_;
      if (text_[pos_ - 1] == '\n') NewLine();
    }
    if (pos_ + 1 < length_ && text_[pos_] == '/' && text_[pos_ + 1] == '*') {
      const SourcePos startLine = Here();
      pos_ += 2;
      while (pos_ + 1 < length_ && !(text_[pos_] == '*' && text_[pos_ + 1] == '/')) {
        ++pos_;
        if (text_[pos_ - 1] == '\n') NewLine();
      }
      if (pos_ + 1 >= length_) ThrowAt(kSyntaxError, startLine, "Unterminated comment");
      pos_ += 2;
      continue;
    }
    if (pos_ + 1 < length_ && text_[pos_] == '/' && text_[pos_ + 1] == '/') {
      while (pos_ < length_ && text_[pos_] != '\n') ++pos_;
      // The line feed stays for the white space loop, which counts the line.
      continue;
    }
    if (pos_ < length_ && text_[pos_] == '@') {
      const SourcePos startLine = Here();
      ++pos_;
      while (pos_ < length_ && text_[pos_] != '@') {
        ++pos_;
        if (text_[pos_ - 1] == '\n') NewLine();
      }
      if (pos_ >= length_) ThrowAt(kSyntaxError, startLine, "Unterminated comment");
      ++pos_;
      continue;
    }
    return pos_ != start;
  }
}

const Token &Lexer::Peek() {
  if (!peeked_) {
    // The position is put back after lexing so that Save, and RawWord after a peek, start before
    // the peeked token and its leading blanks.
    const std::size_t savedPos = pos_;
    const int savedLine = line_;
    const std::size_t savedLineStart = lineStart_;
    peek_.spaceBefore = SkipSpace();
    Lex(peek_);
    peekEnd_ = pos_;
    peekEndLine_ = line_;
    peekEndLineStart_ = lineStart_;
    pos_ = savedPos;
    line_ = savedLine;
    lineStart_ = savedLineStart;
    peeked_ = true;
  }
  return peek_;
}

Token Lexer::Next() {
  Peek();
  pos_ = peekEnd_;
  line_ = peekEndLine_;
  lineStart_ = peekEndLineStart_;
  peeked_ = false;
  return std::move(peek_);
}

SourcePos Lexer::Here() const noexcept {
  return SourcePos{line_,
                   static_cast<int>(std::min<std::size_t>(pos_ - lineStart_ + 1, INT32_MAX))};
}

// Expects pos_ on the first character of a token. Fields are reset because peek_ is reused and
// Next has moved its text out; spaceBefore is left as the caller set it.
void Lexer::Lex(Token &token) {
  token.line = line_;
  token.column = Here().column;
  token.begin = pos_;
  token.num = 0;
  token.text.clear();
  token.word = Word::kNone;
  if (pos_ >= length_) {
    token.kind = Tok::kEnd;
    token.end = pos_;
    return;
  }
  const char c = text_[pos_];
  if (c == '"') {
    LexString(token);
  } else if (IsDigit(c) || (c == '.' && pos_ + 1 < length_ && IsDigit(text_[pos_ + 1]))) {
    LexNumber(token);
  } else if (IsIdentStart(c)) {
    std::size_t end = pos_;
    while (end < length_ && IsIdentChar(text_[end])) ++end;
    token.kind = Tok::kIdent;
    token.text.assign(text_ + pos_, end - pos_);
    token.word = WordOf(text_ + pos_, end - pos_);
    pos_ = end;
  } else {
    bool found = false;
    for (const Spelled &op : kOperators) {
      const std::size_t n = std::strlen(op.text);
      if (pos_ + n <= length_ && std::memcmp(text_ + pos_, op.text, n) == 0) {
        token.kind = op.kind;
        pos_ += n;
        found = true;
        break;
      }
    }
    if (!found) {
      // Unsigned, so that a byte such as 200 is reported as 200 and not as a negative number.
      const unsigned char u = static_cast<unsigned char>(c);
      char shown[32];
      if (u >= 32 && u < 127) {
        std::snprintf(shown, sizeof shown, "Unexpected character '%c'", c);
      } else {
        std::snprintf(shown, sizeof shown, "Unexpected character code %u", u);
      }
      ThrowAt(kSyntaxError, Here(), shown);
    }
  }
  token.end = pos_;
}

void Lexer::LexString(Token &token) {
  const SourcePos startLine = Here();
  token.kind = Tok::kStr;
  ++pos_;
  for (;;) {
    if (pos_ >= length_) ThrowAt(kSyntaxError, startLine, "Unterminated string");
    const char c = text_[pos_++];
    if (c == '"') break;
    if (c == '\n') NewLine();
    // A backslash that is the last character is kept as is, and the next round reports the
    // unterminated string. Strings may span lines.
    if (c != '\\' || pos_ >= length_) {
      token.text += c;
      continue;
    }
    const char e = text_[pos_++];
    switch (e) {
      case 'n':
        token.text += '\n';
        break;
      case 't':
        token.text += '\t';
        break;
      case 'r':
        token.text += '\r';
        break;
      case '\\':
        token.text += '\\';
        break;
      case '"':
        token.text += '"';
        break;
      default:
        // Not an escape: both characters stay, so "c:\models" keeps its
        // backslash.
        token.text += '\\';
        token.text += e;
        // This line feed was read as the second half of a pair and missed the check above, so it
        // is counted here.
        if (e == '\n') NewLine();
    }
  }
}

void Lexer::LexNumber(Token &token) {
  token.kind = Tok::kNum;
  const std::size_t used = ParseNumber(text_ + pos_, length_ - pos_, token.num);
  if (used == 0) ThrowAt(kSyntaxError, Here(), "Malformed number");
  pos_ += used;
  // `2x` is no number followed by a name: say so rather than reading on.
  if (pos_ < length_ && IsIdentStart(text_[pos_])) {
    ThrowAt(kSyntaxError, Here(), "Malformed number");
  }
}

Token Lexer::RawWord() {
  // Drops any peeked token; its characters are read again as raw text.
  peeked_ = false;
  Token token;
  token.spaceBefore = SkipSpace();
  token.line = line_;
  token.column = Here().column;
  token.begin = pos_;
  // The `;` is not consumed, so the parser still finds it as the next token.
  if (pos_ >= length_ || text_[pos_] == ';') {
    token.kind = Tok::kEnd;
    token.end = pos_;
    return token;
  }
  if (text_[pos_] == '"') {
    LexString(token);
    token.end = pos_;
    return token;
  }
  if (text_[pos_] == '^') {
    ++pos_;
    std::size_t end = pos_;
    while (end < length_ && IsIdentChar(text_[end])) ++end;
    // The scan above also accepts digits, so the first character is checked separately: `^1a`
    // fails.
    if (end == pos_ || !IsIdentStart(text_[pos_]))
      ThrowAt(kSyntaxError, Here(), "Name expected after ^");
    token.kind = Tok::kCaret;
    token.text.assign(text_ + pos_, end - pos_);
    pos_ = end;
    token.end = pos_;
    return token;
  }
  // Comment marks inside a word are ordinary characters, so `dir//name` stays whole; only a
  // leading one is skipped as a comment.
  std::size_t end = pos_;
  while (end < length_ && !IsSpace(text_[end]) && text_[end] != ';') ++end;
  token.kind = Tok::kIdent;
  token.text.assign(text_ + pos_, end - pos_);
  token.word = WordOf(text_ + pos_, end - pos_);
  pos_ = end;
  token.end = pos_;
  return token;
}

namespace {

// By Word, kNone first.
const char *const kWordSpellings[] = {
    "",       "if",     "elseif", "else", "endif",   "do",       "while",   "until",    "endo",
    "for",    "endfor", "proc",   "endp", "local",   "retp",     "break",   "continue", "print",
    "format", "clear",  "output", "run",  "compile", "dlibrary", "dllcall", "errorlog", "rndseed",
    "end",    "stop",   "and",    "or",   "not",     "file",     "reset",   "on",       "off",
};

}  // namespace

// The index in kWordSpellings is the Word value: `EndIf` becomes `endif`, found at 4, which is
// kEndif. A new word needs its spelling at the same place in both lists. The length bounds match
// the shortest and longest spellings and keep the copy within its 8 bytes.
Word WordOf(const char *text, std::size_t length) noexcept {
  if (length < 2 || length > 8) return Word::kNone;
  char lower[8];
  for (std::size_t k = 0; k < length; ++k) {
    const char c = text[k];
    lower[k] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  for (std::size_t w = 1; w < sizeof kWordSpellings / sizeof kWordSpellings[0]; ++w) {
    const char *spelling = kWordSpellings[w];
    if (std::strlen(spelling) == length && std::memcmp(spelling, lower, length) == 0)
      return static_cast<Word>(w);
  }
  return Word::kNone;
}

const char *Spelling(Word word) noexcept { return kWordSpellings[static_cast<std::size_t>(word)]; }

// Quotes the source as written, including quotation marks and escapes, cut to 24 bytes to keep
// messages short.
std::string Lexer::Spelling(const Token &token) const {
  if (token.kind == Tok::kEnd) return "end of text";
  std::size_t n = token.end - token.begin;
  if (n > 24) n = 24;
  return std::string(text_ + token.begin, n);
}

}  // namespace interp
}  // namespace mtengrt
