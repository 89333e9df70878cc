// The register bytecode the virtual machine runs (vm.h), made from a
// unit's verified node array when the unit is bound (bytecode_compiler.cpp),
// so every unit, parsed or loaded from a compiled file, runs the same code.
//
// A frame is an array of registers (Vals): a procedure's arguments and
// locals first (its slots), then temporaries. An operand is a register
// (>= 0) or a constant (-1 - index into constants). Globals are reached by
// their index into the bound unit's cells. Jumps name absolute instruction
// indices. Each instruction keeps the source line of its statement, and the
// number of steps (statements, loop rounds) it counts before it runs.
#ifndef VANTREL_ENGINE_MTENGRT_INTERP_BYTECODE_H
#define VANTREL_ENGINE_MTENGRT_INTERP_BYTECODE_H

#include <cstdint>
#include <vector>

#include "../val.h"

namespace mtengrt {
namespace interp {

enum class Op : std::uint8_t {
  kStep,      // counts its steps only
  kMove,      // R[a] = O(b)
  kCheck,     // fails when local slot a holds nothing yet
  kLoadGlobal,   // R[a] = global b
  kStoreGlobal,  // global a = O(b)
  kNeg,       // R[a] = -O(b)
  kUnary,     // R[a] = Unary(x, O(b))
  kAdd,       // R[a] = O(b) + O(c), and the other scalar fast operators
  kSub,
  kMul,       // * and .*
  kDiv,       // / and ./
  kBinary,    // R[a] = Binary(x, O(b), O(c))
  kCompare,   // R[a] = O(b) <x> O(c) as 1 or 0 (x: BinaryOp relation)
  kTruth,     // R[a] = Truth(O(b)) as 1 or 0
  kJump,      // to a
  kJumpIfNot,   // to a unless Truth(O(b))
  kJumpIf,      // to a when Truth(O(b))
  kJumpIfNotCompare,  // to a unless O(b) <x> O(c)
  kIndex,     // R[a] = O(b)[items]; c: index list (see below)
  kAssignIndex,  // target x==0: local slot a, x==1: global a; [items] = O(b); c: index list
  kBuiltin,   // R[a] = builtin b (list c: count, operands...)
  kCall,      // R[a] = the one result of procedure call c (see calls)
  kCallStatement,  // procedure call c as a statement: prints its first result; x: no line feed
  kCallMulti,      // procedure call c; results to the targets of list b
  kReturn,    // results: list a (count, operands...)
  kToScalar,  // R[a] = Scalar(R[a], "for")
  kForPrepare,   // registers a..a+3: round, start, stop, step; b: loop variable; c: exit
  kForLoop,      // the next round of the loop at registers a; b: variable; c: body
  kPrintValue,   // prints O(a); x: no line feed
  kSystem,    // a rare statement: node b of the unit, operands in list c (vm_system.cpp)
  kEnd,       // end; and stop;
  kOpCount
};

// A loop variable or store target: a local slot (>= 0) or a global
// (-1 - index).
struct Instr {
  Op op = Op::kStep;
  std::uint8_t steps = 0;
  std::uint8_t x = 0;
  std::uint8_t unused = 0;
  std::int32_t a = 0;
  std::int32_t b = 0;
  std::int32_t c = 0;
};
static_assert(sizeof(Instr) == 16, "an instruction is 16 bytes");

// Index lists (kIndex, kAssignIndex): count, then per item a kind
// (kItemValue, kItemAll, kItemRange) and two operands.
enum IndexItem : std::int32_t { kItemValue, kItemAll, kItemRange };

// Calls (kCall*): list c holds the key's text index, the argument count and
// the argument operands. Multiple results: list b holds the target count
// and the targets (as loop variables are named).

struct Chunk {
  std::int32_t entry = 0;      // first instruction
  std::int32_t registers = 0;  // slots and temporaries
};

struct Bytecode {
  std::vector<Instr> code;
  std::vector<std::int32_t> lines;  // per instruction
  std::vector<std::int32_t> lists;
  std::vector<Val> constants;
  Chunk top;
  std::vector<Chunk> procs;  // by procedure index
};

struct Unit;
// The bytecode of a verified unit.
Bytecode CompileBytecode(const Unit &unit);

}  // namespace interp
}  // namespace mtengrt

#endif  // VANTREL_ENGINE_MTENGRT_INTERP_BYTECODE_H
