#include "eval.h"

#include <cmath>
#include <cstring>
#include <new>

#include "../hooks.h"
#include "builtins.h"
#include "compiled_file.h"
#include "diagnostics.h"
#include "limits.h"
#include "ops.h"
#include "parser.h"
#include "printing.h"
#include "procedure.h"
#include "stack_limit.h"
#include "system.h"

namespace mtengrt {
namespace interp {
namespace {

// `end;` or `stop;`: caught where the program started.
struct ProgramEnd {};

enum class Flow { kNormal, kBreak, kContinue, kReturn };

// Source files and compiled files the engine reads may be this large.
constexpr std::size_t kMaxSourceBytes = 64u << 20;

// The text a print hands to the output hook. Kept per thread rather than
// on the stack of the print: a thread cancelled inside the hook (where
// cancellation may not unwind frames) leaves at most this one buffer, which
// the thread's next print reuses.
thread_local std::string t_printed;

void Emit(std::string &text, Workspace &workspace) {
  if (text.empty()) return;
  t_printed.swap(text);
  // The hook first: a failing output file must not lose the text.
  WriteOutput(t_printed.c_str());
  workspace.output().Append(t_printed.data(), t_printed.size());
}

// A run's own random generator: taken from the workspace's state when the
// run starts and given back when it ends, also when it fails or its thread
// is cancelled (RandomState says when the workspace keeps it).
class RunRandom {
 public:
  explicit RunRandom(Workspace &workspace)
      : workspace_(workspace), ticket_(workspace.random().Take(generator_)) {}
  ~RunRandom() { workspace_.random().Give(generator_, ticket_); }
  RunRandom(const RunRandom &) = delete;
  RunRandom &operator=(const RunRandom &) = delete;
  RandomGenerator &generator() noexcept { return generator_; }

 private:
  Workspace &workspace_;
  RandomGenerator generator_;
  RandomState::Ticket ticket_;
};

class Exec {
 public:
  Exec(Workspace &workspace, RandomGenerator &random)
      : ws_(workspace), random_(random), stepsLeft_(CurrentLimits().steps) {}

  void Program(const std::shared_ptr<const BoundUnit> &code) {
    Guarded([&] {
      DefineProcedures(code);
      Enter(code.get(), nullptr, nullptr);
      try {
        ExecBlock(unit_->body);
      } catch (const ProgramEnd &) {
      }
    });
  }

  std::vector<Val> Procedure(const std::string &key, std::vector<Val> args) {
    std::vector<Val> results;
    Guarded([&] {
      const std::shared_ptr<const interp::Procedure> proc = ws_.FindProcedure(key);
      if (!proc) ThrowWhat(kUndefinedProcedure, Shown(key));
      CheckArgumentCount(*proc, args.size());
      try {
        results = Invoke(*proc, std::move(args));
      } catch (const ProgramEnd &) {
        results.clear();
      }
    });
    return results;
  }

 private:
  struct Depth {
    Depth(int &d, const StackLimit &stack) : depth(d) {
      if (depth + 1 > kMaxEvalDepth || stack.Exceeded()) {
        Throw(kNestingTooDeep, "Program nested too deeply at run time");
      }
      ++depth;
    }
    ~Depth() { --depth; }
    int &depth;
  };

  // Runs body; every failure leaves as a ProgramError that says where.
  template <typename Body>
  void Guarded(Body &&body) {
    // The unwinding of a cancelled thread matches none of these and goes on.
    try {
      body();
    } catch (ProgramError &error) {
      error.Locate(line_, Where());
      throw;
    } catch (const EngineError &error) {
      ProgramError located(error.number(), FindErrorText(error.number()) != nullptr
                                               ? FindErrorText(error.number())
                                               : "Engine error");
      located.Locate(line_, Where());
      throw located;
    } catch (const std::bad_alloc &) {
      ProgramError located(kOutOfMemory, "Out of memory");
      located.Locate(line_, Where());
      throw located;
    }
  }

  std::string Where() const {
    if (proc_ == nullptr) return std::string();
    return "proc " + Shown(proc_->key);
  }

  // Makes `code` the running unit; null (before the first frame of a
  // procedure call from the host) leaves no unit running.
  void Enter(const BoundUnit *code, const ProcDef *proc, Val *slots) {
    code_ = code;
    unit_ = code != nullptr ? code->unit.get() : nullptr;
    nodes_ = unit_ != nullptr ? unit_->nodes.data() : nullptr;
    lists_ = unit_ != nullptr ? unit_->lists.data() : nullptr;
    cells_ = code != nullptr ? code->cells.data() : nullptr;
    proc_ = proc;
    slots_ = slots;
  }

  void DefineProcedures(const std::shared_ptr<const BoundUnit> &code) {
    const Unit &unit = *code->unit;
    for (std::size_t i = 0; i < unit.procs.size(); ++i) {
      auto proc = std::make_shared<interp::Procedure>();
      proc->code = code;
      proc->index = static_cast<std::int32_t>(i);
      ws_.DefineProcedure(unit.procs[i].key, std::move(proc));
    }
  }

  // Counts a statement or loop round against the step budget. Every 1024
  // steps it is also a cancellation point, so that a thread running a loop
  // that never calls a hook can still be cancelled; no lock is held here.
  void Step() {
    if (--stepsLeft_ == 0) Throw(kStepBudgetExhausted, "Execution step budget exhausted");
    if ((stepsLeft_ & 1023u) == 0) LoopPoint();
  }

  static void RequireUnsandboxed(const char *what) {
    if (CurrentLimits().sandbox) ThrowWhat(kBadArgument, std::string(what) + " is not allowed here");
  }

  const Node &N(std::int32_t i) const { return nodes_[i]; }
  std::int32_t Item(const Node &n, std::int32_t k) const { return lists_[n.list + k]; }

  // ---- Statements ----

  Flow ExecBlock(std::int32_t block) {
    const Node &b = N(block);
    for (std::int32_t k = 0; k < b.count; ++k) {
      const Flow flow = ExecStmt(Item(b, k));
      if (flow != Flow::kNormal) return flow;
    }
    return Flow::kNormal;
  }

  Flow ExecStmt(std::int32_t i) {
    Depth depth(depth_, stack_);
    Step();
    const Node &n = N(i);
    line_ = n.line;
    switch (n.kind) {
      case NodeKind::kAssign:
        Store(N(n.a), Eval(n.b));
        return Flow::kNormal;
      case NodeKind::kAssignIndex:
        AssignIndex(n);
        return Flow::kNormal;
      case NodeKind::kMultiAssign: {
        std::vector<Val> results = CallNode(N(n.a));
        if (results.size() != static_cast<std::size_t>(n.count)) {
          ThrowWhat(kResultCount, std::to_string(results.size()) + " results for " +
                                      std::to_string(n.count) + " names");
        }
        for (std::int32_t k = 0; k < n.count; ++k)
          Store(N(Item(n, k)), std::move(results[static_cast<std::size_t>(k)]));
        return Flow::kNormal;
      }
      case NodeKind::kExprStmt:
        PrintExpression(n);
        return Flow::kNormal;
      case NodeKind::kPrint: {
        std::string text;
        const PrintFormat format = Format();
        for (std::int32_t k = 0; k < n.count; ++k) AppendValue(text, Eval(Item(n, k)), format);
        if (n.op == 0) text += '\n';
        Emit(text, ws_);
        return Flow::kNormal;
      }
      case NodeKind::kFormat: {
        int width, precision;
        ws_.Format(width, precision);
        width = Integer(Eval(n.a), "format width", 0, kMaxWidth);
        if (n.b >= 0) precision = Integer(Eval(n.b), "format precision", 0, kMaxPrecision);
        ws_.SetFormat(width, precision);
        return Flow::kNormal;
      }
      case NodeKind::kIf: {
        const Node *branch = &n;
        for (;;) {
          if (Truth(Eval(branch->a))) return ExecBlock(branch->b);
          if (branch->c < 0) return Flow::kNormal;
          const Node &next = N(branch->c);
          if (next.kind != NodeKind::kIf) return ExecBlock(branch->c);
          Step();
          line_ = next.line;
          branch = &next;
        }
      }
      case NodeKind::kBlock:
        return ExecBlock(i);
      case NodeKind::kLoop:
        for (;;) {
          Step();
          line_ = n.line;
          if (Truth(Eval(n.a)) == (n.op != 0)) return Flow::kNormal;
          const Flow flow = ExecBlock(n.b);
          if (flow == Flow::kBreak) return Flow::kNormal;
          if (flow == Flow::kReturn) return flow;
        }
      case NodeKind::kFor:
        return For(n);
      case NodeKind::kBreak:
        return Flow::kBreak;
      case NodeKind::kContinue:
        return Flow::kContinue;
      case NodeKind::kRetp: {
        // Built apart: evaluating a result may call procedures that return.
        std::vector<Val> results;
        results.reserve(static_cast<std::size_t>(n.count));
        for (std::int32_t k = 0; k < n.count; ++k) results.push_back(Eval(Item(n, k)));
        results_ = std::move(results);
        return Flow::kReturn;
      }
      case NodeKind::kClear:
        for (std::int32_t k = 0; k < n.count; ++k) Store(N(Item(n, k)), Val(0.0));
        return Flow::kNormal;
      case NodeKind::kOutput:
        Output(n);
        return Flow::kNormal;
      case NodeKind::kRun:
        RunFile(n);
        return Flow::kNormal;
      case NodeKind::kCompile:
        CompileFile(n);
        return Flow::kNormal;
      case NodeKind::kDlibrary:
        Dlibrary(n);
        return Flow::kNormal;
      case NodeKind::kDllcall:
        Dllcall(n);
        return Flow::kNormal;
      case NodeKind::kErrorlog: {
        const Val text = Eval(n.a);
        const TextView t = Text(text, "errorlog");
        if (t.value->type() != SymbolType::kString)
          ThrowWhat(kTypeMismatch, "errorlog needs a string");
        WriteErrorOutput(t.value->string().text);
        return Flow::kNormal;
      }
      case NodeKind::kRndseed: {
        const double seed = Scalar(Eval(n.a), "rndseed");
        if (!std::isfinite(seed)) ThrowWhat(kBadArgument, "rndseed needs a number");
        random_.Seed(
            static_cast<std::uint64_t>(static_cast<std::int64_t>(std::fmod(seed, 9.2e18))));
        return Flow::kNormal;
      }
      case NodeKind::kEnd:
        throw ProgramEnd();
      case NodeKind::kNop:
        return Flow::kNormal;
      default:
        Throw(kInternalError, "Not a statement");
    }
  }

  PrintFormat Format() const {
    PrintFormat format;
    ws_.Format(format.width, format.precision);
    return format;
  }

  void PrintExpression(const Node &n) {
    const Node &e = N(n.a);
    Val value;
    if (e.kind == NodeKind::kCall) {
      // A procedure call as a statement prints its first result, if any.
      std::vector<Val> results = CallNode(e);
      if (results.empty()) return;
      value = std::move(results[0]);
    } else {
      value = Eval(n.a);
    }
    std::string text;
    AppendValue(text, value, Format());
    if (n.op == 0) text += '\n';
    Emit(text, ws_);
  }

  Flow For(const Node &n) {
    const double start = Scalar(Eval(Item(n, 0)), "for");
    const double stop = Scalar(Eval(Item(n, 1)), "for");
    const double step = Scalar(Eval(Item(n, 2)), "for");
    if (step == 0.0 || std::isnan(step)) Throw(kZeroStep, "Loop step is zero");
    const Node &variable = N(n.a);
    for (double k = 0;; k += 1) {
      // From the start each time, so that steps like 0.1 do not drift.
      const double value = start + k * step;
      if (step > 0 ? !(value <= stop) : !(value >= stop)) return Flow::kNormal;
      Step();
      line_ = n.line;
      StoreNum(variable, value);
      const Flow flow = ExecBlock(n.b);
      if (flow == Flow::kBreak) return Flow::kNormal;
      if (flow == Flow::kReturn) return flow;
    }
  }

  // ---- Variables ----

  const std::string &NameOf(const Node &v) const {
    if (v.kind == NodeKind::kLocal) return proc_->names[static_cast<std::size_t>(v.sym)];
    return unit_->globals[static_cast<std::size_t>(v.sym)];
  }

  [[noreturn]] void Undefined(const Node &v) const {
    ThrowWhat(kUndefinedVariable, Shown(NameOf(v)));
  }

  void Store(const Node &target, Val value) {
    if (target.kind == NodeKind::kLocal) {
      slots_[target.sym] = std::move(value);
      return;
    }
    Cell &cell = *cells_[target.sym];
    if (value.kind == Val::kNum) {
      cell.StoreNum(value.num);
    } else {
      Val old = cell.Exchange(std::move(value));
    }
  }

  void StoreNum(const Node &target, double value) {
    if (target.kind == NodeKind::kLocal) {
      slots_[target.sym] = Val(value);
    } else {
      cells_[target.sym]->StoreNum(value);
    }
  }

  Val Load(const Node &v) const {
    if (v.kind == NodeKind::kLocal) {
      const Val &value = slots_[v.sym];
      if (value.absent()) Undefined(v);
      return value;
    }
    const Cell &cell = *cells_[v.sym];
    double number;
    if (cell.LoadNum(number)) return Val(number);
    Val value = cell.Load();
    if (value.absent()) Undefined(v);
    return value;
  }

  std::vector<IndexSpec> Specs(const Node &n) {
    std::vector<IndexSpec> specs(static_cast<std::size_t>(n.count));
    for (std::int32_t k = 0; k < n.count; ++k) {
      const Node &item = N(Item(n, k));
      IndexSpec &spec = specs[static_cast<std::size_t>(k)];
      if (item.kind == NodeKind::kIndexAll) {
        spec.all = true;
      } else if (item.kind == NodeKind::kRange) {
        const double from = Scalar(Eval(item.a), "Range");
        const double to = Scalar(Eval(item.b), "Range");
        spec.range = true;
        spec.from = Position(from);
        spec.to = Position(to);
      } else {
        const Val v = Eval(Item(n, k));
        const MatView m = Matrix(v, "An index");
        spec.positions.reserve(m.size());
        for (std::size_t e = 0; e < m.size(); ++e) spec.positions.push_back(Position(m.data[e]));
      }
    }
    return specs;
  }

  static int Position(double d) {
    if (!(d >= -2147483647.0 && d <= 2147483647.0))
      ThrowWhat(kIndexOutOfRange, "index is no number in range");
    return static_cast<int>(d);
  }

  // x[r, c] = v and x[i] = v. A global's matrix is changed in place when
  // nobody else holds it, under its cell's lock; otherwise a changed copy
  // replaces it whole.
  void AssignIndex(const Node &n) {
    const Node &target = N(n.a);
    const std::vector<IndexSpec> specs = Specs(n);
    const Val value = Eval(n.b);
    if (target.kind == NodeKind::kLocal) {
      Val &slot = slots_[target.sym];
      if (slot.absent()) Undefined(target);
      AssignSelected(slot, specs, value);
      return;
    }
    Cell &cell = *cells_[target.sym];
    Val current = cell.Load();
    if (current.absent()) Undefined(target);
    if (current.kind == Val::kRef && current.ref->type() == SymbolType::kMatrix &&
        IsMatrix(value)) {
      const GAUSS_Matrix_t &m = current.ref->matrix();
      const int rows = m.rows;
      const int cols = m.cols;
      int selectedRows, selectedCols;
      const std::vector<std::size_t> offsets =
          Offsets(rows, cols, specs, selectedRows, selectedCols);
      const MatView v = Matrix(value, "Indexed assignment to a matrix");
      if (v.size() != 1 && v.size() != offsets.size()) {
        ThrowWhat(kNonconformable,
                  "assigning " + std::to_string(v.rows) + "x" + std::to_string(v.cols) + " to " +
                      std::to_string(selectedRows) + "x" + std::to_string(selectedCols));
      }
      const Value *seen = current.ref.get();
      current = Val();
      bool done = false;
      cell.WithLocked([&](Val &held) {
        // The same value, still of the same shape, held by nobody else.
        if (held.kind != Val::kRef || held.ref.get() != seen || !Unshared(held.ref)) return;
        const GAUSS_Matrix_t &now = held.ref->matrix();
        if (now.rows != rows || now.cols != cols) return;
        double *data = now.values;
        for (std::size_t k = 0; k < offsets.size(); ++k)
          data[offsets[k]] = v.data[v.size() == 1 ? 0 : k];
        done = true;
      });
      if (done) return;
      current = cell.Load();
      if (current.absent()) Undefined(target);
    }
    AssignSelected(current, specs, value);
    Val old = cell.Exchange(std::move(current));
  }

  // ---- Expressions ----

  Val Eval(std::int32_t i) {
    Depth depth(depth_, stack_);
    const Node &n = N(i);
    switch (n.kind) {
      case NodeKind::kNum:
        return Val(n.num);
      case NodeKind::kStr:
        return code_->texts[static_cast<std::size_t>(n.sym)];
      case NodeKind::kConst:
        return Val(unit_->constants[static_cast<std::size_t>(n.sym)]);
      case NodeKind::kGlobal:
      case NodeKind::kLocal:
        return Load(n);
      case NodeKind::kUnary: {
        Val v = Eval(n.a);
        if (v.isNum() && n.op == kNeg) return Val(-v.num);
        return Unary(static_cast<UnaryOp>(n.op), v);
      }
      case NodeKind::kBinary: {
        const Val a = Eval(n.a);
        const Val b = Eval(n.b);
        if (a.isNum() && b.isNum()) {
          const double x = a.num, y = b.num;
          switch (n.op) {
            case kAdd:
              return Val(x + y);
            case kSub:
              return Val(x - y);
            case kMul:
            case kEMul:
              return Val(x * y);
            case kDiv:
            case kEDiv:
              return Val(x / y);
            case kEq:
            case kEEq:
              return Val(x == y ? 1.0 : 0.0);
            case kNe:
            case kENe:
              return Val(x != y ? 1.0 : 0.0);
            case kLt:
            case kELt:
              return Val(x < y ? 1.0 : 0.0);
            case kGt:
            case kEGt:
              return Val(x > y ? 1.0 : 0.0);
            case kLe:
            case kELe:
              return Val(x <= y ? 1.0 : 0.0);
            case kGe:
            case kEGe:
              return Val(x >= y ? 1.0 : 0.0);
            default:
              break;
          }
        }
        return Binary(static_cast<BinaryOp>(n.op), a, b);
      }
      case NodeKind::kAnd:
        if (!Truth(Eval(n.a))) return Val(0.0);
        return Val(Truth(Eval(n.b)) ? 1.0 : 0.0);
      case NodeKind::kOr:
        if (Truth(Eval(n.a))) return Val(1.0);
        return Val(Truth(Eval(n.b)) ? 1.0 : 0.0);
      case NodeKind::kIndex:
        return Index(n);
      case NodeKind::kBuiltin: {
        Val args[4];
        if (n.count > 4) Throw(kInternalError, "Too many arguments");
        for (std::int32_t k = 0; k < n.count; ++k) args[k] = Eval(Item(n, k));
        return CallBuiltin(static_cast<Builtin>(n.sym), args, n.count, random_);
      }
      case NodeKind::kCall: {
        std::vector<Val> results = CallNode(n);
        if (results.size() != 1) {
          ThrowWhat(kResultCount, Shown(unit_->strings[static_cast<std::size_t>(n.sym)]) +
                                      " gives " + std::to_string(results.size()) +
                                      " results, not 1");
        }
        return std::move(results[0]);
      }
      default:
        Throw(kInternalError, "Not an expression");
    }
  }

  Val Index(const Node &n) {
    Val base = Eval(n.a);
    // One element by number: no index lists are built.
    if (IsMatrix(base) && n.count >= 1) {
      const MatView m = Matrix(base, "Indexing");
      const Node &first = N(Item(n, 0));
      const Node *second = n.count == 2 ? &N(Item(n, 1)) : nullptr;
      const bool plain = first.kind != NodeKind::kIndexAll && first.kind != NodeKind::kRange &&
                         (second == nullptr || (second->kind != NodeKind::kIndexAll &&
                                                second->kind != NodeKind::kRange));
      if (plain) {
        const Val r = Eval(Item(n, 0));
        Val c;
        if (second != nullptr) c = Eval(Item(n, 1));
        if (r.isNum() && (second == nullptr || c.isNum())) {
          if (second == nullptr) {
            const int p = Position(r.num);
            if (p < 1 || static_cast<std::size_t>(p) > m.size()) {
              ThrowWhat(kIndexOutOfRange, std::to_string(p) + " of " + std::to_string(m.size()));
            }
            return Val(m.data[p - 1]);
          }
          const int row = Position(r.num);
          const int col = Position(c.num);
          if (row < 1 || row > m.rows)
            ThrowWhat(kIndexOutOfRange,
                      "row " + std::to_string(row) + " of " + std::to_string(m.rows));
          if (col < 1 || col > m.cols)
            ThrowWhat(kIndexOutOfRange,
                      "column " + std::to_string(col) + " of " + std::to_string(m.cols));
          return Val(m.data[static_cast<std::size_t>(row - 1) * m.cols + (col - 1)]);
        }
        std::vector<IndexSpec> specs(static_cast<std::size_t>(n.count));
        SpecOf(r, specs[0]);
        if (second != nullptr) SpecOf(c, specs[1]);
        return Select(base, specs);
      }
    }
    return Select(base, Specs(n));
  }

  static void SpecOf(const Val &v, IndexSpec &spec) {
    const MatView m = Matrix(v, "An index");
    spec.positions.reserve(m.size());
    for (std::size_t e = 0; e < m.size(); ++e) spec.positions.push_back(Position(m.data[e]));
  }

  // ---- Procedures ----

  void CheckArgumentCount(const interp::Procedure &proc, std::size_t given) {
    const ProcDef &def = proc.def();
    if (given != static_cast<std::size_t>(def.args)) {
      ThrowWhat(kArgumentCount, Shown(def.key) + " takes " + std::to_string(def.args) + ", given " +
                                    std::to_string(given));
    }
  }

  std::vector<Val> CallNode(const Node &n) {
    const std::string &key = unit_->strings[static_cast<std::size_t>(n.sym)];
    const std::shared_ptr<const interp::Procedure> proc = ws_.FindProcedure(key);
    if (!proc) ThrowWhat(kUndefinedFunction, Shown(key));
    std::vector<Val> args;
    args.reserve(static_cast<std::size_t>(n.count));
    for (std::int32_t k = 0; k < n.count; ++k) args.push_back(Eval(Item(n, k)));
    CheckArgumentCount(*proc, args.size());
    return Invoke(*proc, std::move(args));
  }

  std::vector<Val> Invoke(const interp::Procedure &proc, std::vector<Val> args) {
    Depth depth(depth_, stack_);
    const ProcDef &def = proc.def();
    std::vector<Val> frame(static_cast<std::size_t>(def.slots));
    for (std::size_t k = 0; k < args.size(); ++k) frame[k] = std::move(args[k]);
    // The caller's place, restored on a normal return only: after an error
    // the failing statement's place is what the message reports.
    const BoundUnit *savedCode = code_;
    const ProcDef *savedProc = proc_;
    Val *savedSlots = slots_;
    const int savedLine = line_;
    Enter(proc.code.get(), &def, frame.data());
    const Flow flow = ExecBlock(def.body);
    std::vector<Val> results;
    if (flow == Flow::kReturn) results.swap(results_);
    Enter(savedCode, savedProc, savedSlots);
    line_ = savedLine;
    if (results.size() != static_cast<std::size_t>(def.results)) {
      ThrowWhat(kResultCount, Shown(def.key) + " gives " + std::to_string(results.size()) +
                                  " results, declared " + std::to_string(def.results));
    }
    return results;
  }

  // ---- Files, output, foreign calls ----

  std::string TextOf(std::int32_t i, const char *what) {
    const Val v = Eval(i);
    if (!IsText(v) || v.value().type() != SymbolType::kString)
      ThrowWhat(kTypeMismatch, std::string(what) + " needs a string");
    return std::string(v.value().string().text);
  }

  void Output(const Node &n) {
    if (n.a >= 0) RequireUnsandboxed("output file");
    if (n.a >= 0) ws_.output().Name(ResolvePath(TextOf(n.a, "output file")));
    switch (n.op) {
      case kOutputReset:
        ws_.output().Reset();
        break;
      case kOutputOn:
        ws_.output().SwitchOn();
        break;
      case kOutputOff:
        ws_.output().SwitchOff();
        break;
      default:
        break;
    }
  }

  std::string ReadSource(const std::string &name) {
    std::string text;
    if (!ReadWholeFile(ResolvePath(name), text, kMaxSourceBytes))
      ThrowWhat(kFileError, Shown(name));
    return text;
  }

  void RunFile(const Node &n) {
    RequireUnsandboxed("run");
    const std::string name = TextOf(n.a, "run");
    const std::string text = ReadSource(name);
    const std::shared_ptr<const BoundUnit> code = Bind(LoadProgramText(text), ws_);
    DefineProcedures(code);
    const BoundUnit *savedCode = code_;
    const ProcDef *savedProc = proc_;
    Val *savedSlots = slots_;
    const int savedLine = line_;
    Enter(code.get(), nullptr, nullptr);
    ExecBlock(unit_->body);
    Enter(savedCode, savedProc, savedSlots);
    line_ = savedLine;
  }

  // A program file is source text, or a compiled file (recognised by its
  // header).
  std::shared_ptr<const Unit> LoadProgramText(const std::string &text) {
    if (IsCompiledFile(text)) return ReadCompiledFile(text);
    return Compile(text.data(), text.size());
  }

  void CompileFile(const Node &n) {
    RequireUnsandboxed("compile");
    const std::string source = TextOf(n.a, "compile");
    std::string target;
    if (n.b >= 0) {
      target = TextOf(n.b, "compile");
    } else {
      // Beside the source, with the extension .gcg.
      target = source;
      const std::size_t slash = target.find_last_of("/\\");
      const std::size_t dot = target.find_last_of('.');
      if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        target.resize(dot);
      target += ".gcg";
    }
    const std::string text = ReadSource(source);
    const std::shared_ptr<const Unit> unit = Compile(text.data(), text.size());
    if (!WriteWholeFile(ResolvePath(target), WriteCompiledFile(*unit)))
      ThrowWhat(kFileError, Shown(target));
  }

  void Dlibrary(const Node &n) {
    RequireUnsandboxed("dlibrary");
    std::vector<std::shared_ptr<Library>> libraries;
    for (std::int32_t k = 0; k < n.count; ++k) {
      const std::string name = TextOf(Item(n, k), "dlibrary");
      if (!name.empty() && name[0] == '-') continue;  // options such as -a have no effect
      std::shared_ptr<Library> library = Library::Open(name);
      if (!library) ThrowWhat(kLibraryNotFound, Shown(name));
      libraries.push_back(std::move(library));
    }
    ws_.SetLibraries(std::move(libraries));
  }

  // Foreign-call arguments: a matrix variable passes a private copy of its
  // doubles and a string variable of its characters, stored back into the
  // variable after the call (so the function's writes are seen, and other
  // threads never see a half-written global); other expressions pass a
  // temporary.
  struct ForeignArg {
    const Node *variable = nullptr;  // null for a temporary
    bool isText = false;
    MatrixRecord numbers;
    std::vector<char> text;
    double empty = 0;  // what an empty matrix points at
  };

  void Dllcall(const Node &n) {
    RequireUnsandboxed("dllcall");
    const std::string &name = unit_->strings[static_cast<std::size_t>(n.sym)];
    if (n.count > kMaxForeignArgs) ThrowWhat(kArgumentCount, "dllcall passes at most 10 arguments");
    void *fn = nullptr;
    std::vector<std::shared_ptr<Library>> libraries = ws_.Libraries();
    for (const auto &library : libraries) {
      fn = library->Find(name.c_str());
      if (fn != nullptr) break;
    }
    if (fn == nullptr) ThrowWhat(kForeignFunctionNotFound, Shown(name));
    std::vector<ForeignArg> args(static_cast<std::size_t>(n.count));
    void *pointers[kMaxForeignArgs] = {};
    for (std::int32_t k = 0; k < n.count; ++k) {
      ForeignArg &arg = args[static_cast<std::size_t>(k)];
      const Node &e = N(Item(n, k));
      if (e.kind == NodeKind::kGlobal || e.kind == NodeKind::kLocal) arg.variable = &e;
      const Val v = Eval(Item(n, k));
      if (IsText(v)) {
        if (v.value().type() != SymbolType::kString)
          ThrowWhat(kTypeMismatch, "dllcall cannot pass a string array");
        const GAUSS_String_t &s = v.value().string();
        arg.isText = true;
        arg.text.assign(s.text, s.text + s.size);
        pointers[k] = arg.text.data();
      } else {
        const MatView m = Matrix(v, "dllcall");
        arg.numbers = NewMatrixRecord(m.rows, m.cols);
        std::memcpy(arg.numbers->values, m.data, m.size() * sizeof(double));
        pointers[k] = m.size() > 0 ? static_cast<void *>(arg.numbers->values) : &arg.empty;
      }
    }
    const int result = CallForeign(fn, pointers, n.count);
    for (ForeignArg &arg : args) {
      if (arg.variable == nullptr) continue;
      if (arg.isText) {
        // The text ends at its first zero: functions write shorter texts
        // into the buffers they are given.
        const std::size_t length = strnlen(arg.text.data(), arg.text.size());
        Store(*arg.variable, MakeString(arg.text.data(), length));
      } else if (arg.numbers->rows == 1 && arg.numbers->cols == 1) {
        Store(*arg.variable, Val(arg.numbers->values[0]));
      } else {
        Store(*arg.variable, Val(std::make_shared<Value>(std::move(arg.numbers))));
      }
    }
    if (n.op != 0 && n.a >= 0) Store(N(n.a), Val(static_cast<double>(result)));
  }

  Workspace &ws_;
  RandomGenerator &random_;
  const BoundUnit *code_ = nullptr;
  const Unit *unit_ = nullptr;
  const Node *nodes_ = nullptr;
  const std::int32_t *lists_ = nullptr;
  const std::shared_ptr<Cell> *cells_ = nullptr;
  const ProcDef *proc_ = nullptr;
  Val *slots_ = nullptr;
  std::vector<Val> results_;
  StackLimit stack_;
  int depth_ = 0;
  int line_ = 0;
  std::uint64_t stepsLeft_;
};

}  // namespace

std::shared_ptr<const BoundUnit> Bind(std::shared_ptr<const Unit> unit, Workspace &workspace) {
  auto bound = std::make_shared<BoundUnit>();
  bound->cells.reserve(unit->globals.size());
  for (const std::string &key : unit->globals) bound->cells.push_back(workspace.CellFor(key));
  bound->texts.reserve(unit->strings.size());
  for (const std::string &text : unit->strings) bound->texts.push_back(MakeString(text));
  bound->unit = std::move(unit);
  return bound;
}

void RunProgram(const std::shared_ptr<const BoundUnit> &code, Workspace &workspace) {
  RunRandom random(workspace);
  Exec exec(workspace, random.generator());
  exec.Program(code);
}

std::vector<Val> RunProcedure(const std::string &key, std::vector<Val> args, Workspace &workspace) {
  RunRandom random(workspace);
  Exec exec(workspace, random.generator());
  return exec.Procedure(key, std::move(args));
}

}  // namespace interp
}  // namespace mtengrt
