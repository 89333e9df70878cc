// Tokens of program text. The lexer works on demand, one token ahead, so the
// parser can read the raw words of statements such as `run path;` and can
// back up to a saved position (to tell `x = 1;` from an expression).
#ifndef VANTREL_ENGINE_MTENGRT_INTERP_LEXER_H
#define VANTREL_ENGINE_MTENGRT_INTERP_LEXER_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "diagnostics.h"

namespace mtengrt {
namespace interp {

enum class Tok : std::uint8_t {
  kEnd,
  kNum,
  kStr,
  kIdent,
  kSemi,
  kComma,
  kLParen,
  kRParen,
  kLBracket,
  kRBracket,
  kLBrace,
  kRBrace,
  kColon,
  kAssign,
  kDot,
  kQuote,
  kCaret,
  kPlus,
  kMinus,
  kStar,
  kSlash,
  kDotStar,
  kDotSlash,
  kPercent,
  kDotCaret,
  kEq,
  kNe,
  kLt,
  kGt,
  kLe,
  kGe,
  kDotEq,
  kDotNe,
  kDotLt,
  kDotGt,
  kDotLe,
  kDotGe,
  kDollarPlus,
  kDollarBar,
  kDollarTilde,
  kBar,
  kTilde,
};

// The words the parser acts on, found by the lexer in any letter case
// (a name token's `word`; kNone for every other name). Statement keywords,
// operator words and the words of `output`.
enum class Word : std::uint8_t {
  kNone,
  kIf,
  kElseif,
  kElse,
  kEndif,
  kDo,
  kWhile,
  kUntil,
  kEndo,
  kFor,
  kEndfor,
  kProc,
  kEndp,
  kLocal,
  kRetp,
  kBreak,
  kContinue,
  kPrint,
  kFormat,
  kClear,
  kOutput,
  kRun,
  kCompile,
  kDlibrary,
  kDllcall,
  kErrorlog,
  kRndseed,
  kEnd,
  kStop,
  kAnd,
  kOr,
  kNot,
  kFile,
  kReset,
  kOn,
  kOff,
};

struct Token {
  Tok kind = Tok::kEnd;
  bool spaceBefore = false;  // white space or a comment right before it
  int line = 1;
  int column = 1;         // of its first character, counted in bytes from 1
  std::size_t begin = 0;  // its characters in the text
  std::size_t end = 0;
  double num = 0;           // kNum
  std::string text;         // kStr: the text with escapes applied; kIdent: the name
  Word word = Word::kNone;  // kIdent
  SourcePos at() const noexcept { return SourcePos{line, column}; }
};

// The word `text` spells, ignoring letter case, or kNone.
Word WordOf(const char *text, std::size_t length) noexcept;
// The word in lower case.
const char *Spelling(Word word) noexcept;

class Lexer {
 public:
  Lexer(const char *text, std::size_t length) : text_(text), length_(length) {}

  // The next token, without taking it. Fails with kSyntaxError on a
  // character that starts no token or on an unterminated string or comment.
  const Token &Peek();
  Token Next();

  struct Mark {
    std::size_t pos;
    int line;
    std::size_t lineStart;
  };
  Mark Save() const noexcept { return Mark{pos_, line_, lineStart_}; }
  void Restore(Mark mark) noexcept {
    pos_ = mark.pos;
    line_ = mark.line;
    lineStart_ = mark.lineStart;
    peeked_ = false;
  }

  // A raw word at the current position (no token may be peeked): `^name`
  // gives kind kCaret with the name, a quoted text kStr, anything else the
  // characters up to white space or `;` as kIdent. kEnd when none is there.
  Token RawWord();

  SourcePos at() { return Peek().at(); }
  // The characters of a token, for messages.
  std::string Spelling(const Token &token) const;

 private:
  // Skips white space and comments; true when it skipped anything.
  bool SkipSpace();
  void Lex(Token &token);
  void LexString(Token &token);
  void LexNumber(Token &token);
  // The position of pos_; a line feed just passed starts a new line.
  SourcePos Here() const noexcept;
  void NewLine() noexcept {
    ++line_;
    lineStart_ = pos_;
  }

  const char *text_;
  std::size_t length_;
  std::size_t pos_ = 0;
  int line_ = 1;
  std::size_t lineStart_ = 0;  // where line_ begins
  bool peeked_ = false;
  Token peek_;
  std::size_t peekEnd_ = 0;
  int peekEndLine_ = 1;
  std::size_t peekEndLineStart_ = 0;
};

// Parses a decimal number (digits, optional fraction, optional exponent) at
// text[0..length); gives the characters used, 0 when none.
std::size_t ParseNumber(const char *text, std::size_t length, double &value);

}  // namespace interp
}  // namespace mtengrt

#endif  // VANTREL_ENGINE_MTENGRT_INTERP_LEXER_H
