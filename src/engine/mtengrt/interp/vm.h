// The virtual machine: runs a bound unit's bytecode (bytecode.h) on the
// calling thread. One Machine serves one run (GAUSS_Execute or
// GAUSS_CallProc); procedure calls push frames of registers on its own
// register stack and recurse on the machine stack, whose use is bounded.
// The rare statements (files, output, foreign calls, print, format) are in
// vm_system.cpp, apart from the dispatch loop.
#ifndef VANTREL_ENGINE_MTENGRT_INTERP_VM_H
#define VANTREL_ENGINE_MTENGRT_INTERP_VM_H

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "../workspace.h"
#include "ast.h"
#include "bytecode.h"
#include "ops.h"
#include "procedure.h"
#include "stack_limit.h"

namespace mtengrt {
namespace interp {

// `end;` or `stop;`: caught where the run started.
struct ProgramEnd {};

// Registers for the frames of one run, in chunks that never move, so a
// frame's registers stay where they are while deeper frames come and go.
class RegisterStack {
 public:
  struct Mark {
    std::size_t chunk = 0;
    std::size_t used = 0;
  };
  // `count` registers holding nothing; `mark` is what Pop needs.
  Val *Push(std::size_t count, Mark &mark) {
    mark.chunk = chunk_;
    mark.used = used_;
    if (used_ + count > size_) return Grow(count);
    Val *registers = base_ + used_;
    used_ += count;
    return registers;
  }
  // Gives back the registers of the latest Push, releasing their values.
  void Pop(Val *registers, std::size_t count, const Mark &mark) noexcept {
    for (std::size_t k = 0; k < count; ++k) {
      Val &r = registers[k];
      if (r.kind == Val::kRef) r.ref.reset();
      r.kind = Val::kAbsent;
    }
    if (chunk_ != mark.chunk) Rewind(mark.chunk);
    used_ = mark.used;
  }

 private:
  // Starts the next chunk (the first) with `count` registers.
  Val *Grow(std::size_t count);
  // Goes back to an earlier chunk.
  void Rewind(std::size_t chunk) noexcept;

  std::vector<std::vector<Val>> chunks_;
  std::size_t chunk_ = 0;
  Val *base_ = nullptr;  // chunks_[chunk_], of size_ registers
  std::size_t size_ = 0;
  std::size_t used_ = 0;
};

class Machine {
 public:
  Machine(Workspace &workspace, RandomGenerator &random);

  void Program(const std::shared_ptr<const BoundUnit> &code);
  std::vector<Val> Procedure(const std::string &key, std::vector<Val> args);

 private:
  struct Frame {
    const BoundUnit *code = nullptr;
    const ProcDef *proc = nullptr;  // null at a unit's top level
    Val *regs = nullptr;
  };
  // The running unit of a top level or a call made through Call or Invoke,
  // for as long as it runs: its registers, and for a call one level of the
  // call depth, taken when it is made and given back when it ends, normally
  // or by an error. (A kCall's frame is suspended and resumed by the
  // dispatch loop instead, see Suspended.)
  class ScopedFrame {
   public:
    ScopedFrame(Machine &machine, const BoundUnit *code, const ProcDef *proc, const Chunk &chunk)
        : machine_(machine), count_(static_cast<std::size_t>(chunk.registers)) {
      frame.code = code;
      frame.proc = proc;
      frame.regs = machine.registers_.Push(count_, mark_);
      if (proc != nullptr) ++machine.calls_;
    }
    ~ScopedFrame() {
      if (frame.proc != nullptr) --machine_.calls_;
      machine_.registers_.Pop(frame.regs, count_, mark_);
    }
    ScopedFrame(const ScopedFrame &) = delete;
    ScopedFrame &operator=(const ScopedFrame &) = delete;

    Frame frame;

   private:
    Machine &machine_;
    std::size_t count_;
    RegisterStack::Mark mark_;
  };

  // A frame waiting at its kCall for the callee to return.
  struct Suspended {
    Frame frame;
    const Instr *resume = nullptr;
    std::size_t registers = 0;  // the callee's
    RegisterStack::Mark mark;
  };
  // Where a failure happened: the failing instruction, then each call that
  // led to it, innermost first, added as the error leaves each frame. The
  // sites hold their units, so the names and texts they point into outlive
  // any redefinition; beyond the sites kept, only a count.
  struct Place {
    struct Site {
      std::shared_ptr<const Unit> unit;
      const ProcDef *proc = nullptr;  // null at a unit's top level
      SourcePos at;
    };
    static constexpr int kKept = kMaxShownCalls + 1;
    bool known = false;
    int line = 0;
    const ProcDef *proc = nullptr;
    Site sites[kKept];
    int count = 0;
    int more = 0;
  };
  // What a call site found, with the parts a call needs at hand (the
  // counts and the entry copied in, so a call reads one record).
  struct CachedProcedure {
    std::uint64_t generation = 0;
    std::shared_ptr<const interp::Procedure> proc;
    const BoundUnit *code = nullptr;
    const ProcDef *def = nullptr;
    const Chunk *chunk = nullptr;
    std::int32_t args = 0;
    std::int32_t entry = 0;
    std::size_t registers = 0;
  };
  // The latest sites, in front of procedures_; a site is entered here only
  // once its procedure is found, so its entry always holds one.
  struct RecentSite {
    const std::int32_t *site = nullptr;
    CachedProcedure *entry = nullptr;
  };
  static constexpr std::size_t kRecentSites = 64;

  template <typename Body>
  void Guarded(Body &&body);
  // Adds the frames of one Execute to place_ as an error leaves it: the
  // one at `pc`, then those suspended above `base`. Never allocates.
  void RecordPlace(const Frame &frame, const Instr *pc, std::size_t base) noexcept;
  // The error stream's account of place_.
  std::string PlaceAccount() const;

  void DefineProcedures(const std::shared_ptr<const BoundUnit> &code);
  // Runs a chunk in `frame` until it returns; results in results_.
  void Execute(const Frame &frame, std::int32_t entry);
  void RunTopLevel(const BoundUnit &code);

  void Step();
  void StepEvent();
  [[noreturn]] void Undefined(const Frame &frame, std::int32_t reg) const;
  const CachedProcedure &Resolve(const Frame &frame, const std::int32_t *site) {
    const RecentSite &recent =
        recent_[(reinterpret_cast<std::uintptr_t>(site) >> 3) % kRecentSites];
    if (recent.site == site && recent.entry->generation == ws_.ProcedureGeneration())
      return *recent.entry;
    return Lookup(frame, site);
  }
  // Resolve's way when the latest sites do not have the answer.
  const CachedProcedure &Lookup(const Frame &frame, const std::int32_t *site);
  // Calls the procedure of call list `site`; results in results_.
  void Call(const Frame &frame, const std::int32_t *site);
  void Invoke(const interp::Procedure &proc, const Val *args, std::size_t count);
  void CheckArgumentCount(const ProcDef &def, std::size_t given) const;
  void CheckResultCount(const ProcDef &def) const;

  void Store(const Frame &frame, std::int32_t target, Val value);
  void LoadGlobal(const Frame &frame, const Instr &in);
  void RunBuiltin(const Frame &frame, const Instr &in);
  void CallMulti(const Frame &frame, const Instr &in);
  void BuiltinResults(const Frame &frame, const Instr &in);
  Val Index(const Frame &frame, const Val &base, const std::int32_t *items);
  // kAssignIndex of index list `items` (kAssignElement's of its one).
  void AssignIndex(const Frame &frame, const Instr &in, const std::int32_t *items);
  std::vector<IndexSpec> Specs(const Frame &frame, const std::int32_t *items);

  // vm_system.cpp
  void System(const Frame &frame, const Instr &in);
  void SystemCheck(const Frame &frame, const Node &n);
  void PrintValue(const Val &value, bool lineFeed);
  void Output(const Node &n, const std::vector<Val> &args);
  void RunFile(const std::vector<Val> &args);
  void CompileFile(const Node &n, const std::vector<Val> &args);
  void Dlibrary(const std::vector<Val> &args);
  void Dllcall(const Frame &frame, const Node &n, const std::vector<Val> &args);

  const Val &Operand(const Frame &frame, std::int32_t operand) const {
    if (operand < 0) return frame.code->bytecode.constants[static_cast<std::size_t>(-1 - operand)];
    const Val &v = frame.regs[operand];
    if (v.absent()) Undefined(frame, operand);
    return v;
  }

  Workspace &ws_;
  RandomGenerator &random_;
  RegisterStack registers_;
  std::vector<Val> results_;
  std::vector<Suspended> active_;
  std::unordered_map<const std::int32_t *, CachedProcedure> procedures_;
  RecentSite recent_[kRecentSites];
  // Procedures a changed definition pushed out of procedures_ while a call
  // may still run them; let go when no call runs.
  std::vector<std::shared_ptr<const interp::Procedure>> retired_;
  Place place_;
  StackLimit stack_;
  int calls_ = 0;
  // Steps left as of the latest event, the steps from that event to the
  // next, and how many of them are still to run.
  std::uint64_t stepsLeft_;
  std::uint64_t period_ = 0;
  std::uint64_t untilEvent_ = 0;
};

// Makes the printed text of a print or expression statement visible: to the
// output hook, then the workspace's output file.
void Emit(std::string &text, Workspace &workspace);

}  // namespace interp
}  // namespace mtengrt

#endif  // VANTREL_ENGINE_MTENGRT_INTERP_VM_H
