/*
 * Turns program text into a Unit, by recursive descent with one method for each statement form and
 * each level of operator precedence. Nodes live in one vector and refer to each other by index,
 * and children are added before their parents because Add works out a node's depth from theirs.
 * Names used inside a procedure are noted and settled as local or global at its endp, since a
 * local statement may follow the use. A few members carry context between methods: the current
 * procedure, the loop and nesting counts, and flags for print spacing, several results and
 * trailing transposes. Any error ends the parse with an exception, to which Compile adds the
 * source line.
 */
#include "parser.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "../checked_size.h"
#include "../names.h"
#include "../records.h"
#include "builtin_ids.h"
#include "diagnostics.h"
#include "lexer.h"
#include "stack_limit.h"

namespace mtengrt {
namespace interp {
namespace {

// Changes only the letters A to Z, independently of the locale, and leaves other bytes as they
// are. Keys made here are what names are compared by, so MyVar and myvar are the same variable.
std::string Lower(const std::string &text) {
  std::string key(text);
  for (char &c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}

// A name met inside a procedure, resolved when its end is reached.
struct Pending {
  // Index of a node in the unit, made as a kGlobal with its symbol still to be filled in.
  std::int32_t node;
  std::string key;
};

// Lives in ParseProc while one procedure is read, and proc_ points to it during the body. A name's
// position in slots is its slot number.
struct ProcScope {
  ProcDef def;
  std::vector<std::string> slots;  // arguments, then locals
  std::vector<Pending> pending;
};

class Parser {
 public:
  Parser(const char *text, std::size_t length)
      : lex_(text, length), unit_(std::make_shared<Unit>()) {
    unit_->source.assign(text, length);
  }

  // Statements are parsed at depth 0, the one depth at which a procedure may be defined. A result
  // of -1 means there is nothing to run and is left out of the body.
  std::shared_ptr<const Unit> Run() {
    std::vector<std::int32_t> statements;
    while (lex_.Peek().kind != Tok::kEnd) {
      const std::int32_t s = ParseStatement(0);
      if (s >= 0) statements.push_back(s);
    }
    unit_->body = MakeList(NodeKind::kBlock, lex_.at(), statements);
    return unit_;
  }

 private:
  // ---- Nodes ----

  std::int32_t Add(Node node) {
    int depth = 0;
    auto child = [&](std::int32_t i) {
      if (i >= 0) depth = std::max(depth, static_cast<int>(depth_[static_cast<std::size_t>(i)]));
    };
    child(node.a);
    child(node.b);
    child(node.c);
    for (std::int32_t k = 0; k < node.count; ++k) {
      child(unit_->lists[static_cast<std::size_t>(node.list + k)]);
    }
    // The tree can grow deep without the parser recursing, so the nesting count alone is no bound.
    // In 1+1+1+1 the loop in ParseLevel builds three binary nodes on top of a leaf, which is depth
    // 4, while nest_ stays the same.
    if (depth + 1 > kMaxTreeDepth)
      ThrowAt(kNestingTooDeep, SourcePos{node.line, node.column},
              "Expression or block nested too deeply");
    // Keeps each node index well within 32 bits.
    if (unit_->nodes.size() >= static_cast<std::size_t>(INT32_MAX / 2)) {
      ThrowAt(kTooLarge, SourcePos{node.line, node.column}, "Program too large");
    }
    unit_->nodes.push_back(node);
    // Kept in step with nodes, one entry each. The value is stored in 16 bits, so kMaxTreeDepth
    // must not go above 65535.
    depth_.push_back(static_cast<std::uint16_t>(depth + 1));
    return static_cast<std::int32_t>(unit_->nodes.size() - 1);
  }

  // An operand of -1 means that the node has no such child.
  std::int32_t Make(NodeKind kind, SourcePos line, std::int32_t a = -1, std::int32_t b = -1,
                    std::int32_t c = -1, std::uint8_t op = 0) {
    Node node;
    node.kind = kind;
    node.line = line.line;
    node.column = line.column;
    node.a = a;
    node.b = b;
    node.c = c;
    node.op = op;
    return Add(node);
  }

  // For nodes with any number of children. They take up one unbroken stretch of lists, so callers
  // gather the items first: in f(g(1), 2) the stretch for g is written while the arguments of f
  // are still being read.
  std::int32_t MakeList(NodeKind kind, SourcePos line, const std::vector<std::int32_t> &items,
                        std::int32_t a = -1, std::int32_t b = -1, std::uint8_t op = 0) {
    Node node;
    node.kind = kind;
    node.line = line.line;
    node.column = line.column;
    node.a = a;
    node.b = b;
    node.op = op;
    node.list = static_cast<std::int32_t>(unit_->lists.size());
    node.count = static_cast<std::int32_t>(items.size());
    // The items must be in place before Add, which reads them through node.list to find the depth.
    unit_->lists.insert(unit_->lists.end(), items.begin(), items.end());
    return Add(node);
  }

  std::int32_t Num(double value, SourcePos line) {
    Node node;
    node.kind = NodeKind::kNum;
    node.line = line.line;
    node.column = line.column;
    node.num = value;
    return Add(node);
  }

  // Equal texts share one entry, so the index can stand for the text. Literals, file names and the
  // names of called procedures all go into this table.
  std::int32_t InternString(const std::string &text) {
    const auto it = stringIndex_.find(text);
    if (it != stringIndex_.end()) return it->second;
    unit_->strings.push_back(text);
    const auto index = static_cast<std::int32_t>(unit_->strings.size() - 1);
    stringIndex_.emplace(text, index);
    return index;
  }

  std::int32_t Str(const std::string &text, SourcePos line) {
    Node node;
    node.kind = NodeKind::kStr;
    node.line = line.line;
    node.column = line.column;
    node.sym = InternString(text);
    return Add(node);
  }

  // Gives each global one number, in order of first registration. The key must already be in lower
  // case, or the same variable would get two numbers.
  std::int32_t GlobalIndex(const std::string &key) {
    const auto it = globalIndex_.find(key);
    if (it != globalIndex_.end()) return it->second;
    unit_->globals.push_back(key);
    const auto index = static_cast<std::int32_t>(unit_->globals.size() - 1);
    globalIndex_.emplace(key, index);
    return index;
  }

  // A variable reference; inside a procedure resolved at its end.
  std::int32_t Var(const std::string &name, SourcePos line) {
    const std::string key = Lower(name);
    if (IsKeyword(key)) ThrowAt(kSyntaxError, line, "Keyword used as a name: " + Shown(name));
    Node node;
    node.kind = NodeKind::kGlobal;
    node.line = line.line;
    node.column = line.column;
    if (proc_ == nullptr) {
      node.sym = GlobalIndex(key);
      return Add(node);
    }
    // Whether the name is an argument, a local or a global is not known yet, so the node goes in
    // as a kGlobal and ParseProc completes it.
    const std::int32_t index = Add(node);
    proc_->pending.push_back(Pending{index, key});
    return index;
  }

  // A variable that is assigned: never a built-in's reserved name.
  std::int32_t Target(const Token &token) {
    const std::string key = Lower(token.text);
    // ParsePrimary reads these two names as built-ins wherever they appear, so a variable of that
    // name could be set but not read.
    if (key == "key" || key == "keyw") {
      ThrowAt(kSyntaxError, token.at(), "Cannot assign to the built-in " + key);
    }
    return Var(token.text, token.at());
  }

  // ---- Tokens ----

  bool PeekIs(Tok kind) { return lex_.Peek().kind == kind; }

  bool PeekWord(Word word) {
    const Token &t = lex_.Peek();
    return t.kind == Tok::kIdent && t.word == word;
  }

  // Reports the token that is next in line, so it must be called before that token is consumed.
  [[noreturn]] void Unexpected(const char *expected) {
    const Token &t = lex_.Peek();
    ThrowAt(kSyntaxError, t.at(),
            std::string(expected) + " expected, found '" + lex_.Spelling(t) + "'");
  }

  Token Expect(Tok kind, const char *what) {
    if (!PeekIs(kind)) Unexpected(what);
    return lex_.Next();
  }

  void ExpectWord(Word word) {
    if (!PeekWord(word)) Unexpected(Spelling(word));
    lex_.Next();
  }

  // The `;` that ends a statement; true when a second one follows at once
  // (`;;`: no line feed after what the statement prints).
  bool EndStatement() {
    Expect(Tok::kSemi, "';'");
    const Token &t = lex_.Peek();
    // A second semicolon after white space is left alone and is parsed as an empty statement.
    // Statements that print nothing take in `;;` just the same and ignore the answer.
    if (t.kind == Tok::kSemi && !t.spaceBefore) {
      lex_.Next();
      return true;
    }
    return false;
  }

  // Counts one level of recursion for as long as it is in scope. Methods that can call themselves
  // without passing through ParseExpression or ParseBlock need one of their own, as otherwise a
  // long run of signs or nots would recurse unchecked.
  struct Nest {
    explicit Nest(Parser &p) : parser(p) {
      // The check comes before the increment, because the destructor does not run when the
      // constructor throws. The measured stack is tested as well as the count.
      if (parser.nest_ + 1 > kMaxNesting || parser.stack_.Exceeded()) {
        ThrowAt(kNestingTooDeep, parser.lex_.at(), "Program nested too deeply");
      }
      ++parser.nest_;
    }
    ~Nest() { --parser.nest_; }
    Parser &parser;
  };

  // Within parentheses, brackets and braces white space never ends a print
  // item.
  struct Enclosed {
    // The earlier setting is put back at the end, so the print rule applies again after the
    // closing bracket. In print (a -b) c the first item is a difference, while print a -b has the
    // two items a and -b.
    explicit Enclosed(Parser &p) : parser(p), saved(p.spaceEnds_) { p.spaceEnds_ = false; }
    ~Enclosed() { parser.spaceEnds_ = saved; }
    Parser &parser;
    bool saved;
  };

  // An operator that continues the expression: in a print item, not one
  // after white space.
  bool Continues() { return !(spaceEnds_ && lex_.Peek().spaceBefore); }

  // ---- Statements ----

  // A block of statements up to one of `ends` (keywords); the end itself is
  // left for the caller.
  std::int32_t ParseBlock(int depth, std::initializer_list<Word> ends) {
    Nest nest(*this);
    const SourcePos line = lex_.at();
    std::vector<std::int32_t> statements;
    for (;;) {
      const Token &t = lex_.Peek();
      if (t.kind == Tok::kEnd) {
        std::string names;
        // Builds a message such as "elseif or else or endif" from the words that could have closed
        // the block.
        for (Word e : ends) names += std::string(names.empty() ? "" : " or ") + Spelling(e);
        Unexpected(names.c_str());
      }
      if (t.kind == Tok::kIdent && t.word != Word::kNone) {
        bool isEnd = false;
        // A closing word that belongs to another construct does not end the block. An endo inside
        // an if goes on to ParseStatement, which reports it.
        for (Word e : ends) isEnd = isEnd || t.word == e;
        if (isEnd) break;
      }
      const std::int32_t s = ParseStatement(depth);
      if (s >= 0) statements.push_back(s);
    }
    return MakeList(NodeKind::kBlock, line, statements);
  }

  // One statement, or -1 for one that leaves nothing to run.
  std::int32_t ParseStatement(int depth) {
    const Token &t = lex_.Peek();
    const SourcePos line = t.at();
    if (t.kind == Tok::kSemi) {
      lex_.Next();
      return -1;
    }
    // An opening brace can start a list of targets or a matrix literal, and it takes a look ahead
    // to tell which.
    if (t.kind == Tok::kLBrace && IsMultiAssign()) return ParseMultiAssign();
    if (t.kind != Tok::kIdent) return ParseExpressionStatement();
    // Statements open with their word, which the lexer has found.
    const Word word = t.word;
    switch (word) {
      case Word::kIf:
        return ParseIf(depth);
      case Word::kDo:
        return ParseLoop(depth);
      case Word::kFor:
        return ParseFor(depth);
      case Word::kProc:
        return ParseProc(depth);
      case Word::kLocal:
        return ParseLocal();
      case Word::kRetp:
        return ParseRetp();
      case Word::kBreak:
      case Word::kContinue:
        lex_.Next();
        // The count cannot be carried over from a loop outside the procedure, since procedures are
        // accepted at the top level only.
        if (loops_ == 0)
          ThrowAt(kMisplacedStatement, line, std::string(Spelling(word)) + " outside a loop");
        EndStatement();
        return Make(word == Word::kBreak ? NodeKind::kBreak : NodeKind::kContinue, line);
      case Word::kPrint:
        return ParsePrint();
      case Word::kFormat:
        return ParseFormat();
      case Word::kClear:
        return ParseClear();
      case Word::kOutput:
        return ParseOutput();
      case Word::kRun: {
        lex_.Next();
        const std::int32_t path = RawOperand("file name");
        EndStatement();
        return Make(NodeKind::kRun, line, path);
      }
      case Word::kCompile: {
        lex_.Next();
        const std::int32_t source = RawOperand("file name");
        std::int32_t target = -1;
        // The second name is optional, and the target stays -1 without it.
        if (!RawAtEnd()) target = RawOperand("file name");
        EndStatement();
        return Make(NodeKind::kCompile, line, source, target);
      }
      case Word::kDlibrary: {
        lex_.Next();
        std::vector<std::int32_t> names;
        while (!RawAtEnd()) names.push_back(RawOperand("library name"));
        if (names.empty()) Unexpected("library name");
        EndStatement();
        return MakeList(NodeKind::kDlibrary, line, names);
      }
      case Word::kDllcall:
        return ParseDllcall();
      case Word::kErrorlog:
      case Word::kRndseed: {
        lex_.Next();
        const std::int32_t e = ParseExpression();
        EndStatement();
        return Make(word == Word::kErrorlog ? NodeKind::kErrorlog : NodeKind::kRndseed, line, e);
      }
      case Word::kEnd:
      case Word::kStop:
        lex_.Next();
        EndStatement();
        return Make(NodeKind::kEnd, line);
      // The methods for the opening statements consume these words themselves, so one that arrives
      // here has nothing to close.
      case Word::kElseif:
      case Word::kElse:
      case Word::kEndif:
      case Word::kEndo:
      case Word::kEndfor:
      case Word::kEndp:
      case Word::kWhile:
      case Word::kUntil:
        ThrowAt(kSyntaxError, line,
                "'" + std::string(Spelling(word)) + "' without its opening statement");
      default:
        break;
    }
    return ParseAssignOrExpression();
  }

  std::int32_t ParseExpressionStatement() {
    const SourcePos line = lex_.at();
    const std::int32_t e = ParseExpression();
    const bool noLineFeed = EndStatement();
    return Make(NodeKind::kExprStmt, line, e, -1, -1, noLineFeed ? 1 : 0);
  }

  // Reads a name and an optional index, then looks for `=`. If there is none, the lexer goes back
  // to the start and the text is read again as an expression. Index nodes from the first reading
  // stay in the unit but no statement refers to them.
  std::int32_t ParseAssignOrExpression() {
    const Lexer::Mark mark = lex_.Save();
    const Token name = lex_.Next();
    std::vector<std::int32_t> index;
    bool indexed = false;
    // The bracket must follow the name directly, the same rule that ParsePostfix applies when an
    // index is read.
    if (PeekIs(Tok::kLBracket) && !lex_.Peek().spaceBefore) {
      lex_.Next();
      Enclosed enclosed(*this);
      index = ParseIndexItems();
      Expect(Tok::kRBracket, "']'");
      indexed = true;
    }
    if (!PeekIs(Tok::kAssign)) {
      lex_.Restore(mark);
      return ParseExpressionStatement();
    }
    lex_.Next();
    // The index items were made before the target: only the order of
    // creation matters (children before parents), not the order here.
    const std::int32_t target = Target(name);
    const std::int32_t value = ParseExpression();
    EndStatement();
    if (indexed) return MakeList(NodeKind::kAssignIndex, name.at(), index, target, value);
    return Make(NodeKind::kAssign, name.at(), target, value);
  }

  // Looks ahead for `{ name, name } =` and puts the lexer back whatever the answer is, without
  // making nodes. A literal such as { 1 2 } is ruled out at its first number.
  bool IsMultiAssign() {
    const Lexer::Mark mark = lex_.Save();
    bool result = false;
    lex_.Next();  // {
    for (;;) {
      if (!PeekIs(Tok::kIdent)) break;
      lex_.Next();
      if (PeekIs(Tok::kComma)) {
        lex_.Next();
        continue;
      }
      if (PeekIs(Tok::kRBrace)) {
        lex_.Next();
        result = PeekIs(Tok::kAssign);
      }
      break;
    }
    lex_.Restore(mark);
    return result;
  }

  // The right side must be a single call. In { a, b } = f(x) + 1 the finished node is a binary
  // one, so it is refused even though the call itself was accepted.
  std::int32_t ParseMultiAssign() {
    const SourcePos line = lex_.Next().at();  // {
    std::vector<std::int32_t> targets;
    for (;;) {
      targets.push_back(Target(Expect(Tok::kIdent, "name")));
      if (PeekIs(Tok::kComma)) {
        lex_.Next();
        continue;
      }
      break;
    }
    Expect(Tok::kRBrace, "'}'");
    Expect(Tok::kAssign, "'='");
    severalResults_ = true;  // for the first primary only
    const std::int32_t call = ParseExpression();
    const Node &node = unit_->nodes[static_cast<std::size_t>(call)];
    if (node.kind == NodeKind::kBuiltin) {
      const BuiltinInfo &info = InfoOf(static_cast<Builtin>(node.sym));
      // The number of results of a built-in is known here and must equal the number of names. For
      // a procedure call no count is compared at this point.
      if (info.results != static_cast<std::int32_t>(targets.size())) {
        ThrowAt(kResultCount, line,
                std::string(info.name) + " gives " + std::to_string(info.results) +
                    (info.results == 1 ? " result" : " results") + " for " +
                    std::to_string(targets.size()) + " names");
      }
    } else if (node.kind != NodeKind::kCall) {
      ThrowAt(kSyntaxError, line, "A procedure call must give several results");
    }
    EndStatement();
    return MakeList(NodeKind::kMultiAssign, line, targets, call);
  }

  // Gathers the conditions and blocks first and then chains them into kIf nodes, each of which
  // holds the following test or the else block as its third child.
  std::int32_t ParseIf(int depth) {
    const SourcePos line = lex_.Next().at();
    std::vector<std::int32_t> conditions;
    std::vector<std::int32_t> blocks;
    std::vector<SourcePos> lines;
    conditions.push_back(ParseExpression());
    lines.push_back(line);
    EndStatement();
    blocks.push_back(ParseBlock(depth + 1, {Word::kElseif, Word::kElse, Word::kEndif}));
    std::int32_t elseBlock = -1;
    for (;;) {
      // ParseBlock has stopped at elseif, else or endif, so a token that is neither of the first
      // two must be the endif.
      const Token t = lex_.Next();
      if (t.word == Word::kElseif) {
        lines.push_back(t.at());
        conditions.push_back(ParseExpression());
        EndStatement();
        blocks.push_back(ParseBlock(depth + 1, {Word::kElseif, Word::kElse, Word::kEndif}));
        continue;
      }
      if (t.word == Word::kElse) {
        EndStatement();
        elseBlock = ParseBlock(depth + 1, {Word::kEndif});
        ExpectWord(Word::kEndif);
      }
      EndStatement();
      break;
    }
    std::int32_t next = elseBlock;
    // Runs from the last test to the first, because a node can refer only to nodes that exist. For
    // if a, elseif b, else the node for b is made first with the else block, and the node for a
    // then refers to it. Each elseif adds a level of tree depth.
    for (std::size_t k = conditions.size(); k-- > 0;) {
      next = Make(NodeKind::kIf, lines[k], conditions[k], blocks[k], next);
    }
    return next;
  }

  // Both loop forms make the same node, with op 1 for until and 0 for while.
  std::int32_t ParseLoop(int depth) {
    const SourcePos line = lex_.Next().at();
    std::uint8_t until = 0;
    if (PeekWord(Word::kUntil)) {
      until = 1;
    } else if (!PeekWord(Word::kWhile)) {
      Unexpected("while or until");
    }
    lex_.Next();
    const std::int32_t condition = ParseExpression();
    EndStatement();
    // Counted for the body only, so that break and continue are accepted there and refused again
    // after the endo.
    ++loops_;
    const std::int32_t body = ParseBlock(depth + 1, {Word::kEndo});
    --loops_;
    ExpectWord(Word::kEndo);
    EndStatement();
    return Make(NodeKind::kLoop, line, condition, body, -1, until);
  }

  std::int32_t ParseFor(int depth) {
    const SourcePos line = lex_.Next().at();
    const std::int32_t variable = Target(Expect(Tok::kIdent, "loop variable"));
    Expect(Tok::kLParen, "'('");
    std::vector<std::int32_t> bounds;
    {
      Enclosed enclosed(*this);
      bounds.push_back(ParseExpression());
      Expect(Tok::kComma, "','");
      bounds.push_back(ParseExpression());
      if (PeekIs(Tok::kComma)) {
        lex_.Next();
        bounds.push_back(ParseExpression());
      } else {
        // A missing step is filled in as the number 1, so the list has three bounds in either
        // case: (1, 10) is stored as 1, 10, 1.
        bounds.push_back(Num(1, line));
      }
    }
    Expect(Tok::kRParen, "')'");
    EndStatement();
    ++loops_;
    const std::int32_t body = ParseBlock(depth + 1, {Word::kEndfor});
    --loops_;
    ExpectWord(Word::kEndfor);
    EndStatement();
    return MakeList(NodeKind::kFor, line, bounds, variable, body);
  }

  std::int32_t ParseProc(int depth) {
    const SourcePos line = lex_.Next().at();
    // Inside a loop or an if the depth is above 0, so a definition there is refused as well as one
    // within another procedure.
    if (depth != 0 || proc_ != nullptr) {
      ThrowAt(kMisplacedStatement, line, "A procedure must be defined at the top level");
    }
    ProcScope scope;
    scope.def.line = line.line;
    scope.def.results = 1;
    if (PeekIs(Tok::kLParen)) {
      lex_.Next();
      const Token count = Expect(Tok::kNum, "number of results");
      // The range is tested before the cast to int, which would be undefined for a huge number.
      // The last comparison then refuses a fraction such as 2.5.
      if (count.num < 0 || count.num > 255 || count.num != static_cast<int>(count.num)) {
        ThrowAt(kSyntaxError, line, "Invalid number of results");
      }
      scope.def.results = static_cast<std::int32_t>(count.num);
      Expect(Tok::kRParen, "')'");
      Expect(Tok::kAssign, "'='");
    }
    const Token name = Expect(Tok::kIdent, "procedure name");
    scope.def.key = Lower(name.text);
    if (IsKeyword(scope.def.key) || FindBuiltin(scope.def.key) >= 0) {
      ThrowAt(kSyntaxError, line, "Not a procedure name: " + Shown(name.text));
    }
    for (const ProcDef &other : unit_->procs) {
      if (other.key == scope.def.key) {
        ThrowAt(kSyntaxError, line, "Procedure defined twice: " + Shown(name.text));
      }
    }
    if (PeekIs(Tok::kLParen)) {
      lex_.Next();
      if (!PeekIs(Tok::kRParen)) {
        for (;;) {
          const Token arg = Expect(Tok::kIdent, "argument name");
          AddSlot(scope, arg);
          if (!PeekIs(Tok::kComma)) break;
          lex_.Next();
        }
      }
      Expect(Tok::kRParen, "')'");
    }
    // Taken before the body is read, while slots holds just the arguments. With arguments a and b
    // and a local c, args is 2, c gets slot 2 and the final slot count is 3.
    scope.def.args = static_cast<std::int32_t>(scope.slots.size());
    EndStatement();
    proc_ = &scope;
    const std::int32_t body = ParseBlock(1, {Word::kEndp});
    // Cleared before the scope is resolved, so that the names that follow are registered as
    // globals at once.
    proc_ = nullptr;
    ExpectWord(Word::kEndp);
    EndStatement();
    // Every name that is no argument or local is a global.
    for (const Pending &p : scope.pending) {
      // The node is changed where it stands, so parents that refer to its index need no update. By
      // now all local statements have been read, including those that came after a use of the
      // name.
      Node &node = unit_->nodes[static_cast<std::size_t>(p.node)];
      const auto slot = std::find(scope.slots.begin(), scope.slots.end(), p.key);
      if (slot != scope.slots.end()) {
        node.kind = NodeKind::kLocal;
        node.sym = static_cast<std::int32_t>(slot - scope.slots.begin());
      } else {
        node.sym = GlobalIndex(p.key);
      }
    }
    scope.def.slots = static_cast<std::int32_t>(scope.slots.size());
    scope.def.names = scope.slots;
    scope.def.body = body;
    unit_->procs.push_back(scope.def);
    // The procedure itself is stored in procs while parsing, and running its definition does
    // nothing.
    return Make(NodeKind::kNop, line);
  }

  // Arguments and locals share one list, so a local cannot repeat an argument's name. Names of
  // built-ins other than key and keyw are allowed, since a name without a parenthesis is read as a
  // variable.
  void AddSlot(ProcScope &scope, const Token &name) {
    const std::string key = Lower(name.text);
    if (IsKeyword(key) || key == "key" || key == "keyw") {
      ThrowAt(kSyntaxError, name.at(), "Not a variable name: " + Shown(name.text));
    }
    if (std::find(scope.slots.begin(), scope.slots.end(), key) != scope.slots.end()) {
      ThrowAt(kSyntaxError, name.at(), "Name declared twice: " + Shown(name.text));
    }
    if (scope.slots.size() >= static_cast<std::size_t>(kMaxSlots))
      ThrowAt(kTooLarge, name.at(), "Too many locals");
    scope.slots.push_back(key);
  }

  // Leaves no node behind and only extends the procedure's slots. Inside a nested block the names
  // still belong to the whole procedure.
  std::int32_t ParseLocal() {
    const SourcePos line = lex_.Next().at();
    if (proc_ == nullptr) ThrowAt(kMisplacedStatement, line, "local outside a procedure");
    for (;;) {
      AddSlot(*proc_, Expect(Tok::kIdent, "local name"));
      if (!PeekIs(Tok::kComma)) break;
      lex_.Next();
    }
    EndStatement();
    return -1;
  }

  std::int32_t ParseRetp() {
    const SourcePos line = lex_.Next().at();
    if (proc_ == nullptr) ThrowAt(kMisplacedStatement, line, "retp outside a procedure");
    std::vector<std::int32_t> values;
    if (PeekIs(Tok::kLParen)) {
      lex_.Next();
      Enclosed enclosed(*this);
      // Both retp; and retp(); give an empty list of values.
      if (!PeekIs(Tok::kRParen)) values = ParseArguments();
      Expect(Tok::kRParen, "')'");
    }
    EndStatement();
    return MakeList(NodeKind::kRetp, line, values);
  }

  std::int32_t ParsePrint() {
    const SourcePos line = lex_.Next().at();
    std::vector<std::int32_t> items;
    const bool saved = spaceEnds_;
    // With this set, white space before an operator ends the item, so print a b+c has the two
    // items a and b+c. Each item is a full expression.
    spaceEnds_ = true;
    while (!PeekIs(Tok::kSemi) && !PeekIs(Tok::kEnd)) items.push_back(ParseExpression());
    spaceEnds_ = saved;
    const bool noLineFeed = EndStatement();
    return MakeList(NodeKind::kPrint, line, items, -1, -1, noLineFeed ? 1 : 0);
  }

  std::int32_t ParseFormat() {
    const SourcePos line = lex_.Next().at();
    // Flags such as /rd are accepted and have no effect.
    while (PeekIs(Tok::kSlash)) {
      lex_.Next();
      Expect(Tok::kIdent, "format flag");
    }
    std::int32_t width = -1;
    std::int32_t precision = -1;
    if (!PeekIs(Tok::kSemi)) {
      width = ParseExpression();
      if (PeekIs(Tok::kComma)) {
        lex_.Next();
        precision = ParseExpression();
      }
    }
    EndStatement();
    // With flags alone, or with nothing at all, there is no width to set and the statement leaves
    // no node.
    if (width < 0) return -1;
    return Make(NodeKind::kFormat, line, width, precision);
  }

  std::int32_t ParseClear() {
    const SourcePos line = lex_.Next().at();
    std::vector<std::int32_t> targets;
    for (;;) {
      targets.push_back(Target(Expect(Tok::kIdent, "name")));
      if (!PeekIs(Tok::kComma)) break;
      lex_.Next();
    }
    EndStatement();
    return MakeList(NodeKind::kClear, line, targets);
  }

  bool RawAtEnd() {
    const Token &t = lex_.Peek();
    return t.kind == Tok::kSemi || t.kind == Tok::kEnd;
  }

  // A file or library name: ^name (a string variable), a quoted text, or
  // the raw characters up to white space or `;`.
  std::int32_t RawOperand(const char *what) {
    const Token word = lex_.RawWord();
    switch (word.kind) {
      case Tok::kEnd:
        // Throws and does not return, so control does not reach the next case.
        Unexpected(what);
      case Tok::kCaret:
        return Var(word.text, word.at());
      default:
        return Str(word.text, word.at());
    }
  }

  // Accepts a file name, a mode word or both, as in output file = name reset. With a name alone
  // the mode stays kOutputNameOnly, and with neither it is an error.
  std::int32_t ParseOutput() {
    const SourcePos line = lex_.Next().at();
    std::int32_t path = -1;
    std::uint8_t mode = kOutputNameOnly;
    if (PeekWord(Word::kFile)) {
      lex_.Next();
      Expect(Tok::kAssign, "'='");
      path = RawOperand("file name");
    }
    if (PeekWord(Word::kReset)) {
      mode = kOutputReset;
    } else if (PeekWord(Word::kOn)) {
      mode = kOutputOn;
    } else if (PeekWord(Word::kOff)) {
      mode = kOutputOff;
    } else if (path < 0) {
      Unexpected("file, on, off or reset");
    }
    // The mode word has only been peeked at so far and is consumed here.
    if (mode != kOutputNameOnly) lex_.Next();
    EndStatement();
    return Make(NodeKind::kOutput, line, path, -1, -1, mode);
  }

  std::int32_t ParseDllcall() {
    const SourcePos line = lex_.Next().at();
    std::uint8_t keep = 0;
    if (PeekIs(Tok::kMinus)) {
      lex_.Next();
      const Token flag = Expect(Tok::kIdent, "option");
      if (Lower(flag.text) != "r") ThrowAt(kSyntaxError, line, "Unknown dllcall option");
      keep = 1;
    }
    const Token name = Expect(Tok::kIdent, "function name");
    std::vector<std::int32_t> args;
    if (PeekIs(Tok::kLParen)) {
      lex_.Next();
      Enclosed enclosed(*this);
      if (!PeekIs(Tok::kRParen)) args = ParseArguments();
      Expect(Tok::kRParen, "')'");
    }
    EndStatement();
    Node node;
    node.kind = NodeKind::kDllcall;
    node.line = line.line;
    node.column = line.column;
    node.op = keep;
    if (keep != 0) {
      // The result goes to the global _dllresult, also inside a procedure.
      Node result;
      result.kind = NodeKind::kGlobal;
      result.line = line.line;
      result.column = line.column;
      // Registered directly and not through Var, which would put the name on the pending list and
      // let a local of the same name take the result.
      result.sym = GlobalIndex("_dllresult");
      node.a = Add(result);
    }
    // The function name keeps its spelling, unlike the names of procedures, which are stored in
    // lower case.
    node.sym = InternString(name.text);
    node.list = static_cast<std::int32_t>(unit_->lists.size());
    node.count = static_cast<std::int32_t>(args.size());
    unit_->lists.insert(unit_->lists.end(), args.begin(), args.end());
    return Add(node);
  }

  // ---- Expressions ----

  std::vector<std::int32_t> ParseArguments() {
    std::vector<std::int32_t> args;
    for (;;) {
      args.push_back(ParseExpression());
      if (!PeekIs(Tok::kComma)) break;
      lex_.Next();
    }
    return args;
  }

  // Entry to the precedence levels, loosest first: or, and, not, relations, text joins, |, ~,
  // sums, products, signs, powers and last the postfix forms. The signs lie outside the powers, so
  // -2^2 is -(2^2), which is -4.
  std::int32_t ParseExpression() {
    Nest nest(*this);
    return ParseOr();
  }

  std::int32_t ParseOr() {
    std::int32_t left = ParseAnd();
    while (PeekWord(Word::kOr) && Continues()) {
      const SourcePos line = lex_.Next().at();
      left = Make(NodeKind::kOr, line, left, ParseAnd());
    }
    return left;
  }

  std::int32_t ParseAnd() {
    std::int32_t left = ParseNot();
    while (PeekWord(Word::kAnd) && Continues()) {
      const SourcePos line = lex_.Next().at();
      left = Make(NodeKind::kAnd, line, left, ParseNot());
    }
    return left;
  }

  // Lies below the relations, so not a == b negates the whole comparison. It calls itself for
  // repeated nots, hence the Nest.
  std::int32_t ParseNot() {
    if (PeekWord(Word::kNot)) {
      Nest nest(*this);
      const SourcePos line = lex_.Next().at();
      return Make(NodeKind::kUnary, line, ParseNot(), -1, -1, kNot);
    }
    return ParseRelation();
  }

  // A transpose directly followed by a name, a number or an opening
  // parenthesis multiplies: x'x is x' * x, and one print item.
  bool TransposeMultiplies() {
    if (!endsWithTranspose_) return false;
    const Token &t = lex_.Peek();
    if (t.spaceBefore) return false;
    if (t.kind == Tok::kNum || t.kind == Tok::kLParen) return true;
    // A keyword after the quote stays a keyword, so in x'and y the word still joins two
    // conditions.
    return t.kind == Tok::kIdent && !IsKeyword(Lower(t.text));
  }

  // Reads one level of operators that group to the left: a - b - c becomes (a - b) - c. The
  // parameter next is the method for the level that binds tighter. An operator that Continues
  // refuses matches nothing, so the loop returns and the operand is complete.
  template <typename Next, std::size_t N>
  std::int32_t ParseLevel(Next next, const std::pair<Tok, BinaryOp> (&ops)[N],
                          bool implicitProducts = false) {
    std::int32_t left = (this->*next)();
    for (;;) {
      // A product without an operator ranks with the written ones. In x'y*z the parts group as (x'
      // * y) * z, and a right operand that ends in a transpose can start another such product.
      if (implicitProducts && TransposeMultiplies()) {
        left = Make(NodeKind::kBinary, lex_.at(), left, (this->*next)(), -1, kMul);
        continue;
      }
      const Tok kind = lex_.Peek().kind;
      bool matched = false;
      for (const auto &op : ops) {
        if (op.first == kind && Continues()) {
          const SourcePos line = lex_.Next().at();
          left = Make(NodeKind::kBinary, line, left, (this->*next)(), -1, op.second);
          matched = true;
          break;
        }
      }
      if (!matched) return left;
    }
  }

  // Plain and dotted relations share a level and group to the left, so a < b < c compares the 0 or
  // 1 from a < b with c.
  std::int32_t ParseRelation() {
    static const std::pair<Tok, BinaryOp> ops[] = {
        {Tok::kEq, kEq},     {Tok::kNe, kNe},     {Tok::kLt, kLt},     {Tok::kGt, kGt},
        {Tok::kLe, kLe},     {Tok::kGe, kGe},     {Tok::kDotEq, kEEq}, {Tok::kDotNe, kENe},
        {Tok::kDotLt, kELt}, {Tok::kDotGt, kEGt}, {Tok::kDotLe, kELe}, {Tok::kDotGe, kEGe}};
    return ParseLevel(&Parser::ParseStringCat, ops);
  }

  std::int32_t ParseStringCat() {
    static const std::pair<Tok, BinaryOp> ops[] = {
        {Tok::kDollarPlus, kStrCat}, {Tok::kDollarBar, kSaVCat}, {Tok::kDollarTilde, kSaHCat}};
    return ParseLevel(&Parser::ParseVCat, ops);
  }

  // Stacking binds more loosely than joining side by side, so 1 ~ 2 | 3 ~ 4 is a 2 x 2 matrix with
  // the rows 1 2 and 3 4.
  std::int32_t ParseVCat() {
    static const std::pair<Tok, BinaryOp> ops[] = {{Tok::kBar, kVCat}};
    return ParseLevel(&Parser::ParseHCat, ops);
  }

  std::int32_t ParseHCat() {
    static const std::pair<Tok, BinaryOp> ops[] = {{Tok::kTilde, kHCat}};
    return ParseLevel(&Parser::ParseAdditive, ops);
  }

  std::int32_t ParseAdditive() {
    static const std::pair<Tok, BinaryOp> ops[] = {{Tok::kPlus, kAdd}, {Tok::kMinus, kSub}};
    return ParseLevel(&Parser::ParseMultiplicative, ops);
  }

  std::int32_t ParseMultiplicative() {
    static const std::pair<Tok, BinaryOp> ops[] = {{Tok::kStar, kMul},
                                                   {Tok::kSlash, kDiv},
                                                   {Tok::kDotStar, kEMul},
                                                   {Tok::kDotSlash, kEDiv},
                                                   {Tok::kPercent, kMod}};
    // This is the one level that also accepts implied products.
    return ParseLevel(&Parser::ParseUnary, ops, true);
  }

  std::int32_t ParseUnary() {
    if (PeekIs(Tok::kMinus) || PeekIs(Tok::kPlus)) {
      Nest nest(*this);
      const Token sign = lex_.Next();
      const std::int32_t operand = ParseUnary();
      if (sign.kind == Tok::kPlus) return operand;
      // A negated number is a number.
      Node &node = unit_->nodes[static_cast<std::size_t>(operand)];
      if (node.kind == NodeKind::kNum) {
        // The value is read before Num adds a node, which can move the nodes in memory. The
        // reference must not be used after that call.
        return Num(-node.num, sign.at());
      }
      return Make(NodeKind::kUnary, sign.at(), operand, -1, -1, kNeg);
    }
    return ParsePower();
  }

  // Powers group to the left: 2^3^2 is (2^3)^2, which is 64. The operators ^ and .^ make the same
  // node.
  std::int32_t ParsePower() {
    std::int32_t left = ParsePostfix();
    while ((PeekIs(Tok::kCaret) || PeekIs(Tok::kDotCaret)) && Continues()) {
      const SourcePos line = lex_.Next().at();
      std::int32_t right;
      // A minus right after ^ belongs to the exponent: 2^-1 is 0.5.
      if (PeekIs(Tok::kMinus) || PeekIs(Tok::kPlus)) {
        const Token sign = lex_.Next();
        // The sign covers just the next operand, so 2^-1^2 is (2^-1)^2, which is 0.25. One sign is
        // accepted here, and a second one is an error.
        right = ParsePostfix();
        if (sign.kind == Tok::kMinus)
          right = Make(NodeKind::kUnary, sign.at(), right, -1, -1, kNeg);
      } else {
        right = ParsePostfix();
      }
      left = Make(NodeKind::kBinary, line, left, right, -1, kPow);
    }
    return left;
  }

  // Wraps the operand in any number of transposes and indices, working outwards. A quote or
  // bracket after white space is not taken as part of the operand.
  std::int32_t ParsePostfix() {
    std::int32_t e = ParsePrimary();
    bool transposed = false;
    for (;;) {
      const Token &t = lex_.Peek();
      if (t.kind == Tok::kQuote && !t.spaceBefore) {
        const SourcePos line = lex_.Next().at();
        e = Make(NodeKind::kUnary, line, e, -1, -1, kTranspose);
        transposed = true;
      } else if (t.kind == Tok::kLBracket && !t.spaceBefore) {
        // After an index the operand no longer ends with a transpose, so x'[1] does not multiply
        // what follows it.
        transposed = false;
        Nest nest(*this);
        const SourcePos line = lex_.Next().at();
        Enclosed enclosed(*this);
        const std::vector<std::int32_t> items = ParseIndexItems();
        Expect(Tok::kRBracket, "']'");
        e = MakeList(NodeKind::kIndex, line, items, e);
      } else {
        // Written once the operand is complete, because operands inside an index come through here
        // too and overwrite the member. That is why the loop keeps its own flag.
        endsWithTranspose_ = transposed;
        return e;
      }
    }
  }

  // Returns one or two items, each of them a dot for everything, a range such as 1:3, or an
  // expression. Positions are not checked here, as the sizes are not known to the parser.
  std::vector<std::int32_t> ParseIndexItems() {
    std::vector<std::int32_t> items;
    for (;;) {
      const SourcePos line = lex_.at();
      if (PeekIs(Tok::kDot)) {
        lex_.Next();
        items.push_back(Make(NodeKind::kIndexAll, line));
      } else {
        const std::int32_t from = ParseExpression();
        if (PeekIs(Tok::kColon)) {
          lex_.Next();
          items.push_back(Make(NodeKind::kRange, line, from, ParseExpression()));
        } else {
          items.push_back(from);
        }
      }
      if (!PeekIs(Tok::kComma)) break;
      lex_.Next();
      if (items.size() == 2) ThrowAt(kSyntaxError, line, "At most two indices");
    }
    return items;
  }

  std::int32_t ParsePrimary() {
    // The permission is taken and withdrawn at once, so nested operands do not see it. A built-in
    // with several results is thus refused inside parentheses or as an argument.
    const bool severalResults = severalResults_;
    severalResults_ = false;
    const Token &t = lex_.Peek();
    const SourcePos line = t.at();
    switch (t.kind) {
      case Tok::kNum:
        return Num(lex_.Next().num, line);
      case Tok::kStr:
        return Str(lex_.Next().text, line);
      case Tok::kLParen: {
        Nest nest(*this);
        lex_.Next();
        Enclosed enclosed(*this);
        const std::int32_t e = ParseExpression();
        Expect(Tok::kRParen, "')'");
        return e;
      }
      case Tok::kLBrace:
        return ParseBraceLiteral();
      case Tok::kIdent:
        break;
      default:
        Unexpected("expression");
    }
    const Token name = lex_.Next();
    const std::string key = Lower(name.text);
    if (key == "key" || key == "keyw") {
      // These two may be written with or without an empty pair of parentheses.
      if (PeekIs(Tok::kLParen) && !lex_.Peek().spaceBefore) {
        lex_.Next();
        Expect(Tok::kRParen, "')'");
      }
      Node node;
      node.kind = NodeKind::kBuiltin;
      node.line = line.line;
      node.column = line.column;
      node.sym = key == "key" ? kKey : kKeyw;
      return Add(node);
    }
    // In a print item f (x) is two items, the variable f and then x. Elsewhere the space makes no
    // difference and it is a call.
    if (!PeekIs(Tok::kLParen) || (spaceEnds_ && lex_.Peek().spaceBefore)) {
      return Var(name.text, line);
    }
    Nest nest(*this);
    lex_.Next();
    std::vector<std::int32_t> args;
    {
      Enclosed enclosed(*this);
      if (!PeekIs(Tok::kRParen)) args = ParseArguments();
    }
    Expect(Tok::kRParen, "')'");
    const std::int32_t builtin = FindBuiltin(key);
    if (IsKeyword(key)) ThrowAt(kSyntaxError, line, "Keyword used as a name: " + Shown(name.text));
    Node node;
    node.line = line.line;
    node.column = line.column;
    // Taken after the arguments have been parsed, since calls among them add their own stretches
    // to lists first.
    node.list = static_cast<std::int32_t>(unit_->lists.size());
    node.count = static_cast<std::int32_t>(args.size());
    unit_->lists.insert(unit_->lists.end(), args.begin(), args.end());
    if (builtin >= 0) {
      const BuiltinInfo &info = InfoOf(static_cast<Builtin>(builtin));
      if (node.count < info.minArgs || node.count > info.maxArgs) {
        ThrowAt(kArgumentCount, line, std::string("Wrong number of arguments to ") + info.name);
      }
      // Several results make sense only as the right side of a multiple assignment, so the message
      // shows that form.
      if (info.results != 1 && !severalResults) {
        ThrowAt(kResultCount, line,
                std::string(info.name) + " gives " + std::to_string(info.results) +
                    " results: { a, b } = " + info.name + "(...);");
      }
      node.kind = NodeKind::kBuiltin;
      node.sym = builtin;
    } else {
      node.kind = NodeKind::kCall;
      // Stored by name, with no check here that the procedure exists. A call may therefore stand
      // before the definition in the text.
      node.sym = InternString(key);
    }
    return Add(node);
  }

  // { 1 2 3, 4 5 6 }: numbers (signed), `.` for missing, or quoted texts for
  // a string array; rows separated by commas.
  std::int32_t ParseBraceLiteral() {
    const SourcePos line = lex_.Next().at();
    std::vector<double> numbers;
    std::vector<std::string> texts;
    std::size_t rows = 0;
    std::size_t cols = 0;
    std::size_t inRow = 0;
    bool any = false;
    for (;;) {
      const Token &t = lex_.Peek();
      if (t.kind == Tok::kRBrace || t.kind == Tok::kComma) {
        // Refuses an empty row, as in { 1 2, } or { , }. A lone pair of braces passes and becomes
        // the empty matrix.
        if (inRow == 0 && (any || t.kind == Tok::kComma)) Unexpected("element");
        if (inRow > 0) {
          // The first row sets the width and later rows must match it, so { 1 2, 3 } is an error.
          // The copy below relies on there being rows * cols elements.
          if (rows == 0) cols = inRow;
          if (inRow != cols) ThrowAt(kSyntaxError, t.at(), "Rows of different lengths");
          ++rows;
        }
        inRow = 0;
        if (lex_.Next().kind == Tok::kRBrace) break;
        continue;
      }
      if (t.kind == Tok::kStr) {
        if (!numbers.empty()) ThrowAt(kSyntaxError, t.at(), "Numbers and texts mixed in braces");
        texts.push_back(lex_.Next().text);
      } else {
        if (!texts.empty()) ThrowAt(kSyntaxError, t.at(), "Numbers and texts mixed in braces");
        double sign = 1;
        if (t.kind == Tok::kMinus || t.kind == Tok::kPlus) {
          sign = t.kind == Tok::kMinus ? -1 : 1;
          lex_.Next();
        }
        const Token &v = lex_.Peek();
        if (v.kind == Tok::kNum) {
          numbers.push_back(sign * lex_.Next().num);
        } else if (v.kind == Tok::kDot) {
          lex_.Next();
          // A sign in front of the dot is accepted and has no effect.
          numbers.push_back(MissingValue());
        } else {
          Unexpected("number");
        }
      }
      any = true;
      ++inRow;
    }
    if (rows == 0) return AddConstant(line, Value::EmptyMatrix());
    const int r = static_cast<int>(std::min<std::size_t>(rows, INT32_MAX));
    const int c = static_cast<int>(std::min<std::size_t>(cols, INT32_MAX));
    // A single number becomes an ordinary number node, in line with the rule that 1 x 1 results
    // are numbers. A single text stays a string array.
    if (texts.empty() && rows == 1 && cols == 1) return Num(numbers[0], line);
    if (!texts.empty()) {
      std::vector<const char *> pointers;
      pointers.reserve(texts.size());
      for (const std::string &text : texts) pointers.push_back(text.c_str());
      return AddConstant(line,
                         std::make_shared<Value>(NewStringArrayRecord(r, c, pointers.data())));
    }
    MatrixRecord record = NewMatrixRecord(r, c);
    std::copy(numbers.begin(), numbers.end(), record->values);
    return AddConstant(line, std::make_shared<Value>(std::move(record)));
  }

  // Must give the same bits as Missing in the operators, so that a dot in a literal and a missing
  // value from there are the same.
  static double MissingValue() {
    const std::uint64_t bits = 0x7FFFFFFF00000000ull;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }

  // The finished value is kept in the unit and the node holds just its position there.
  std::int32_t AddConstant(SourcePos line, ValuePtr value) {
    unit_->constants.push_back(std::move(value));
    Node node;
    node.kind = NodeKind::kConst;
    node.line = line.line;
    node.column = line.column;
    node.sym = static_cast<std::int32_t>(unit_->constants.size() - 1);
    return Add(node);
  }

  Lexer lex_;
  std::shared_ptr<Unit> unit_;
  // Depth of the tree under each node, counting the node itself, in parallel with unit_->nodes. A
  // leaf has 1.
  std::vector<std::uint16_t> depth_;
  std::unordered_map<std::string, std::int32_t> stringIndex_;
  std::unordered_map<std::string, std::int32_t> globalIndex_;
  // Set while a procedure's body is read and null elsewhere. It points to a local of ParseProc and
  // owns nothing.
  ProcScope *proc_ = nullptr;
  StackLimit stack_;
  int nest_ = 0;
  // Number of loops around the current statement.
  int loops_ = 0;
  // True while a print item is read outside any brackets, where white space before an operator
  // ends the item.
  bool spaceEnds_ = false;
  // Set for the call of a multiple assignment, which may be a built-in of
  // several results; any other primary clears it.
  bool severalResults_ = false;
  // True when the operand just parsed ended with a transpose.
  bool endsWithTranspose_ = false;
};

}  // namespace

std::shared_ptr<const Unit> Compile(const char *text, std::size_t length) {
  try {
    Parser parser(text, length);
    return parser.Run();
  } catch (ProgramError &error) {
    // A compile error's account: its line with a marker.
    const CallSite site{nullptr, error.at()};
    // An error without a column has no place to mark and is passed on as it is. The account is
    // built from the text given to Compile, as the parser is already gone by now.
    if (site.at.column > 0) error.SetAccount(Account(std::string(text, length), &site, 1, 0));
    // Passes on the same exception object, which was caught by reference and so keeps the account
    // just added.
    throw;
  }
}

}  // namespace interp
}  // namespace mtengrt
