/*
 * Turns a Unit into bytes and back, and refuses bytes that do not make a unit fit to run. Writing
 * sends the payload through one Writer, then builds a header from its length and hash. Reading
 * checks magic, version, length and hash in that order, takes the payload through a bounds-checked
 * Reader, and last walks the finished unit with a Validator. Both sides spell out the fields by
 * hand, so their order and widths must change together, along with the minimum item sizes given to
 * Count.
 */
#include "compiled_file.h"

#include <cstring>
#include <vector>

#include "../records.h"
#include "builtin_ids.h"
#include "diagnostics.h"
#include "parser.h"
#include "stack_limit.h"
#include "system.h"

namespace mtengrt {
namespace interp {
namespace {

// Exactly eight characters with no terminator, so sizeof kMagic is also the number of bytes the
// file spends on it.
constexpr char kMagic[8] = {'M', 'T', 'E', 'N', 'G', 'G', 'C', 'G'};
constexpr std::size_t kHeaderBytes = 8 + 4 + 4 + 4;
// One node on disk: kind and op at one byte each, eight 32-bit fields, then the double, 42 bytes
// in all. ReadCompiledFile bounds the node count with it, so a field added to a node must be added
// here too.
constexpr std::size_t kNodeBytes = 2 + 8 * 4 + 8;

// Being noreturn, it can also close functions that must return a value, as at the end of
// ReadConstant.
[[noreturn]] void Bad(const char *what) {
  Throw(kBadCompiledFile, std::string("Damaged compiled file: ") + what);
}

// Appends to a string it owns. Numbers are split by shifts, not copied from memory, so the file
// has the same bytes on any host: 0x01020304 goes out as 04 03 02 01.
class Writer {
 public:
  void U8(std::uint8_t v) { out_.push_back(static_cast<char>(v)); }
  void U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  }
  void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
  void F64(double v) {
    // Copying the bits keeps the value exact, including the payload of a NaN, which a conversion
    // through text could lose.
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 8; ++i) out_.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
  }
  void Count(std::size_t n) {
    // The same limit as in Reader::Count, so no count written here is refused there for its size,
    // and each one fits an int32 index.
    if (n > 0x7FFFFFFFu) Throw(kTooLarge, "Program too large to compile");
    U32(static_cast<std::uint32_t>(n));
  }
  void Text(const std::string &s) {
    Count(s.size());
    out_.append(s);
  }
  std::string &bytes() { return out_; }

 private:
  std::string out_;
};

// A cursor over bytes it does not own, which must outlive it. Each read makes sure of its length
// before it touches p_, and Skip moves p_ and left_ together, so left_ is exact at every step.
class Reader {
 public:
  Reader(const char *data, std::size_t length) : p_(data), left_(length) {}

  std::uint8_t U8() {
    Need(1);
    const std::uint8_t v = static_cast<std::uint8_t>(*p_);
    Skip(1);
    return v;
  }
  std::uint32_t U32() {
    Need(4);
    std::uint32_t v = 0;
    // Through unsigned char first: a plain char of 0x80 or more may be negative, and its sign bits
    // would spill over the higher bytes.
    for (int i = 0; i < 4; ++i)
      v |= static_cast<std::uint32_t>(static_cast<unsigned char>(p_[i])) << (8 * i);
    Skip(4);
    return v;
  }
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  double F64() {
    Need(8);
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
      bits |= static_cast<std::uint64_t>(static_cast<unsigned char>(p_[i])) << (8 * i);
    Skip(8);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
  // A count of items of at least `itemBytes` each: never more than the
  // bytes left could hold, so a huge count cannot make us allocate.
  std::size_t Count(std::size_t itemBytes) {
    // With 100 bytes left and items of 42 bytes, 100 / 42 allows a count of 2 and refuses 3.
    // Dividing, rather than multiplying n, cannot overflow.
    const std::uint32_t n = U32();
    if (n > 0x7FFFFFFFu) Bad("count");
    if (itemBytes > 0 && n > left_ / itemBytes) Bad("count beyond the file");
    return n;
  }
  std::string Text() {
    // At one byte per character, Count has already shown that n bytes remain, so no further Need
    // is called. Zero bytes are kept in the result; callers that cannot take them check for
    // themselves.
    const std::size_t n = Count(1);
    std::string s(p_, n);
    Skip(n);
    return s;
  }
  std::size_t left() const { return left_; }

 private:
  void Need(std::size_t n) const {
    if (left_ < n) Bad("truncated");
  }
  void Skip(std::size_t n) {
    p_ += n;
    left_ -= n;
  }
  const char *p_;
  std::size_t left_;
};

// Layout: a type byte, rows, columns, then the elements in storage order, as doubles or as counted
// texts. No element count is written, since ReadConstant derives it from the dimensions.
void WriteConstant(Writer &w, const Value &value) {
  if (value.type() == SymbolType::kMatrix) {
    const GAUSS_Matrix_t &m = value.matrix();
    w.U8(static_cast<std::uint8_t>(GAUSS_TYPE_MATRIX));
    w.I32(m.rows);
    w.I32(m.cols);
    const std::size_t n = static_cast<std::size_t>(m.rows) * m.cols;
    for (std::size_t i = 0; i < n; ++i) w.F64(m.values[i]);
    return;
  }
  if (value.type() == SymbolType::kStringArray) {
    const GAUSS_StringArray_t &a = value.stringArray();
    w.U8(static_cast<std::uint8_t>(GAUSS_TYPE_STRING_ARRAY));
    w.I32(a.rows);
    w.I32(a.cols);
    const int n = a.rows * a.cols;
    for (int i = 0; i < n; ++i)
      w.Text(std::string(ElementText(a, i), static_cast<std::size_t>(a.table[i].length)));
    return;
  }
  Throw(kInternalError, "Constant of an unexpected type");
}

// Reads what WriteConstant wrote. The dimensions are tested against the bytes left before any
// record is made, so a small file cannot ask for a huge matrix.
ValuePtr ReadConstant(Reader &r) {
  const std::uint8_t type = r.U8();
  const std::int32_t rows = r.I32();
  const std::int32_t cols = r.I32();
  if (rows < 0 || cols < 0) Bad("constant dimensions");
  // Both factors are below 2^31, so the product fits in 64 bits. A 3 by 2 matrix gives 6 and needs
  // 48 bytes left; as a string array it needs at least 24, four for the length of each text.
  const std::uint64_t count = static_cast<std::uint64_t>(rows) * static_cast<std::uint64_t>(cols);
  if (type == GAUSS_TYPE_MATRIX) {
    if (count > r.left() / 8) Bad("constant beyond the file");
    MatrixRecord record = NewMatrixRecord(rows, cols);
    for (std::uint64_t i = 0; i < count; ++i) record->values[i] = r.F64();
    return std::make_shared<Value>(std::move(record));
  }
  if (type == GAUSS_TYPE_STRING_ARRAY) {
    if (count > r.left() / 4) Bad("constant beyond the file");
    std::vector<std::string> texts;
    texts.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i) texts.push_back(r.Text());
    // Taken only once texts is complete, as the pointers lead into its strings and must stay valid
    // until the record is built.
    std::vector<const char *> pointers;
    for (const std::string &t : texts) {
      // Only pointers are handed on, without lengths, so a text could not be told to go on past a
      // zero byte.
      if (t.find('\0') != std::string::npos) Bad("text with a zero byte");
      pointers.push_back(t.c_str());
    }
    return std::make_shared<Value>(NewStringArrayRecord(rows, cols, pointers.data()));
  }
  Bad("constant type");
}

// Checks that a unit read from a file is one the evaluator can run: every
// node of a kind that fits where it stands, every index in range, each node
// used once, and the tree no deeper than the parser makes trees.
class Validator {
 public:
  explicit Validator(const Unit &unit) : unit_(unit), used_(unit.nodes.size(), false) {}

  // Walks each procedure body and then the main body as separate trees, each from a root with
  // parent -1 and depth 0. A fresh Context per tree means no loop or procedure carries over from
  // one to the next.
  void Run() {
    for (const ProcDef &proc : unit_.procs) {
      if (proc.key.empty()) Bad("procedure name");
      // Arguments take part of the slots, so 2 arguments with 1 slot is refused. This also proves
      // slots is not negative before the cast two lines below.
      if (proc.args < 0 || proc.slots < proc.args || proc.slots > kMaxSlots) Bad("procedure slots");
      if (proc.results < 0 || proc.results > 255) Bad("procedure results");
      if (proc.names.size() != static_cast<std::size_t>(proc.slots)) Bad("procedure names");
      Context context;
      context.proc = &proc;
      Block(proc.body, -1, context, 0);
    }
    Context context;
    Block(unit_.body, -1, context, 0);
  }

 private:
  // What surrounds the node being checked. A null proc means the main body, where local variables
  // and retp are refused; loop is set only inside a loop's body.
  struct Context {
    const ProcDef *proc = nullptr;
    bool loop = false;
  };

  // The gate for every node visited: checks its place in the tree, marks it as used and returns
  // it. Callers still have to check its kind, op and sym. The index test must come first, because
  // the later ones index by i.
  const Node &Use(std::int32_t i, std::int32_t parent, int depth) {
    if (i < 0 || static_cast<std::size_t>(i) >= unit_.nodes.size()) Bad("node index");
    // Children come before their parents, so the tree has no cycle.
    if (parent >= 0 && i >= parent) Bad("node order");
    if (used_[static_cast<std::size_t>(i)]) Bad("node used twice");
    if (depth > 2 * kMaxTreeDepth + 2 * kMaxNesting || stack_.Exceeded()) Bad("tree too deep");
    used_[static_cast<std::size_t>(i)] = true;
    const Node &n = unit_.nodes[static_cast<std::size_t>(i)];
    // Added as size_t, so two large int32 values cannot overflow. Once this holds, Item may be
    // called for each k below n.count without a check of its own.
    if (n.count < 0 || n.list < 0 ||
        static_cast<std::size_t>(n.list) + static_cast<std::size_t>(n.count) > unit_.lists.size()) {
      Bad("list range");
    }
    return n;
  }

  // Valid only for a node that has passed Use and for k from 0 up to n.count - 1. The index it
  // returns is itself unchecked.
  std::int32_t Item(const Node &n, std::int32_t k) const {
    return unit_.lists[static_cast<std::size_t>(n.list + k)];
  }

  void Block(std::int32_t i, std::int32_t parent, const Context &context, int depth) {
    const Node &n = Use(i, parent, depth);
    if (n.kind != NodeKind::kBlock) Bad("block expected");
    for (std::int32_t k = 0; k < n.count; ++k) Statement(Item(n, k), i, context, depth + 1);
  }

  // A node that is assigned to: it must be a plain variable, where Expression would take any
  // value.
  void Target(std::int32_t i, std::int32_t parent, const Context &context, int depth) {
    const Node &n = Use(i, parent, depth);
    Variable(n, context);
  }

  // Checks a node that has already been through Use; it does not mark it. A local index is
  // measured against the slots of the procedure around it, so the same node can be valid in one
  // body and not in another.
  void Variable(const Node &n, const Context &context) {
    if (n.kind == NodeKind::kGlobal) {
      if (n.sym < 0 || static_cast<std::size_t>(n.sym) >= unit_.globals.size()) Bad("global index");
    } else if (n.kind == NodeKind::kLocal) {
      if (context.proc == nullptr || n.sym < 0 || n.sym >= context.proc->slots) Bad("local index");
    } else {
      Bad("variable expected");
    }
  }

  // Checks the whole list of n as its children. The caller passes its own index as self, which Use
  // needs for the order test.
  void Expressions(const Node &n, std::int32_t self, const Context &context, int depth) {
    for (std::int32_t k = 0; k < n.count; ++k) Expression(Item(n, k), self, context, depth + 1);
  }

  void Statement(std::int32_t i, std::int32_t parent, const Context &context, int depth) {
    const Node &n = Use(i, parent, depth);
    // A copy, so that only the body of a loop sees loop set. The condition or bounds, and whatever
    // follows the loop, keep the outer context; an if inside the body passes it on, so a break
    // there is accepted.
    Context inLoop = context;
    inLoop.loop = true;
    switch (n.kind) {
      case NodeKind::kAssign:
        Target(n.a, i, context, depth + 1);
        Expression(n.b, i, context, depth + 1);
        return;
      case NodeKind::kAssignIndex:
        Target(n.a, i, context, depth + 1);
        IndexItems(n, i, context, depth);
        Expression(n.b, i, context, depth + 1);
        return;
      case NodeKind::kMultiAssign: {
        if (n.count < 1) Bad("targets");
        for (std::int32_t k = 0; k < n.count; ++k) Target(Item(n, k), i, context, depth + 1);
        // Looked at before it is checked in full: in range first.
        if (n.a < 0 || n.a >= i) Bad("call expected");
        // A built-in must yield as many results as there are targets. The node is only peeked at
        // here; Expression then takes it through Use and checks its arguments.
        const Node &call = unit_.nodes[static_cast<std::size_t>(n.a)];
        if (call.kind == NodeKind::kBuiltin) {
          if (call.sym < 0 || call.sym >= kBuiltinCount) Bad("built-in function");
          if (InfoOf(static_cast<Builtin>(call.sym)).results != n.count) Bad("result count");
        } else if (call.kind != NodeKind::kCall) {
          Bad("call expected");
        }
        Expression(n.a, i, context, depth + 1);
        return;
      }
      case NodeKind::kExprStmt:
        if (n.op > 1) Bad("flag");
        Expression(n.a, i, context, depth + 1);
        return;
      case NodeKind::kPrint:
        if (n.op > 1) Bad("flag");
        Expressions(n, i, context, depth);
        return;
      case NodeKind::kFormat:
        Expression(n.a, i, context, depth + 1);
        // A negative index stands for an operand left out. Where an operand is required, the index
        // goes straight to Expression and Use refuses a negative one.
        if (n.b >= 0) Expression(n.b, i, context, depth + 1);
        return;
      case NodeKind::kIf:
        Expression(n.a, i, context, depth + 1);
        Block(n.b, i, context, depth + 1);
        // The else part is either absent (negative), another kIf for a chained condition, or a
        // block. An index outside the nodes fails the peek and goes to Block, whose Use rejects
        // it.
        if (n.c >= 0) {
          if (static_cast<std::size_t>(n.c) < unit_.nodes.size() &&
              unit_.nodes[static_cast<std::size_t>(n.c)].kind == NodeKind::kIf) {
            Statement(n.c, i, context, depth + 1);
          } else {
            Block(n.c, i, context, depth + 1);
          }
        }
        return;
      case NodeKind::kBlock:
        for (std::int32_t k = 0; k < n.count; ++k) Statement(Item(n, k), i, context, depth + 1);
        return;
      case NodeKind::kLoop:
        if (n.op > 1) Bad("flag");
        Expression(n.a, i, context, depth + 1);
        Block(n.b, i, inLoop, depth + 1);
        return;
      case NodeKind::kFor:
        if (n.count != 3) Bad("for bounds");
        Target(n.a, i, context, depth + 1);
        Expressions(n, i, context, depth);
        Block(n.b, i, inLoop, depth + 1);
        return;
      case NodeKind::kBreak:
      case NodeKind::kContinue:
        if (!context.loop) Bad("break outside a loop");
        return;
      case NodeKind::kRetp:
        if (context.proc == nullptr) Bad("retp outside a procedure");
        Expressions(n, i, context, depth);
        return;
      case NodeKind::kClear:
        for (std::int32_t k = 0; k < n.count; ++k) Target(Item(n, k), i, context, depth + 1);
        return;
      case NodeKind::kOutput:
        if (n.op >= kOutputModeCount) Bad("output mode");
        // An absent operand is fine for every mode but kOutputNameOnly.
        if (n.a >= 0) {
          Expression(n.a, i, context, depth + 1);
        } else if (n.op == kOutputNameOnly) {
          Bad("output");
        }
        return;
      case NodeKind::kRun:
      case NodeKind::kErrorlog:
      case NodeKind::kRndseed:
        Expression(n.a, i, context, depth + 1);
        return;
      case NodeKind::kCompile:
        Expression(n.a, i, context, depth + 1);
        if (n.b >= 0) Expression(n.b, i, context, depth + 1);
        return;
      case NodeKind::kDlibrary:
        if (n.count < 1) Bad("dlibrary");
        Expressions(n, i, context, depth);
        return;
      case NodeKind::kDllcall:
        if (n.sym < 0 || static_cast<std::size_t>(n.sym) >= unit_.strings.size())
          Bad("function name");
        if (n.count > kMaxForeignArgs || n.op > 1) Bad("dllcall");
        if (n.op == 1) {
          // The result is not in the argument list, so it needs its own Use; it must be a global
          // even inside a procedure.
          const Node &result = Use(n.a, i, depth + 1);
          if (result.kind != NodeKind::kGlobal) Bad("dllcall result");
          Variable(result, context);
        }
        Expressions(n, i, context, depth);
        return;
      case NodeKind::kEnd:
      case NodeKind::kNop:
        return;
      default:
        Bad("statement expected");
    }
  }

  // Accepts one or two indices, each a kIndexAll, a kRange or an ordinary expression. The first
  // two kinds are allowed here alone, since Expression refuses them. An item outside the nodes
  // falls through to Expression and is rejected there.
  void IndexItems(const Node &n, std::int32_t self, const Context &context, int depth) {
    if (n.count < 1 || n.count > 2) Bad("index count");
    for (std::int32_t k = 0; k < n.count; ++k) {
      const std::int32_t item = Item(n, k);
      if (item >= 0 && static_cast<std::size_t>(item) < unit_.nodes.size()) {
        const Node &m = unit_.nodes[static_cast<std::size_t>(item)];
        if (m.kind == NodeKind::kIndexAll) {
          Use(item, self, depth + 1);
          continue;
        }
        if (m.kind == NodeKind::kRange) {
          Use(item, self, depth + 1);
          // The bounds are children of the range node, not of the indexing node, so item is their
          // parent and they lie one level deeper.
          Expression(m.a, item, context, depth + 2);
          Expression(m.b, item, context, depth + 2);
          continue;
        }
      }
      Expression(item, self, context, depth + 1);
    }
  }

  // Recurses through everything that yields a value; statement kinds, blocks, ranges and kIndexAll
  // end in the default case.
  void Expression(std::int32_t i, std::int32_t parent, const Context &context, int depth) {
    const Node &n = Use(i, parent, depth);
    switch (n.kind) {
      case NodeKind::kNum:
        return;
      case NodeKind::kStr:
        if (n.sym < 0 || static_cast<std::size_t>(n.sym) >= unit_.strings.size())
          Bad("string index");
        return;
      case NodeKind::kConst:
        if (n.sym < 0 || static_cast<std::size_t>(n.sym) >= unit_.constants.size())
          Bad("constant index");
        return;
      case NodeKind::kGlobal:
      case NodeKind::kLocal:
        Variable(n, context);
        return;
      case NodeKind::kUnary:
        if (n.op >= kUnaryOpCount) Bad("operator");
        Expression(n.a, i, context, depth + 1);
        return;
      case NodeKind::kBinary:
        if (n.op >= kBinaryOpCount) Bad("operator");
        Expression(n.a, i, context, depth + 1);
        Expression(n.b, i, context, depth + 1);
        return;
      case NodeKind::kAnd:
      case NodeKind::kOr:
        Expression(n.a, i, context, depth + 1);
        Expression(n.b, i, context, depth + 1);
        return;
      case NodeKind::kIndex:
        Expression(n.a, i, context, depth + 1);
        IndexItems(n, i, context, depth);
        return;
      case NodeKind::kBuiltin: {
        if (n.sym < 0 || n.sym >= kBuiltinCount) Bad("built-in function");
        // InfoOf is asked only after sym is known to be in range.
        const BuiltinInfo &info = InfoOf(static_cast<Builtin>(n.sym));
        if (n.count < info.minArgs || n.count > info.maxArgs) Bad("built-in arguments");
        // Several results only where a multiple assignment takes them.
        if (info.results != 1 &&
            (parent < 0 ||
             unit_.nodes[static_cast<std::size_t>(parent)].kind != NodeKind::kMultiAssign))
          Bad("result count");
        Expressions(n, i, context, depth);
        return;
      }
      case NodeKind::kCall:
        if (n.sym < 0 || static_cast<std::size_t>(n.sym) >= unit_.strings.size())
          Bad("procedure name");
        Expressions(n, i, context, depth);
        return;
      default:
        Bad("expression expected");
    }
  }

  const Unit &unit_;
  // One flag per node, shared by all the bodies, so two procedures cannot hold the same subtree
  // either.
  std::vector<bool> used_;
  StackLimit stack_;
};

}  // namespace

// The xor comes before the multiplication, and the product wraps modulo 2^32 by the rules of
// unsigned arithmetic. Bytes go in as unsigned char so that those above 0x7F hash alike whether
// char is signed or not. A length of 0 returns the starting value.
std::uint32_t PayloadHash(const char *data, std::size_t length) noexcept {
  std::uint32_t hash = 2166136261u;
  for (std::size_t i = 0; i < length; ++i) {
    hash ^= static_cast<unsigned char>(data[i]);
    hash *= 16777619u;
  }
  return hash;
}

bool IsCompiledFile(const std::string &bytes) noexcept {
  // The size test guards memcmp against a shorter string.
  return bytes.size() >= sizeof kMagic && std::memcmp(bytes.data(), kMagic, sizeof kMagic) == 0;
}

// Writes the unit as it stands, without validating it; a unit that Validator would refuse is found
// out only on reading.
std::string WriteCompiledFile(const Unit &unit) {
  Writer w;
  w.Count(unit.nodes.size());
  for (const Node &n : unit.nodes) {
    w.U8(static_cast<std::uint8_t>(n.kind));
    w.U8(n.op);
    w.I32(n.line);
    w.I32(n.column);
    w.I32(n.a);
    w.I32(n.b);
    w.I32(n.c);
    w.I32(n.list);
    w.I32(n.count);
    w.I32(n.sym);
    w.F64(n.num);
  }
  w.Count(unit.lists.size());
  for (std::int32_t i : unit.lists) w.I32(i);
  w.Count(unit.strings.size());
  for (const std::string &s : unit.strings) w.Text(s);
  w.Count(unit.globals.size());
  for (const std::string &s : unit.globals) w.Text(s);
  w.Count(unit.constants.size());
  for (const ValuePtr &c : unit.constants) WriteConstant(w, *c);
  w.Count(unit.procs.size());
  for (const ProcDef &p : unit.procs) {
    w.Text(p.key);
    w.I32(p.args);
    w.I32(p.results);
    w.I32(p.slots);
    w.I32(p.body);
    w.I32(p.line);
    w.Count(p.names.size());
    for (const std::string &name : p.names) w.Text(name);
  }
  w.I32(unit.body);

  // The payload is complete before the header is begun, because the header holds its length and
  // hash.
  const std::string &payload = w.bytes();
  Writer header;
  header.bytes().append(kMagic, sizeof kMagic);
  header.U32(kCompiledFormatVersion);
  header.Count(payload.size());
  header.U32(PayloadHash(payload.data(), payload.size()));
  return header.bytes() + payload;
}

std::shared_ptr<const Unit> ReadCompiledFile(const std::string &bytes) {
  if (!IsCompiledFile(bytes)) Throw(kBadCompiledFile, "Not a compiled file of this engine");
  if (bytes.size() < kHeaderBytes) Bad("truncated header");
  // Limited to the 12 header bytes after the magic; the size test above makes sure they exist.
  Reader header(bytes.data() + sizeof kMagic, kHeaderBytes - sizeof kMagic);
  const std::uint32_t version = header.U32();
  const std::uint32_t length = header.U32();
  const std::uint32_t hash = header.U32();
  if (version < kCompiledFormatVersion) {
    // Format 1 kept no columns; its nodes read as this format's would not.
    Throw(kCompiledFileVersion,
          "Compiled file format " + std::to_string(version) + " is older than this engine's " +
              std::to_string(kCompiledFormatVersion) + ": compile the program again");
  }
  if (version != kCompiledFormatVersion) {
    Throw(kCompiledFileVersion,
          "Compiled file format " + std::to_string(version) + " not supported");
  }
  // The file is at least 20 bytes long here, so the subtraction cannot wrap. Only an exact match
  // passes: a file of 120 bytes must state 100.
  if (length != bytes.size() - kHeaderBytes) Bad("length");
  const char *payload = bytes.data() + kHeaderBytes;
  if (PayloadHash(payload, length) != hash) Bad("checksum");

  Reader r(payload, length);
  auto unit = std::make_shared<Unit>();
  // The count is bounded by the bytes left before resize allocates.
  unit->nodes.resize(r.Count(kNodeBytes));
  for (Node &n : unit->nodes) {
    const std::uint8_t kind = r.U8();
    // Tested as a number before the cast, so that no value outside the enumeration reaches the
    // switches in Validator.
    if (kind >= static_cast<std::uint8_t>(NodeKind::kKindCount)) Bad("node kind");
    n.kind = static_cast<NodeKind>(kind);
    n.op = r.U8();
    n.line = r.I32();
    n.column = r.I32();
    n.a = r.I32();
    n.b = r.I32();
    n.c = r.I32();
    n.list = r.I32();
    n.count = r.I32();
    n.sym = r.I32();
    n.num = r.F64();
  }
  unit->lists.resize(r.Count(4));
  for (std::int32_t &i : unit->lists) i = r.I32();
  unit->strings.resize(r.Count(4));
  for (std::string &s : unit->strings) {
    s = r.Text();
    if (s.find('\0') != std::string::npos) Bad("text with a zero byte");
  }
  unit->globals.resize(r.Count(4));
  for (std::string &s : unit->globals) {
    s = r.Text();
    if (s.empty()) Bad("global name");
  }
  // The least a constant takes: one type byte and two dimensions of four bytes, as for an empty
  // matrix.
  unit->constants.resize(r.Count(9));
  for (ValuePtr &c : unit->constants) c = ReadConstant(r);
  // The least a procedure takes: two counts, for the key and the names, and five 32-bit fields, 7
  // * 4 = 28 bytes.
  unit->procs.resize(r.Count(28));
  for (ProcDef &p : unit->procs) {
    p.key = r.Text();
    p.args = r.I32();
    p.results = r.I32();
    p.slots = r.I32();
    p.body = r.I32();
    p.line = r.I32();
    p.names.resize(r.Count(4));
    for (std::string &name : p.names) name = r.Text();
  }
  unit->body = r.I32();
  if (r.left() != 0) Bad("trailing bytes");
  // Has to come last: nodes refer to strings, globals, constants and procedures by index, so the
  // checks need all the tables filled. The unit is returned only if this does not throw.
  Validator(*unit).Run();
  return unit;
}

}  // namespace interp
}  // namespace mtengrt
