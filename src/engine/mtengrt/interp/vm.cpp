#include "vm.h"

#include <atomic>
#include <cmath>
#include <new>

#include "../hooks.h"
#include "builtins.h"
#include "diagnostics.h"
#include "limits.h"
#include "ops.h"

namespace mtengrt {
namespace interp {
namespace {

// The dispatch loop is one large function, past the size where the
// compiler inlines small helpers on its own; these must not become calls.
#if defined(__GNUC__)
#define MTENGRT_HOT_INLINE inline __attribute__((always_inline))
#else
#define MTENGRT_HOT_INLINE inline
#endif

constexpr std::size_t kFirstChunk = 256;
constexpr std::size_t kChunk = 8192;

int Position(double d) {
  if (!(d >= -2147483647.0 && d <= 2147483647.0))
    ThrowWhat(kIndexOutOfRange, "index is no number in range");
  return static_cast<int>(d);
}

void SpecOf(const Val &v, IndexSpec &spec) {
  const MatView m = Matrix(v, "An index");
  spec.positions.reserve(m.size());
  for (std::size_t e = 0; e < m.size(); ++e) spec.positions.push_back(Position(m.data[e]));
}

// A local's matrix that nobody else holds may change in place. Like
// Unshared, but without the probe where the order it gives can come from a
// fence: the count read as 1 was written by the last other holder's
// release decrement, and the acquire fence orders that holder's reads
// before our writes. Thread sanitizer builds keep the probe, which it
// understands.
bool OwnedHere(const ValuePtr &ref) noexcept {
#if defined(MTENGRT_SANITIZED)
  return Unshared(ref);
#else
  if (!ref || ref.use_count() != 1) return false;
  std::atomic_thread_fence(std::memory_order_acquire);
  return true;
#endif
}

MTENGRT_HOT_INLINE bool Compare(std::uint8_t op, double x, double y) {
  switch (op) {
    case kEq:
    case kEEq:
      return x == y;
    case kNe:
    case kENe:
      return x != y;
    case kLt:
    case kELt:
      return x < y;
    case kGt:
    case kEGt:
      return x > y;
    case kLe:
    case kELe:
      return x <= y;
    default:
      return x >= y;  // kGe, kEGe
  }
}

// A register or constant operand as it stands, without Operand's check for
// an unset register: the fast paths test its kind anyway, and an unset one
// takes the general path, which reports it.
MTENGRT_HOT_INLINE const Val &Peek(const Val *R, const Val *K, std::int32_t operand) {
  return operand >= 0 ? R[operand] : K[-1 - operand];
}

// The element that number index d names in m, or null when it names none
// (the general path then reports it). Signed 64-bit conversions: each is
// one instruction, where an unsigned one takes a test and two paths.
MTENGRT_HOT_INLINE double *ElementAt(const GAUSS_Matrix_t &m, double d) {
  const std::int64_t size = static_cast<std::int64_t>(m.rows) * static_cast<std::int64_t>(m.cols);
  if (!(d >= 1 && d < static_cast<double>(size) + 1)) return nullptr;
  return m.values + (static_cast<std::int64_t>(d) - 1);
}

// Sets a register to a number, keeping the fast case free of reference
// counting when the register held no value.
MTENGRT_HOT_INLINE void SetNum(Val &r, double d) {
  if (r.kind == Val::kRef) {
    r = Val(d);
  } else {
    r.kind = Val::kNum;
    r.num = d;
  }
}

}  // namespace

Val *RegisterStack::Grow(std::size_t count) {
  if (chunks_.empty()) {
    chunks_.emplace_back(std::max(count, kFirstChunk));
  } else {
    ++chunk_;
    if (chunk_ == chunks_.size()) {
      chunks_.emplace_back(std::max(count, kChunk));
    } else if (chunks_[chunk_].size() < count) {
      chunks_[chunk_].resize(count);  // not in use
    }
  }
  base_ = chunks_[chunk_].data();
  size_ = chunks_[chunk_].size();
  used_ = count;
  return base_;
}

void RegisterStack::Rewind(std::size_t chunk) noexcept {
  chunk_ = chunk;
  base_ = chunks_[chunk_].data();
  size_ = chunks_[chunk_].size();
}

Machine::Machine(Workspace &workspace, RandomGenerator &random)
    : ws_(workspace), random_(random), stepsLeft_(CurrentLimits().steps) {
  // The first event: the budget's end, or the first count of steps left
  // that is a multiple of 1024.
  period_ = (stepsLeft_ & 1023u) != 0 ? (stepsLeft_ & 1023u) : 1024u;
  if (period_ > stepsLeft_) period_ = stepsLeft_;
  untilEvent_ = period_;
}

template <typename Body>
void Machine::Guarded(Body &&body) {
  auto where = [&]() -> std::string {
    if (place_.proc == nullptr) return std::string();
    return "proc " + Shown(place_.proc->key);
  };
  // The unwinding of a cancelled thread matches none of these and goes on.
  try {
    body();
  } catch (ProgramError &error) {
    error.Locate(place_.line, where());
    // A compile error of a file that `run` or `compile` read already shows
    // that file's line.
    if (error.account().empty()) error.SetAccount(PlaceAccount());
    throw;
  } catch (const EngineError &error) {
    ProgramError located(error.number(), FindErrorText(error.number()) != nullptr
                                             ? FindErrorText(error.number())
                                             : "Engine error");
    located.Locate(place_.line, where());
    located.SetAccount(PlaceAccount());
    throw located;
  } catch (const std::bad_alloc &) {
    ProgramError located(kOutOfMemory, "Out of memory");
    located.Locate(place_.line, where());
    throw located;
  }
}

void Machine::RecordPlace(const Frame &frame, const Instr *pc, std::size_t base) noexcept {
  auto add = [&](const Frame &f, const Instr *at) {
    const Bytecode &bc = f.code->bytecode;
    const auto index = static_cast<std::size_t>(at - bc.code.data());
    if (place_.count == 0) {
      place_.known = true;
      place_.line = bc.places[index].line;
      place_.proc = f.proc;
    }
    if (place_.count == Place::kKept) {
      ++place_.more;
      return;
    }
    Place::Site &site = place_.sites[place_.count++];
    site.unit = f.code->unit;
    site.proc = f.proc;
    site.at = bc.places[index];
  };
  add(frame, pc);
  for (std::size_t k = active_.size(); k-- > base;) add(active_[k].frame, active_[k].resume);
}

std::string Machine::PlaceAccount() const {
  if (place_.count == 0) return std::string();
  CallSite sites[Place::kKept];
  for (int k = 0; k < place_.count; ++k) {
    sites[k].proc = place_.sites[k].proc != nullptr ? &place_.sites[k].proc->key : nullptr;
    sites[k].at = place_.sites[k].at;
  }
  return Account(place_.sites[0].unit->source, sites, place_.count, place_.more);
}

void Machine::Program(const std::shared_ptr<const BoundUnit> &code) {
  Guarded([&] {
    DefineProcedures(code);
    try {
      RunTopLevel(*code);
    } catch (const ProgramEnd &) {
    }
  });
}

std::vector<Val> Machine::Procedure(const std::string &key, std::vector<Val> args) {
  std::vector<Val> results;
  Guarded([&] {
    const std::shared_ptr<const interp::Procedure> proc = ws_.FindProcedure(key);
    if (!proc) ThrowWhat(kUndefinedProcedure, Shown(key));
    CheckArgumentCount(proc->def(), args.size());
    try {
      Invoke(*proc, args.data(), args.size());
      results.swap(results_);
    } catch (const ProgramEnd &) {
      results.clear();
    }
  });
  return results;
}

void Machine::DefineProcedures(const std::shared_ptr<const BoundUnit> &code) {
  const Unit &unit = *code->unit;
  for (std::size_t i = 0; i < unit.procs.size(); ++i) {
    auto proc = std::make_shared<interp::Procedure>();
    proc->code = code;
    proc->index = static_cast<std::int32_t>(i);
    ws_.DefineProcedure(unit.procs[i].key, std::move(proc));
  }
}

void Machine::RunTopLevel(const BoundUnit &code) {
  const Chunk &chunk = code.bytecode.top;
  ScopedFrame scope(*this, &code, nullptr, chunk);
  Execute(scope.frame, chunk.entry);
  results_.clear();
}

// Counts a statement or loop round against the step budget. Every 1024
// steps it is also a cancellation point, so that a thread running a loop
// that never calls a hook can still be cancelled; no lock is held here.
// The count runs down to the next of those events only, so a step is one
// decrement and test.
inline void Machine::Step() {
  if (--untilEvent_ == 0) StepEvent();
}

void Machine::StepEvent() {
  stepsLeft_ -= period_;
  if (stepsLeft_ == 0) Throw(kStepBudgetExhausted, "Execution step budget exhausted");
  // A multiple of 1024 steps left.
  period_ = 1024;
  untilEvent_ = period_;
  LoopPoint();
}

void Machine::Undefined(const Frame &frame, std::int32_t reg) const {
  if (frame.proc != nullptr && reg < static_cast<std::int32_t>(frame.proc->names.size()))
    ThrowWhat(kUndefinedVariable, Shown(frame.proc->names[static_cast<std::size_t>(reg)]));
  Throw(kInternalError, "A register holds no value");
}

void Machine::CheckArgumentCount(const ProcDef &def, std::size_t given) const {
  if (given != static_cast<std::size_t>(def.args)) {
    ThrowWhat(kArgumentCount, Shown(def.key) + " takes " + std::to_string(def.args) + ", given " +
                                  std::to_string(given));
  }
}

void Machine::CheckResultCount(const ProcDef &def) const {
  if (results_.size() != static_cast<std::size_t>(def.results)) {
    ThrowWhat(kResultCount, Shown(def.key) + " gives " + std::to_string(results_.size()) +
                                " results, declared " + std::to_string(def.results));
  }
}

// The procedure a call site names, as the workspace defines it now: looked
// up again only when some definition has changed since this site last
// looked.
const Machine::CachedProcedure &Machine::Lookup(const Frame &frame, const std::int32_t *site) {
  const std::uint64_t generation = ws_.ProcedureGeneration();
  RecentSite &recent = recent_[(reinterpret_cast<std::uintptr_t>(site) >> 3) % kRecentSites];
  // Nodes of the map stay where they are. A recent site's entry always
  // names a procedure (Resolve relies on it): the site is set only once
  // one is found.
  CachedProcedure &cached = recent.site == site ? *recent.entry : procedures_[site];
  if (cached.proc && cached.generation == generation) {
    recent.site = site;
    recent.entry = &cached;
    return cached;
  }
  const std::string &key = frame.code->unit->strings[static_cast<std::size_t>(site[0])];
  std::shared_ptr<const interp::Procedure> proc = ws_.FindProcedure(key);
  if (!proc) ThrowWhat(kUndefinedFunction, Shown(key));
  if (calls_ == 0) retired_.clear();
  if (cached.proc) retired_.push_back(std::move(cached.proc));
  cached.proc = std::move(proc);
  cached.generation = generation;
  cached.code = cached.proc->code.get();
  cached.def = &cached.proc->def();
  cached.chunk = &cached.code->bytecode.procs[static_cast<std::size_t>(cached.proc->index)];
  cached.args = cached.def->args;
  cached.entry = cached.chunk->entry;
  cached.registers = static_cast<std::size_t>(cached.chunk->registers);
  recent.site = site;
  recent.entry = &cached;
  return cached;
}

void Machine::Call(const Frame &frame, const std::int32_t *site) {
  const CachedProcedure &proc = Resolve(frame, site);
  const std::int32_t *args = frame.code->bytecode.lists.data() + site[1];
  const std::int32_t count = args[0];
  const ProcDef &def = *proc.def;
  if (count != def.args) CheckArgumentCount(def, static_cast<std::size_t>(count));
  if (calls_ + 1 > kMaxCallDepth || stack_.Exceeded())
    Throw(kNestingTooDeep, "Program nested too deeply at run time");
  const Chunk &chunk = *proc.chunk;
  {
    ScopedFrame callee(*this, proc.code, &def, chunk);
    // Arguments are copied straight into the new frame.
    for (std::int32_t k = 0; k < count; ++k) {
      const Val &v = Operand(frame, args[1 + k]);
      if (v.kind == Val::kNum) {
        callee.frame.regs[k].kind = Val::kNum;  // a new frame's registers hold nothing
        callee.frame.regs[k].num = v.num;
      } else {
        callee.frame.regs[k] = v;
      }
    }
    Execute(callee.frame, chunk.entry);
  }
  if (results_.size() != static_cast<std::size_t>(def.results)) CheckResultCount(def);
}

void Machine::Invoke(const interp::Procedure &proc, const Val *args, std::size_t count) {
  const ProcDef &def = proc.def();
  if (calls_ + 1 > kMaxCallDepth || stack_.Exceeded())
    Throw(kNestingTooDeep, "Program nested too deeply at run time");
  const Chunk &chunk = proc.code->bytecode.procs[static_cast<std::size_t>(proc.index)];
  {
    ScopedFrame callee(*this, proc.code.get(), &def, chunk);
    for (std::size_t k = 0; k < count; ++k) callee.frame.regs[k] = args[k];
    Execute(callee.frame, chunk.entry);
  }
  CheckResultCount(def);
}

void Machine::Store(const Frame &frame, std::int32_t target, Val value) {
  if (target >= 0) {
    frame.regs[target] = std::move(value);
    return;
  }
  Cell &cell = *frame.code->cells[static_cast<std::size_t>(-1 - target)];
  if (value.kind == Val::kNum) {
    cell.StoreNum(value.num);
  } else {
    Val old = cell.Exchange(std::move(value));
  }
}

std::vector<IndexSpec> Machine::Specs(const Frame &frame, const std::int32_t *items) {
  const std::int32_t count = items[0];
  std::vector<IndexSpec> specs(static_cast<std::size_t>(count));
  for (std::int32_t k = 0; k < count; ++k) {
    const std::int32_t *item = items + 1 + 3 * k;
    IndexSpec &spec = specs[static_cast<std::size_t>(k)];
    if (item[0] == kItemAll) {
      spec.all = true;
    } else if (item[0] == kItemRange) {
      const double from = Scalar(Operand(frame, item[1]), "Range");
      const double to = Scalar(Operand(frame, item[2]), "Range");
      spec.range = true;
      spec.from = Position(from);
      spec.to = Position(to);
    } else {
      SpecOf(Operand(frame, item[1]), spec);
    }
  }
  return specs;
}

Val Machine::Index(const Frame &frame, const Val &base, const std::int32_t *items) {
  const std::int32_t count = items[0];
  // One element by number: no index lists are built.
  if (IsMatrix(base) && count >= 1) {
    const bool plain = items[1] == kItemValue && (count == 1 || items[4] == kItemValue);
    if (plain) {
      const MatView m = Matrix(base, "Indexing");
      const Val &r = Operand(frame, items[2]);
      const Val *c = count == 2 ? &Operand(frame, items[5]) : nullptr;
      if (r.isNum() && (c == nullptr || c->isNum())) {
        if (c == nullptr) {
          const int p = Position(r.num);
          if (p < 1 || static_cast<std::size_t>(p) > m.size()) {
            ThrowWhat(kIndexOutOfRange, std::to_string(p) + " of " + std::to_string(m.size()));
          }
          return Val(m.data[p - 1]);
        }
        const int row = Position(r.num);
        const int col = Position(c->num);
        if (row < 1 || row > m.rows)
          ThrowWhat(kIndexOutOfRange,
                    "row " + std::to_string(row) + " of " + std::to_string(m.rows));
        if (col < 1 || col > m.cols)
          ThrowWhat(kIndexOutOfRange,
                    "column " + std::to_string(col) + " of " + std::to_string(m.cols));
        return Val(m.data[static_cast<std::size_t>(row - 1) * m.cols + (col - 1)]);
      }
      std::vector<IndexSpec> specs(static_cast<std::size_t>(count));
      SpecOf(r, specs[0]);
      if (c != nullptr) SpecOf(*c, specs[1]);
      return Select(base, specs);
    }
  }
  return Select(base, Specs(frame, items));
}

// x[r, c] = v and x[i] = v. A local's matrix is changed in place when
// nobody else holds it; a global's too, under its cell's lock; otherwise a
// changed copy replaces it whole.
void Machine::AssignIndex(const Frame &frame, const Instr &in, const std::int32_t *items) {
  if (in.x == 0) {
    // A local: one element of a matrix by number, in place.
    Val &slot = frame.regs[in.a];
    const std::int32_t count = items[0];
    if (slot.kind == Val::kRef && count == 1 && items[1] == kItemValue) {
      const Val &i = Operand(frame, items[2]);
      const Val &v = Operand(frame, in.b);
      if (i.isNum() && v.isNum() && slot.ref->type() == SymbolType::kMatrix &&
          OwnedHere(slot.ref)) {
        const GAUSS_Matrix_t &m = slot.ref->matrix();
        const int p = Position(i.num);
        const std::size_t size =
            static_cast<std::size_t>(m.rows) * static_cast<std::size_t>(m.cols);
        if (p >= 1 && static_cast<std::size_t>(p) <= size) {
          m.values[p - 1] = v.num;
          return;
        }
      }
    }
    const std::vector<IndexSpec> specs = Specs(frame, items);
    const Val &value = Operand(frame, in.b);
    if (slot.absent()) Undefined(frame, in.a);
    AssignSelected(slot, specs, value);
    return;
  }
  const std::vector<IndexSpec> specs = Specs(frame, items);
  const Val &value = Operand(frame, in.b);
  Cell &cell = *frame.code->cells[static_cast<std::size_t>(in.a)];
  auto undefined = [&] {
    ThrowWhat(kUndefinedVariable, Shown(frame.code->unit->globals[static_cast<std::size_t>(in.a)]));
  };
  Val current = cell.Load();
  if (current.absent()) undefined();
  if (current.kind == Val::kRef && current.ref->type() == SymbolType::kMatrix && IsMatrix(value)) {
    const GAUSS_Matrix_t &m = current.ref->matrix();
    const int rows = m.rows;
    const int cols = m.cols;
    int selectedRows, selectedCols;
    const std::vector<std::size_t> offsets = Offsets(rows, cols, specs, selectedRows, selectedCols);
    const MatView v = Matrix(value, "Indexed assignment to a matrix");
    if (v.size() != 1 && v.size() != offsets.size()) {
      ThrowWhat(kNonconformable,
                "assigning " + std::to_string(v.rows) + "x" + std::to_string(v.cols) + " to " +
                    std::to_string(selectedRows) + "x" + std::to_string(selectedCols));
    }
    const Value *seen = current.ref.get();
    current = Val();  // our reference would make it shared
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
    if (current.absent()) undefined();
  }
  AssignSelected(current, specs, value);
  Val old = cell.Exchange(std::move(current));
}

// Handlers kept out of the dispatch loop: each has objects to destroy, and
// a handler jumps on through a computed goto, which does not destroy them.
void Machine::LoadGlobal(const Frame &frame, const Instr &in) {
  Val value = frame.code->cells[static_cast<std::size_t>(in.b)]->Load();
  if (value.absent()) {
    ThrowWhat(kUndefinedVariable, Shown(frame.code->unit->globals[static_cast<std::size_t>(in.b)]));
  }
  frame.regs[in.a] = std::move(value);
}

void Machine::RunBuiltin(const Frame &frame, const Instr &in) {
  const std::int32_t *list = frame.code->bytecode.lists.data() + in.c;
  Val args[4];
  const std::int32_t count = list[0];
  if (count > 4) Throw(kInternalError, "Too many arguments");
  for (std::int32_t k = 0; k < count; ++k) args[k] = Operand(frame, list[1 + k]);
  frame.regs[in.a] = CallBuiltin(static_cast<Builtin>(in.b), args, count, random_);
}

void Machine::CallMulti(const Frame &frame, const Instr &in) {
  const std::int32_t *lists = frame.code->bytecode.lists.data();
  Call(frame, lists + in.c);
  const std::int32_t *targets = lists + in.b;
  std::vector<Val> results;
  results.swap(results_);
  if (results.size() != static_cast<std::size_t>(targets[0])) {
    ThrowWhat(kResultCount, std::to_string(results.size()) + " results for " +
                                std::to_string(targets[0]) + " names");
  }
  for (std::int32_t k = 0; k < targets[0]; ++k)
    Store(frame, targets[1 + k], std::move(results[static_cast<std::size_t>(k)]));
}

void Machine::BuiltinResults(const Frame &frame, const Instr &in) {
  const std::int32_t *lists = frame.code->bytecode.lists.data();
  const std::int32_t *list = lists + in.c;
  const std::int32_t *targets = lists + in.b;
  Val args[4];
  Val results[kMaxBuiltinResults];
  const std::int32_t count = list[0];
  if (count > 4 || targets[0] > kMaxBuiltinResults)
    Throw(kInternalError, "Too many arguments or results");
  for (std::int32_t k = 0; k < count; ++k) args[k] = Operand(frame, list[1 + k]);
  CallBuiltinResults(static_cast<Builtin>(in.a), args, count, results);
  for (std::int32_t k = 0; k < targets[0]; ++k) Store(frame, targets[1 + k], std::move(results[k]));
}

void Machine::Execute(const Frame &first, std::int32_t entry) {
  // A call with one result (kCall) runs in this same loop: the caller is
  // suspended on active_ and its frame comes back at kReturn. Other calls
  // recurse through Call.
  Frame frame = first;
  const BoundUnit *code;
  const Bytecode *bc;
  const Instr *start;
  const std::int32_t *lists;
  const std::shared_ptr<Cell> *cells;
  const Val *K;  // the constants
  Val *R;
  auto enter = [&](const Frame &f) {
    frame = f;
    code = f.code;
    bc = &code->bytecode;
    start = bc->code.data();
    lists = bc->lists.data();
    cells = code->cells.data();
    K = bc->constants.data();
    R = f.regs;
  };
  enter(first);
  const std::size_t base = active_.size();
  const Instr *pc = start + entry;
  // A frame of the running unit (a call within the unit, a return to it)
  // keeps what enter reads from the unit.
  auto enterSameOrOther = [&](const Frame &f) {
    if (f.code != code) {
      enter(f);
      return;
    }
    frame.proc = f.proc;
    frame.regs = f.regs;
    R = f.regs;
  };
  // Leaves a frame called by kCall for its caller, at the kCall.
  auto returnToCall = [&] {
    const Suspended &caller = active_.back();
    registers_.Pop(R, caller.registers, caller.mark);
    enterSameOrOther(caller.frame);
    pc = caller.resume;
    active_.pop_back();
    --calls_;
  };
  auto O = [&](std::int32_t operand) -> const Val & { return Operand(frame, operand); };
  // Each handler ends by going on to the next instruction (MTENGRT_NEXT)
  // or to the one pc now points at (MTENGRT_DISPATCH). With GCC and Clang
  // every handler jumps through a table of its own, which predicts far
  // better than one shared switch.
#if defined(__GNUC__)
#define MTENGRT_CASE(op) L_##op:
#define MTENGRT_DISPATCH                               \
  do {                                                 \
    if (pc->steps != 0) Step();                        \
    goto *kHandlers[static_cast<std::size_t>(pc->op)]; \
  } while (0)
#define MTENGRT_LABEL(op) &&L_##op,
  static const void *const kHandlers[] = {MTENGRT_OPCODES(MTENGRT_LABEL)};
#undef MTENGRT_LABEL
#else
#define MTENGRT_CASE(op) case Op::op:
#define MTENGRT_DISPATCH continue
#endif
#define MTENGRT_NEXT  \
  do {                \
    ++pc;             \
    MTENGRT_DISPATCH; \
  } while (0)
#define in (*pc)
  try {
#if defined(__GNUC__)
    MTENGRT_DISPATCH;
    {
#else
    for (;;) {
      if (pc->steps != 0) Step();
      switch (pc->op) {
        default:
          Throw(kInternalError, "Not an instruction");
#endif
      MTENGRT_CASE(kStep) { MTENGRT_NEXT; }
      MTENGRT_CASE(kMove) {
        const Val &v = O(in.b);
        if (v.kind == Val::kNum) {
          SetNum(R[in.a], v.num);
        } else if (&R[in.a] != &v) {
          R[in.a] = v;
        }
        MTENGRT_NEXT;
      }
      MTENGRT_CASE(kCheck) {
        if (R[in.a].absent()) Undefined(frame, in.a);
        MTENGRT_NEXT;
      }
      MTENGRT_CASE(kLoadGlobal) {
        const Cell &cell = *cells[in.b];
        double number;
        if (cell.LoadNum(number)) {
          SetNum(R[in.a], number);
          MTENGRT_NEXT;
        }
        LoadGlobal(frame, in);
        MTENGRT_NEXT;
      }
      MTENGRT_CASE(kStoreGlobal) {
        const Val &v = O(in.b);
        if (v.kind == Val::kNum) {
          cells[in.a]->StoreNum(v.num);
        } else {
          Val old = cells[in.a]->Exchange(v);
        }
        MTENGRT_NEXT;
      }
      MTENGRT_CASE(kNeg) {
        const Val &v = O(in.b);
        if (v.kind == Val::kNum) {
          SetNum(R[in.a], -v.num);
        } else {
          R[in.a] = Unary(kNeg, v);
        }
        MTENGRT_NEXT;
      }
      MTENGRT_CASE(kUnary) {
        R[in.a] = Unary(static_cast<UnaryOp>(in.x), O(in.b));
        MTENGRT_NEXT;
      }
#define MTENGRT_ARITHMETIC(OPCODE, EXPR)                             \
  MTENGRT_CASE(OPCODE) {                                             \
    const Val &a = Peek(R, K, in.b);                                 \
    const Val &b = Peek(R, K, in.c);                                 \
    if (a.kind == Val::kNum && b.kind == Val::kNum) {                \
      const double x = a.num, y = b.num;                             \
      SetNum(R[in.a], EXPR);                                         \
      MTENGRT_NEXT;                                                  \
    }                                                                \
    R[in.a] = Binary(static_cast<BinaryOp>(in.x), O(in.b), O(in.c)); \
    MTENGRT_NEXT;                                                    \
  }
      MTENGRT_ARITHMETIC(kAdd, x + y)
      MTENGRT_ARITHMETIC(kSub, x - y)
      MTENGRT_ARITHMETIC(kMul, x * y)
      MTENGRT_ARITHMETIC(kDiv, x / y)
      MTENGRT_ARITHMETIC(kCompare, Compare(in.x, x, y) ? 1.0 : 0.0)
#undef MTENGRT_ARITHMETIC
#define MTENGRT_ARITHMETIC_K(OPCODE, EXPR)                           \
  MTENGRT_CASE(OPCODE) {                                             \
    const Val &a = R[in.b];                                          \
    const double y = K[in.c].num;                                    \
    if (a.kind == Val::kNum) {                                       \
      const double x = a.num;                                        \
      SetNum(R[in.a], EXPR);                                         \
      MTENGRT_NEXT;                                                  \
    }                                                                \
    R[in.a] = Binary(static_cast<BinaryOp>(in.x), O(in.b), K[in.c]); \
    MTENGRT_NEXT;                                                    \
  }
      MTENGRT_ARITHMETIC_K(kAddK, x + y)
      MTENGRT_ARITHMETIC_K(kSubK, x - y)
      MTENGRT_ARITHMETIC_K(kMulK, x * y)
      MTENGRT_ARITHMETIC_K(kDivK, x / y)
      MTENGRT_ARITHMETIC_K(kCompareK, Compare(in.x, x, y) ? 1.0 : 0.0)
#undef MTENGRT_ARITHMETIC_K
      MTENGRT_CASE(kBinary) {
        R[in.a] = Binary(static_cast<BinaryOp>(in.x), O(in.b), O(in.c));
        MTENGRT_NEXT;
      }
      MTENGRT_CASE(kTruth) {
        const bool truth = Truth(O(in.b));
        SetNum(R[in.a], truth ? 1.0 : 0.0);
        MTENGRT_NEXT;
      }
      MTENGRT_CASE(kJump) {
        pc = start + in.a;
        MTENGRT_DISPATCH;
      }
      MTENGRT_CASE(kJumpIfNot) {
        const Val &v = O(in.b);
        if (v.kind == Val::kNum ? v.num == 0.0 : !Truth(v)) {
          pc = start + in.a;
          MTENGRT_DISPATCH;
        }
        MTENGRT_NEXT;
      }
      MTENGRT_CASE(kJumpIf) {
        if (Truth(O(in.b))) {
          pc = start + in.a;
          MTENGRT_DISPATCH;
        }
        MTENGRT_NEXT;
      }
#define MTENGRT_JUMP_UNLESS(OPCODE, RELATION)                               \
  MTENGRT_CASE(OPCODE) {                                                    \
    const Val &a = Peek(R, K, in.b);                                        \
    const Val &b = Peek(R, K, in.c);                                        \
    bool holds;                                                             \
    if (a.kind == Val::kNum && b.kind == Val::kNum) {                       \
      holds = a.num RELATION b.num;                                         \
    } else {                                                                \
      holds = Truth(Binary(static_cast<BinaryOp>(in.x), O(in.b), O(in.c))); \
    }                                                                       \
    if (!holds) {                                                           \
      pc = start + in.a;                                                    \
      MTENGRT_DISPATCH;                                                     \
    }                                                                       \
    MTENGRT_NEXT;                                                           \
  }
      MTENGRT_JUMP_UNLESS(kJumpIfNotEq, ==)
      MTENGRT_JUMP_UNLESS(kJumpIfNotNe, !=)
      MTENGRT_JUMP_UNLESS(kJumpIfNotLt, <)
      MTENGRT_JUMP_UNLESS(kJumpIfNotGt, >)
      MTENGRT_JUMP_UNLESS(kJumpIfNotLe, <=)
      MTENGRT_JUMP_UNLESS(kJumpIfNotGe, >=)
#undef MTENGRT_JUMP_UNLESS
#define MTENGRT_JUMP_UNLESS_K(OPCODE, RELATION)                             \
  MTENGRT_CASE(OPCODE) {                                                    \
    const Val &a = R[in.b];                                                 \
    bool holds;                                                             \
    if (a.kind == Val::kNum) {                                              \
      holds = a.num RELATION K[in.c].num;                                   \
    } else {                                                                \
      holds = Truth(Binary(static_cast<BinaryOp>(in.x), O(in.b), K[in.c])); \
    }                                                                       \
    if (!holds) {                                                           \
      pc = start + in.a;                                                    \
      MTENGRT_DISPATCH;                                                     \
    }                                                                       \
    MTENGRT_NEXT;                                                           \
  }
      MTENGRT_JUMP_UNLESS_K(kJumpIfNotEqK, ==)
      MTENGRT_JUMP_UNLESS_K(kJumpIfNotNeK, !=)
      MTENGRT_JUMP_UNLESS_K(kJumpIfNotLtK, <)
      MTENGRT_JUMP_UNLESS_K(kJumpIfNotGtK, >)
      MTENGRT_JUMP_UNLESS_K(kJumpIfNotLeK, <=)
      MTENGRT_JUMP_UNLESS_K(kJumpIfNotGeK, >=)
#undef MTENGRT_JUMP_UNLESS_K
      MTENGRT_CASE(kIndex) {
        const std::int32_t *items = lists + in.c;
        const Val &base = O(in.b);
        // The element loop's case: x[i] of a matrix, i a number.
        if (items[0] == 1 && items[1] == kItemValue && base.kind == Val::kRef) {
          const GAUSS_Matrix_t *m = base.ref->matrixIf();
          const Val &i = Peek(R, K, items[2]);
          if (m != nullptr && i.kind == Val::kNum) {
            if (const double *element = ElementAt(*m, i.num)) {
              SetNum(R[in.a], *element);
              MTENGRT_NEXT;
            }
          }
        }
        R[in.a] = Index(frame, base, items);
        MTENGRT_NEXT;
      }
      MTENGRT_CASE(kAssignIndex) {
        // The element loop's case: x[i] = v of a local matrix nobody else
        // holds, i and v numbers.
        const std::int32_t *items = lists + in.c;
        // Slot a is a register only for a local (x 0): a global's a names
        // the global, and top-level code may have no registers at all.
        if (in.x == 0 && items[0] == 1 && items[1] == kItemValue && R[in.a].kind == Val::kRef) {
          Val &slot = R[in.a];
          const Val &i = Peek(R, K, items[2]);
          const Val &v = Peek(R, K, in.b);
          const GAUSS_Matrix_t *m = slot.ref->matrixIf();
          if (i.kind == Val::kNum && v.kind == Val::kNum && m != nullptr && OwnedHere(slot.ref)) {
            if (double *element = ElementAt(*m, i.num)) {
              *element = v.num;
              MTENGRT_NEXT;
            }
          }
        }
        AssignIndex(frame, in, items);
        MTENGRT_NEXT;
      }
      MTENGRT_CASE(kIndexElement) {
        const Val &base = Peek(R, K, in.b);
        if (base.kind == Val::kRef) {
          const GAUSS_Matrix_t *m = base.ref->matrixIf();
          const Val &i = Peek(R, K, in.c);
          if (m != nullptr && i.kind == Val::kNum) {
            if (const double *element = ElementAt(*m, i.num)) {
              SetNum(R[in.a], *element);
              MTENGRT_NEXT;
            }
          }
        }
        const std::int32_t items[] = {1, kItemValue, in.c, 0};
        R[in.a] = Index(frame, O(in.b), items);
        MTENGRT_NEXT;
      }
      MTENGRT_CASE(kAssignElement) {
        Val &slot = R[in.a];
        if (slot.kind == Val::kRef) {
          const Val &i = Peek(R, K, in.c);
          const Val &v = Peek(R, K, in.b);
          const GAUSS_Matrix_t *m = slot.ref->matrixIf();
          if (i.kind == Val::kNum && v.kind == Val::kNum && m != nullptr && OwnedHere(slot.ref)) {
            if (double *element = ElementAt(*m, i.num)) {
              *element = v.num;
              MTENGRT_NEXT;
            }
          }
        }
        const std::int32_t items[] = {1, kItemValue, in.c, 0};
        AssignIndex(frame, in, items);
        MTENGRT_NEXT;
      }
      MTENGRT_CASE(kBuiltin) {
        RunBuiltin(frame, in);
        MTENGRT_NEXT;
      }
      MTENGRT_CASE(kCall) {
        const std::int32_t *site = lists + in.c;
        const CachedProcedure &proc = Resolve(frame, site);
        const std::int32_t *args = lists + site[1];
        const std::int32_t count = args[0];
        if (count != proc.args) CheckArgumentCount(*proc.def, static_cast<std::size_t>(count));
        if (calls_ + 1 > kMaxCallDepth)
          Throw(kNestingTooDeep, "Program nested too deeply at run time");
        RegisterStack::Mark mark;
        Val *const callee = registers_.Push(proc.registers, mark);
        for (std::int32_t k = 0; k < count; ++k) {
          const Val &v = Peek(R, K, args[1 + k]);
          if (v.kind == Val::kNum) {
            callee[k].kind = Val::kNum;  // a new frame's registers hold nothing
            callee[k].num = v.num;
          } else {
            callee[k] = v.kind == Val::kRef ? v : O(args[1 + k]);  // O reports an unset one
          }
        }
        // The caller waits on active_, built in place.
        Suspended &caller = active_.emplace_back();
        caller.frame = frame;
        caller.resume = pc;
        caller.registers = proc.registers;
        caller.mark = mark;
        ++calls_;
        if (proc.code != code) {
          Frame other;
          other.code = proc.code;
          other.proc = proc.def;
          other.regs = callee;
          enter(other);
        } else {
          frame.proc = proc.def;
          frame.regs = callee;
          R = callee;
        }
        pc = start + proc.entry;
        MTENGRT_DISPATCH;
      }
      MTENGRT_CASE(kCallStatement) {
        Call(frame, lists + in.c);
        if (!results_.empty()) {
          Val first = std::move(results_[0]);
          results_.clear();
          PrintValue(first, in.x == 0);
        }
        MTENGRT_NEXT;
      }
      MTENGRT_CASE(kCallMulti) {
        CallMulti(frame, in);
        MTENGRT_NEXT;
      }
      MTENGRT_CASE(kBuiltinResults) {
        BuiltinResults(frame, in);
        MTENGRT_NEXT;
      }
      MTENGRT_CASE(kReturn) {
        const std::int32_t *list = lists + in.a;
        // Back to a kCall with the one result it takes: straight into its
        // register, without the list of results.
        if (in.x != 0 && active_.size() != base) {
          const Val &v = O(list[1]);
          if (v.kind == Val::kNum) {
            const double d = v.num;
            returnToCall();
            SetNum(R[in.a], d);
          } else {
            // Held here while the frame goes; no value may live across the
            // dispatch (a computed goto does not destroy it).
            Val value = v;
            returnToCall();
            R[in.a] = std::move(value);
          }
          MTENGRT_NEXT;
        }
        // Every call this frame made has taken its results by now.
        results_.clear();
        for (std::int32_t k = 0; k < list[0]; ++k) {
          const Val &v = O(list[1 + k]);
          if (v.kind == Val::kNum) {
            results_.emplace_back(v.num);
          } else {
            results_.push_back(v);
          }
        }
        if (active_.size() == base) return;
        // Back to the caller of a kCall; its errors are its own again.
        const Suspended caller = active_.back();
        active_.pop_back();
        registers_.Pop(R, caller.registers, caller.mark);
        --calls_;
        const ProcDef &def = *frame.proc;
        enterSameOrOther(caller.frame);
        pc = caller.resume;
        if (results_.size() != static_cast<std::size_t>(def.results)) CheckResultCount(def);
        if (results_.size() != 1) {
          const std::int32_t *site = lists + in.c;
          ThrowWhat(kResultCount, Shown(code->unit->strings[static_cast<std::size_t>(site[0])]) +
                                      " gives " + std::to_string(results_.size()) +
                                      " results, not 1");
        }
        if (results_[0].kind == Val::kNum) {
          SetNum(R[in.a], results_[0].num);
        } else {
          R[in.a] = std::move(results_[0]);
        }
        results_.clear();
        MTENGRT_NEXT;
      }
      MTENGRT_CASE(kToScalar) {
        const double d = Scalar(R[in.a], "for");
        SetNum(R[in.a], d);
        MTENGRT_NEXT;
      }
      // A round's value is worked out from the start each time, so that
      // steps like 0.1 do not drift.
      MTENGRT_CASE(kForPrepare) {
        Val *loop = R + in.a;
        const double step = loop[3].num;
        if (step == 0.0 || std::isnan(step)) Throw(kZeroStep, "Loop step is zero");
        const double value = loop[1].num + 0.0 * step;  // as every later round
        if (step > 0 ? !(value <= loop[2].num) : !(value >= loop[2].num)) {
          pc = start + in.c;
          MTENGRT_DISPATCH;
        }
        loop[0].num = 0;
        loop[0].kind = Val::kNum;
        Step();
        if (in.b >= 0) {
          SetNum(R[in.b], value);
        } else {
          cells[-1 - in.b]->StoreNum(value);
        }
        MTENGRT_NEXT;
      }
      MTENGRT_CASE(kForLoop) {
        Val *loop = R + in.a;
        const double step = loop[3].num;
        const double round = loop[0].num + 1;
        const double value = loop[1].num + round * step;
        if (step > 0 ? !(value <= loop[2].num) : !(value >= loop[2].num)) MTENGRT_NEXT;
        loop[0].num = round;
        Step();
        if (in.b >= 0) {
          SetNum(R[in.b], value);
        } else {
          cells[-1 - in.b]->StoreNum(value);
        }
        pc = start + in.c;
        MTENGRT_DISPATCH;
      }
      MTENGRT_CASE(kPrintValue) {
        PrintValue(O(in.a), in.x == 0);
        MTENGRT_NEXT;
      }
      MTENGRT_CASE(kSystem) {
        System(frame, in);
        MTENGRT_NEXT;
      }
      MTENGRT_CASE(kEnd) { throw ProgramEnd(); }
#if !defined(__GNUC__)
    }
#endif
  }
#undef in
#undef MTENGRT_NEXT
#undef MTENGRT_DISPATCH
#undef MTENGRT_CASE
}
catch (const ProgramEnd &) {
  active_.resize(base);
  throw;
}
catch (const EngineError &) {
  RecordPlace(frame, pc, base);
  active_.resize(base);
  throw;
}
catch (const std::bad_alloc &) {
  RecordPlace(frame, pc, base);
  active_.resize(base);
  throw;
}
}

}  // namespace interp
}  // namespace mtengrt
