// Node array to register bytecode. Expressions go to temporaries above the
// frame's slots, taken and given back in stack order; a local is used in
// place as an operand, so reading it copies nothing. Conditions of `if` and
// loops jump directly, relations in one compare-and-jump.
#include <algorithm>
#include <cstring>
#include <map>

#include "ast.h"
#include "bytecode.h"
#include "diagnostics.h"
#include "ops.h"
#include "stack_limit.h"

namespace mtengrt {
namespace interp {
namespace {

bool IsRelation(std::uint8_t op) {
  switch (op) {
    case kEq:
    case kNe:
    case kLt:
    case kGt:
    case kLe:
    case kGe:
    case kEEq:
    case kENe:
    case kELt:
    case kEGt:
    case kELe:
    case kEGe:
      return true;
    default:
      return false;
  }
}

// The compare-and-jump of a relation (element-wise or not: on two numbers
// they agree, and the slow path takes the BinaryOp).
Op JumpUnlessRelation(std::uint8_t op) {
  switch (op) {
    case kEq:
    case kEEq:
      return Op::kJumpIfNotEq;
    case kNe:
    case kENe:
      return Op::kJumpIfNotNe;
    case kLt:
    case kELt:
      return Op::kJumpIfNotLt;
    case kGt:
    case kEGt:
      return Op::kJumpIfNotGt;
    case kLe:
    case kELe:
      return Op::kJumpIfNotLe;
    default:
      return Op::kJumpIfNotGe;
  }
}

class Compiler {
 public:
  explicit Compiler(const Unit &unit) : unit_(unit) {}

  Bytecode Run() {
    out_.top = Body(unit_.body, 0, 0);
    for (const ProcDef &proc : unit_.procs)
      out_.procs.push_back(Body(proc.body, proc.slots, proc.args, proc.results));
    return std::move(out_);
  }

 private:
  struct Loop {
    std::vector<std::int32_t> breaks;
    std::vector<std::int32_t> continues;
  };

  const Node &N(std::int32_t i) const { return unit_.nodes[static_cast<std::size_t>(i)]; }
  static SourcePos At(const Node &n) { return SourcePos{n.line, n.column}; }
  std::int32_t Item(const Node &n, std::int32_t k) const {
    return unit_.lists[static_cast<std::size_t>(n.list + k)];
  }

  Chunk Body(std::int32_t block, std::int32_t slots, std::int32_t args, std::int32_t results = -1) {
    Chunk chunk;
    results_ = results;
    defined_.assign(static_cast<std::size_t>(slots), 0);
    for (std::int32_t k = 0; k < args; ++k) defined_[static_cast<std::size_t>(k)] = 1;
    chunk.entry = Pc();
    slots_ = slots;
    next_ = slots;
    most_ = slots;
    pos_ = At(N(block));
    Block(block);
    Flush();
    // Falling off the end returns no results.
    const std::int32_t list = List({0});
    Emit(Op::kReturn, list);
    chunk.registers = most_;
    return chunk;
  }

  std::int32_t Pc() const { return static_cast<std::int32_t>(out_.code.size()); }

  std::int32_t Emit(Op op, std::int32_t a = 0, std::int32_t b = 0, std::int32_t c = 0,
                    std::uint8_t x = 0) {
    Instr in;
    in.op = op;
    in.a = a;
    in.b = b;
    in.c = c;
    in.x = x;
    in.steps = pending_;
    pending_ = 0;
    out_.code.push_back(in);
    out_.places.push_back(pos_);
    return Pc() - 1;
  }

  // A step is counted by the next instruction; two in a row get an
  // instruction of their own, so a jump back to a loop's head counts only
  // the round.
  void MarkStep() {
    if (pending_ != 0) Emit(Op::kStep);
    pending_ = 1;
  }
  // Before a jump target: a pending step belongs to the path before it.
  void Flush() {
    if (pending_ != 0) Emit(Op::kStep);
  }
  std::int32_t Label() {
    Flush();
    return Pc();
  }
  void PatchTo(std::int32_t at, std::int32_t target) {
    out_.code[static_cast<std::size_t>(at)].a = target;
  }

  std::int32_t List(std::initializer_list<std::int32_t> items) {
    const std::int32_t start = static_cast<std::int32_t>(out_.lists.size());
    out_.lists.insert(out_.lists.end(), items);
    return start;
  }

  std::int32_t Temp() {
    const std::int32_t r = next_++;
    most_ = std::max(most_, next_);
    return r;
  }

  std::int32_t Constant(Val v) {
    out_.constants.push_back(std::move(v));
    return -static_cast<std::int32_t>(out_.constants.size());
  }
  // The form of arithmetic or relation `op` (kAdd .. kCompare,
  // kJumpIfNotEq .. kJumpIfNotGe) of register b and operand c that takes a
  // number constant c by its index, when c is one; `c` becomes the index.
  Op WithNumberConstant(Op op, std::int32_t b, std::int32_t &c) const {
    if (b < 0 || c >= 0) return op;
    const std::size_t index = static_cast<std::size_t>(-1 - c);
    if (out_.constants[index].kind != Val::kNum) return op;
    Op k;
    switch (op) {
      case Op::kAdd:
        k = Op::kAddK;
        break;
      case Op::kSub:
        k = Op::kSubK;
        break;
      case Op::kMul:
        k = Op::kMulK;
        break;
      case Op::kDiv:
        k = Op::kDivK;
        break;
      case Op::kCompare:
        k = Op::kCompareK;
        break;
      case Op::kJumpIfNotEq:
        k = Op::kJumpIfNotEqK;
        break;
      case Op::kJumpIfNotNe:
        k = Op::kJumpIfNotNeK;
        break;
      case Op::kJumpIfNotLt:
        k = Op::kJumpIfNotLtK;
        break;
      case Op::kJumpIfNotGt:
        k = Op::kJumpIfNotGtK;
        break;
      case Op::kJumpIfNotLe:
        k = Op::kJumpIfNotLeK;
        break;
      case Op::kJumpIfNotGe:
        k = Op::kJumpIfNotGeK;
        break;
      default:
        return op;
    }
    c = static_cast<std::int32_t>(index);
    return k;
  }
  // True when index list `items` is one plain index, its operand in
  // `index`.
  bool OneIndex(std::int32_t items, std::int32_t &index) const {
    const std::int32_t *list = out_.lists.data() + items;
    if (list[0] != 1 || list[1] != kItemValue) return false;
    index = list[2];
    return true;
  }
  std::int32_t Number(double d) {
    // Shared by equal numbers (bit for bit, so -0 and NaNs stay apart).
    for (std::size_t k = 0; k < numbers_.size(); ++k) {
      if (std::memcmp(&numbers_[k].first, &d, sizeof d) == 0) return numbers_[k].second;
    }
    const std::int32_t operand = Constant(Val(d));
    numbers_.push_back({d, operand});
    return operand;
  }

  // A target of a store: a local slot, or -1 - global index.
  static std::int32_t Target(const Node &v) {
    return v.kind == NodeKind::kLocal ? v.sym : -1 - v.sym;
  }

  // An expression that cannot fail or run anything.
  bool Simple(const Node &e) const {
    return e.kind == NodeKind::kNum || e.kind == NodeKind::kStr || e.kind == NodeKind::kConst ||
           e.kind == NodeKind::kLocal;
  }

  // Definite assignment: a local that every path has stored into can never
  // hold nothing, so it needs no check before later operands run.
  bool Defined(const Node &e) const {
    return e.kind == NodeKind::kLocal && defined_[static_cast<std::size_t>(e.sym)] != 0;
  }
  void Define(const Node &target) {
    if (target.kind == NodeKind::kLocal) defined_[static_cast<std::size_t>(target.sym)] = 1;
  }
  // A local used in place is checked where it is read; when a later
  // operand might fail or run code first, it is checked at once, unless it
  // is known to hold a value.
  bool CheckNow(std::int32_t first, bool laterSimple) const {
    const Node &e = N(first);
    return e.kind == NodeKind::kLocal && !laterSimple && !Defined(e);
  }

  // An instruction that fails at expression n's own place (an operator,
  // a name, a call) rather than at its statement's.
  std::int32_t EmitAt(const Node &n, Op op, std::int32_t a = 0, std::int32_t b = 0,
                      std::int32_t c = 0, std::uint8_t x = 0) {
    const SourcePos statement = pos_;
    if (n.line > 0) pos_ = At(n);
    const std::int32_t at = Emit(op, a, b, c, x);
    pos_ = statement;
    return at;
  }

  // ---- Statements ----

  void Block(std::int32_t block) {
    const Node &b = N(block);
    for (std::int32_t k = 0; k < b.count; ++k) Statement(Item(b, k));
  }

  // The node array's depth is bounded, but a compiled file may nest deeper
  // than source can, and binding may run on a small thread.
  void Deeper() const {
    if (stack_.Exceeded()) Throw(kNestingTooDeep, "Program nested too deeply");
  }

  void Statement(std::int32_t i) {
    Deeper();
    const Node &n = N(i);
    pos_ = At(n);
    MarkStep();
    const std::int32_t mark = next_;
    switch (n.kind) {
      case NodeKind::kAssign: {
        const Node &target = N(n.a);
        if (target.kind == NodeKind::kLocal) {
          Expr(n.b, target.sym);
        } else {
          Emit(Op::kStoreGlobal, target.sym, Expr(n.b, -1));
        }
        Define(target);
        break;
      }
      case NodeKind::kAssignIndex: {
        const Node &target = N(n.a);
        const std::int32_t items = IndexItems(n, Simple(N(n.b)));
        const std::int32_t value = Expr(n.b, -1);
        std::int32_t index;
        if (target.kind == NodeKind::kLocal && OneIndex(items, index)) {
          Emit(Op::kAssignElement, target.sym, value, index);
        } else {
          Emit(Op::kAssignIndex, target.sym, value, items, target.kind == NodeKind::kLocal ? 0 : 1);
        }
        break;
      }
      case NodeKind::kMultiAssign: {
        const std::int32_t targets = static_cast<std::int32_t>(out_.lists.size());
        out_.lists.push_back(n.count);
        for (std::int32_t k = 0; k < n.count; ++k) out_.lists.push_back(Target(N(Item(n, k))));
        const Node &call = N(n.a);
        if (call.kind == NodeKind::kBuiltin) {
          EmitAt(call, Op::kBuiltinResults, call.sym, targets, Operands(call));
        } else {
          Emit(Op::kCallMulti, 0, targets, CallList(call));
        }
        for (std::int32_t k = 0; k < n.count; ++k) Define(N(Item(n, k)));
        break;
      }
      case NodeKind::kExprStmt: {
        const Node &e = N(n.a);
        if (e.kind == NodeKind::kCall) {
          Emit(Op::kCallStatement, 0, 0, CallList(e), n.op);
        } else {
          Emit(Op::kPrintValue, Expr(n.a, -1), 0, 0, n.op);
        }
        break;
      }
      case NodeKind::kIf:
        If(n);
        break;
      case NodeKind::kBlock:
        Block(i);
        break;
      case NodeKind::kLoop:
        DoLoop(n);
        break;
      case NodeKind::kFor:
        For(n);
        break;
      case NodeKind::kBreak:
        loops_.back().breaks.push_back(Emit(Op::kJump));
        break;
      case NodeKind::kContinue:
        loops_.back().continues.push_back(Emit(Op::kJump));
        break;
      case NodeKind::kRetp:
        // x 1: the one result a procedure declaring one gives.
        Emit(Op::kReturn, Operands(n), 0, 0, n.count == 1 && results_ == 1 ? 1 : 0);
        break;
      case NodeKind::kClear:
        for (std::int32_t k = 0; k < n.count; ++k) {
          const Node &target = N(Item(n, k));
          if (target.kind == NodeKind::kLocal) {
            Emit(Op::kMove, target.sym, Number(0));
          } else {
            Emit(Op::kStoreGlobal, target.sym, Number(0));
          }
          Define(target);
        }
        break;
      case NodeKind::kEnd:
        Emit(Op::kEnd);
        break;
      case NodeKind::kNop:
        break;
      default:
        System(i, n);
        break;
    }
    next_ = mark;
  }

  // The rare statements: a check first (sandbox, foreign function), then
  // their operands, then the statement itself.
  void System(std::int32_t i, const Node &n) {
    Emit(Op::kSystem, 0, i, 0, 0);
    std::vector<std::int32_t> items;
    switch (n.kind) {
      case NodeKind::kPrint:
      case NodeKind::kDlibrary:
      case NodeKind::kDllcall:
        for (std::int32_t k = 0; k < n.count; ++k) items.push_back(Item(n, k));
        break;
      case NodeKind::kFormat:
      case NodeKind::kCompile:
        items.push_back(n.a);
        if (n.b >= 0) items.push_back(n.b);
        break;
      default:  // kOutput, kRun, kErrorlog, kRndseed
        if (n.a >= 0) items.push_back(n.a);
        break;
    }
    const std::int32_t list = ListOf(items);
    Emit(Op::kSystem, 0, i, list, 1);
    if (n.kind == NodeKind::kDllcall) {
      for (std::int32_t item : items) Define(N(item));
    }
  }

  void If(const Node &first) {
    std::vector<std::int32_t> ends;
    const Node *branch = &first;
    // What every branch taken so far has defined; the path that falls
    // through all conditions keeps `before`.
    const std::vector<char> before = defined_;
    std::vector<char> after(defined_.size(), 1);
    auto meet = [&] {
      for (std::size_t k = 0; k < after.size(); ++k) after[k] &= defined_[k];
      defined_ = before;
    };
    for (;;) {
      std::vector<std::int32_t> falses;
      JumpUnless(branch->a, falses);
      Block(branch->b);
      meet();
      if (branch->c < 0) {
        Patch(falses, Label());
        meet();
        break;
      }
      ends.push_back(Emit(Op::kJump));
      Patch(falses, Label());
      const Node &next = N(branch->c);
      if (next.kind != NodeKind::kIf) {
        Block(branch->c);
        meet();
        break;
      }
      pos_ = At(next);
      MarkStep();
      branch = &next;
    }
    defined_ = after;
    Patch(ends, Label());
  }

  void DoLoop(const Node &n) {
    MarkStep();  // each round, counted by the head's first instruction
    const std::int32_t head = Pc();
    const std::vector<char> before = defined_;
    const std::int32_t mark = next_;
    std::vector<std::int32_t> exits;
    if (n.op == 0) {
      JumpUnless(n.a, exits);
    } else {
      JumpIf(n.a, exits);
    }
    next_ = mark;
    loops_.emplace_back();
    Block(n.b);
    pos_ = At(n);
    PatchTo(Emit(Op::kJump), head);
    Loop loop = std::move(loops_.back());
    loops_.pop_back();
    Patch(loop.continues, head);
    const std::int32_t end = Label();
    Patch(exits, end);
    Patch(loop.breaks, end);
    defined_ = before;
  }

  void For(const Node &n) {
    const std::int32_t base = Temp();
    Temp();
    Temp();
    Temp();
    for (std::int32_t k = 0; k < 3; ++k) {
      Expr(Item(n, k), base + 1 + k);
      Emit(Op::kToScalar, base + 1 + k);
    }
    const std::int32_t variable = Target(N(n.a));
    const std::int32_t prepare = Emit(Op::kForPrepare, base, variable, 0);
    const std::int32_t body = Label();
    const std::vector<char> before = defined_;
    Define(N(n.a));
    loops_.emplace_back();
    Block(n.b);
    pos_ = At(n);
    const std::int32_t next = Label();
    Emit(Op::kForLoop, base, variable, body);
    Loop loop = std::move(loops_.back());
    loops_.pop_back();
    Patch(loop.continues, next);
    const std::int32_t end = Label();
    out_.code[static_cast<std::size_t>(prepare)].c = end;
    Patch(loop.breaks, end);
    defined_ = before;
  }

  void Patch(const std::vector<std::int32_t> &jumps, std::int32_t target) {
    for (std::int32_t at : jumps) PatchTo(at, target);
  }

  // Jumps (added to `jumps`) when the condition is false.
  void JumpUnless(std::int32_t cond, std::vector<std::int32_t> &jumps) {
    const Node &c = N(cond);
    const std::int32_t mark = next_;
    if (c.kind == NodeKind::kBinary && IsRelation(c.op)) {
      const std::int32_t a = OperandBefore(c.a, c.b);
      std::int32_t b = Expr(c.b, -1);
      const Op op = WithNumberConstant(JumpUnlessRelation(c.op), a, b);
      jumps.push_back(EmitAt(c, op, 0, a, b, c.op));
    } else if (c.kind == NodeKind::kAnd) {
      JumpUnless(c.a, jumps);
      JumpUnless(c.b, jumps);
    } else if (c.kind == NodeKind::kOr) {
      std::vector<std::int32_t> trues;
      JumpIf(c.a, trues);
      JumpUnless(c.b, jumps);
      Patch(trues, Label());
    } else {
      jumps.push_back(Emit(Op::kJumpIfNot, 0, Expr(cond, -1)));
    }
    next_ = mark;
  }

  void JumpIf(std::int32_t cond, std::vector<std::int32_t> &jumps) {
    const Node &c = N(cond);
    const std::int32_t mark = next_;
    if (c.kind == NodeKind::kAnd) {
      std::vector<std::int32_t> falses;
      JumpUnless(c.a, falses);
      JumpIf(c.b, jumps);
      Patch(falses, Label());
    } else if (c.kind == NodeKind::kOr) {
      JumpIf(c.a, jumps);
      JumpIf(c.b, jumps);
    } else {
      jumps.push_back(Emit(Op::kJumpIf, 0, Expr(cond, -1)));
    }
    next_ = mark;
  }

  // ---- Expressions ----

  // A local read before `later` runs is checked first when `later` might
  // fail or run code, so errors come in the order of the source.
  std::int32_t OperandBefore(std::int32_t first, std::int32_t later) {
    if (CheckNow(first, Simple(N(later)))) return Checked(first);
    return Expr(first, -1);
  }

  std::int32_t Checked(std::int32_t i) {
    const Node &e = N(i);
    if (e.kind == NodeKind::kLocal) EmitAt(e, Op::kCheck, e.sym);
    return Expr(i, -1);
  }

  // Operands of items evaluated in order (each local checked when a later
  // item might fail), as a list: count, operands.
  std::int32_t Operands(const Node &n) {
    std::vector<std::int32_t> items;
    for (std::int32_t k = 0; k < n.count; ++k) items.push_back(Item(n, k));
    return ListOf(items);
  }
  std::int32_t ListOf(const std::vector<std::int32_t> &items) {
    std::vector<std::int32_t> operands;
    for (std::size_t k = 0; k < items.size(); ++k) {
      bool laterSimple = true;
      for (std::size_t j = k + 1; j < items.size(); ++j) laterSimple &= Simple(N(items[j]));
      operands.push_back(CheckNow(items[k], laterSimple) ? Checked(items[k]) : Expr(items[k], -1));
    }
    const std::int32_t start = static_cast<std::int32_t>(out_.lists.size());
    out_.lists.push_back(static_cast<std::int32_t>(operands.size()));
    out_.lists.insert(out_.lists.end(), operands.begin(), operands.end());
    return start;
  }

  std::int32_t CallList(const Node &call) {
    std::vector<std::int32_t> items;
    for (std::int32_t k = 0; k < call.count; ++k) items.push_back(Item(call, k));
    const std::int32_t args = ListOf(items);
    const std::int32_t start = static_cast<std::int32_t>(out_.lists.size());
    out_.lists.push_back(call.sym);
    out_.lists.push_back(args);
    return start;
  }

  // True when index items k.. (and what follows them) cannot fail or run
  // anything.
  bool ItemsSimple(const Node &n, std::int32_t k, bool afterSimple) const {
    for (; k < n.count; ++k) {
      const Node &item = N(Item(n, k));
      if (item.kind == NodeKind::kIndexAll) continue;
      if (item.kind == NodeKind::kRange) return false;  // its ends are converted
      if (!Simple(item)) return false;
    }
    return afterSimple;
  }

  std::int32_t IndexItems(const Node &n, bool afterSimple) {
    std::vector<std::int32_t> triple;
    for (std::int32_t k = 0; k < n.count; ++k) {
      const Node &item = N(Item(n, k));
      const bool laterSimple = ItemsSimple(n, k + 1, afterSimple);
      if (item.kind == NodeKind::kIndexAll) {
        triple.insert(triple.end(), {kItemAll, 0, 0});
      } else if (item.kind == NodeKind::kRange) {
        const std::int32_t from = Checked(item.a);
        const std::int32_t to = Checked(item.b);
        triple.insert(triple.end(), {kItemRange, from, to});
      } else {
        const std::int32_t at = Item(n, k);
        triple.insert(triple.end(),
                      {kItemValue, CheckNow(at, laterSimple) ? Checked(at) : Expr(at, -1), 0});
      }
    }
    const std::int32_t start = static_cast<std::int32_t>(out_.lists.size());
    out_.lists.push_back(n.count);
    out_.lists.insert(out_.lists.end(), triple.begin(), triple.end());
    return start;
  }

  // Compiles expression i. With dst >= 0 the value ends in register dst;
  // otherwise it is wherever the returned operand says (a local slot, a
  // constant or a new temporary).
  std::int32_t Expr(std::int32_t i, std::int32_t dst) {
    Deeper();
    const Node &n = N(i);
    std::int32_t operand;
    switch (n.kind) {
      case NodeKind::kNum:
        operand = Number(n.num);
        break;
      case NodeKind::kStr:
        operand = Text(n.sym);
        break;
      case NodeKind::kConst:
        operand = Constant(Val(unit_.constants[static_cast<std::size_t>(n.sym)]));
        break;
      case NodeKind::kLocal:
        operand = n.sym;
        break;
      default:
        return Computed(n, dst);
    }
    if (dst < 0 || dst == operand) return operand;
    Emit(Op::kMove, dst, operand);
    return dst;
  }

  std::int32_t Text(std::int32_t sym) {
    auto found = texts_.find(sym);
    if (found != texts_.end()) return found->second;
    const std::int32_t operand = Constant(MakeString(unit_.strings[static_cast<std::size_t>(sym)]));
    texts_[sym] = operand;
    return operand;
  }

  std::int32_t Computed(const Node &n, std::int32_t dst) {
    const std::int32_t mark = next_;
    std::int32_t r = -1;
    switch (n.kind) {
      case NodeKind::kGlobal:
        r = Dest(dst, mark);
        EmitAt(n, Op::kLoadGlobal, r, n.sym);
        break;
      case NodeKind::kUnary: {
        const std::int32_t v = Expr(n.a, -1);
        r = Dest(dst, mark);
        if (n.op == kNeg) {
          EmitAt(n, Op::kNeg, r, v);
        } else {
          EmitAt(n, Op::kUnary, r, v, 0, n.op);
        }
        break;
      }
      case NodeKind::kBinary: {
        const std::int32_t a = OperandBefore(n.a, n.b);
        std::int32_t b = Expr(n.b, -1);
        r = Dest(dst, mark);
        Op op = Op::kBinary;
        switch (n.op) {
          case kAdd:
            op = Op::kAdd;
            break;
          case kSub:
            op = Op::kSub;
            break;
          case kMul:
          case kEMul:
            op = Op::kMul;
            break;
          case kDiv:
          case kEDiv:
            op = Op::kDiv;
            break;
          default:
            op = IsRelation(n.op) ? Op::kCompare : Op::kBinary;
            break;
        }
        op = WithNumberConstant(op, a, b);
        EmitAt(n, op, r, a, b, n.op);
        break;
      }
      case NodeKind::kAnd:
      case NodeKind::kOr: {
        // r = 0 or 1 by jumps.
        std::vector<std::int32_t> jumps;
        r = Dest(dst, mark);
        if (n.kind == NodeKind::kAnd) {
          JumpUnless(n.a, jumps);
          Emit(Op::kTruth, r, Expr(n.b, -1));
          const std::int32_t done = Emit(Op::kJump);
          Patch(jumps, Label());
          Emit(Op::kMove, r, Number(0));
          PatchTo(done, Label());
        } else {
          JumpIf(n.a, jumps);
          Emit(Op::kTruth, r, Expr(n.b, -1));
          const std::int32_t done = Emit(Op::kJump);
          Patch(jumps, Label());
          Emit(Op::kMove, r, Number(1));
          PatchTo(done, Label());
        }
        break;
      }
      case NodeKind::kIndex: {
        const std::int32_t base =
            CheckNow(n.a, ItemsSimple(n, 0, true)) ? Checked(n.a) : Expr(n.a, -1);
        const std::int32_t items = IndexItems(n, true);
        r = Dest(dst, mark);
        std::int32_t index;
        if (OneIndex(items, index)) {
          EmitAt(n, Op::kIndexElement, r, base, index);
        } else {
          EmitAt(n, Op::kIndex, r, base, items);
        }
        break;
      }
      case NodeKind::kBuiltin: {
        const std::int32_t args = Operands(n);
        r = Dest(dst, mark);
        EmitAt(n, Op::kBuiltin, r, n.sym, args);
        break;
      }
      case NodeKind::kCall: {
        const std::int32_t call = CallList(n);
        r = Dest(dst, mark);
        EmitAt(n, Op::kCall, r, 0, call);
        break;
      }
      default:
        // The verifier lets only expressions reach here.
        r = Dest(dst, mark);
        Emit(Op::kMove, r, Number(0));
        break;
    }
    return r;
  }

  // The register for a result: dst, or a temporary at `mark` (the operands'
  // temporaries are free again once the instruction has read them).
  std::int32_t Dest(std::int32_t dst, std::int32_t mark) {
    if (dst >= 0) {
      next_ = mark;
      return dst;
    }
    next_ = mark;
    return Temp();
  }

  const Unit &unit_;
  Bytecode out_;
  std::vector<Loop> loops_;
  std::vector<std::pair<double, std::int32_t>> numbers_;
  std::map<std::int32_t, std::int32_t> texts_;
  std::int32_t slots_ = 0;
  std::int32_t results_ = -1;  // the procedure's declared results; -1 at top level
  std::int32_t next_ = 0;
  std::int32_t most_ = 0;
  SourcePos pos_;  // of what the next instruction does
  std::uint8_t pending_ = 0;
  std::vector<char> defined_;  // by slot
  StackLimit stack_;
};

}  // namespace

Bytecode CompileBytecode(const Unit &unit) { return Compiler(unit).Run(); }

}  // namespace interp
}  // namespace mtengrt
