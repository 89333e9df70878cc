// The register bytecode the virtual machine runs (vm.h), made from a
// unit's verified node array when the unit is bound (bytecode_compiler.cpp),
// so every unit, parsed or loaded from a compiled file, runs the same code.
//
// A frame is an array of registers (Vals): a procedure's arguments and
// locals first (its slots), then temporaries. An operand is a register
// (>= 0) or a constant (-1 - index into constants). Globals are reached by
// their index into the bound unit's cells. Jumps name absolute instruction
// indices. Each instruction keeps the number of steps (statements, loop
// rounds) it counts before it runs; its place in the source (the line and
// column of its operator, name or statement) is kept beside the code, so
// an instruction stays 16 bytes.
#ifndef VANTREL_ENGINE_MTENGRT_INTERP_BYTECODE_H
#define VANTREL_ENGINE_MTENGRT_INTERP_BYTECODE_H

#include <cstdint>
#include <vector>

#include "../val.h"
#include "diagnostics.h"

namespace mtengrt {
namespace interp {

// The instruction set. R[r] is a register, O(o) an operand (register or
// constant), x the instruction's small field.
//   kStep             counts its step only
//   kMove a b         R[a] = O(b)
//   kCheck a          fails when local slot a holds nothing yet
//   kLoadGlobal a b   R[a] = global b
//   kStoreGlobal a b  global a = O(b)
//   kNeg a b          R[a] = -O(b)
//   kUnary a b        R[a] = Unary(x, O(b))
//   kAdd kSub kMul kDiv a b c
//                     R[a] = O(b) op O(c), unboxed for two numbers, else
//                     Binary(x, ...) (kMul and kDiv also stand for .* and ./)
//   kAddK kSubK kMulK kDivK kCompareK a b c
//                     as kAdd .. kCompare of register b and number constant
//                     c (an index into the constants, not an operand)
//   kBinary a b c     R[a] = Binary(x, O(b), O(c))
//   kCompare a b c    R[a] = O(b) <x> O(c), a relation
//   kTruth a b        R[a] = 1 or 0, the truth of O(b)
//   kJump a           to a
//   kJumpIfNot a b    to a unless O(b) is true
//   kJumpIf a b       to a when O(b) is true
//   kJumpIfNotEq .. kJumpIfNotGe a b c
//                     to a unless O(b) <relation> O(c); x: the BinaryOp used
//                     when the operands are not two numbers
//   kJumpIfNotEqK .. kJumpIfNotGeK a b c
//                     the same of register b and number constant c (an
//                     index into the constants)
//   kIndex a b c      R[a] = O(b)[index list c]
//   kAssignIndex a b c  [index list c] of local slot a (x 0) or global a
//                     (x 1) = O(b)
//   kIndexElement a b c
//                     R[a] = O(b)[O(c)], one index
//   kAssignElement a b c
//                     local slot a[O(c)] = O(b), one index
//   kBuiltin a b c    R[a] = built-in b of the operands of list c
//   kCall a c         R[a] = the one result of the call of list c
//   kCallStatement c  the call of list c as a statement: prints its first
//                     result; x: no line feed
//   kCallMulti b c    the call of list c, its results to the targets of list b
//   kBuiltinResults a b c
//                     built-in a of the operands of list c, its several
//                     results to the targets of list b
//   kReturn a         returns the operands of list a; x 1: one operand, of a
//                     procedure that declares one result
//   kToScalar a       R[a] = Scalar(R[a]), a loop bound
//   kForPrepare a b c registers a..a+3: round, start, stop, step; b: the loop
//                     variable (a target); the first round, or to c
//   kForLoop a b c    the next round of the loop at registers a: to c (the
//                     body) or on
//   kPrintValue a     prints O(a); x: no line feed
//   kSystem b c       a rare statement, node b of the unit: x 0 checks it,
//                     x 1 runs it on the operands of list c (vm_system.cpp)
//   kEnd              end; and stop;
// clang-format off
#define MTENGRT_OPCODES(X) \
  X(kStep)                 \
  X(kMove)                 \
  X(kCheck)                \
  X(kLoadGlobal)           \
  X(kStoreGlobal)          \
  X(kNeg)                  \
  X(kUnary)                \
  X(kAdd)                  \
  X(kSub)                  \
  X(kMul)                  \
  X(kDiv)                  \
  X(kAddK)                 \
  X(kSubK)                 \
  X(kMulK)                 \
  X(kDivK)                 \
  X(kCompareK)             \
  X(kBinary)               \
  X(kCompare)              \
  X(kTruth)                \
  X(kJump)                 \
  X(kJumpIfNot)            \
  X(kJumpIf)               \
  X(kJumpIfNotEq)          \
  X(kJumpIfNotNe)          \
  X(kJumpIfNotLt)          \
  X(kJumpIfNotGt)          \
  X(kJumpIfNotLe)          \
  X(kJumpIfNotGe)          \
  X(kJumpIfNotEqK)         \
  X(kJumpIfNotNeK)         \
  X(kJumpIfNotLtK)         \
  X(kJumpIfNotGtK)         \
  X(kJumpIfNotLeK)         \
  X(kJumpIfNotGeK)         \
  X(kIndex)                \
  X(kAssignIndex)          \
  X(kIndexElement)         \
  X(kAssignElement)        \
  X(kBuiltin)              \
  X(kCall)                 \
  X(kCallStatement)        \
  X(kCallMulti)            \
  X(kBuiltinResults)       \
  X(kReturn)               \
  X(kToScalar)             \
  X(kForPrepare)           \
  X(kForLoop)              \
  X(kPrintValue)           \
  X(kSystem)               \
  X(kEnd)
// clang-format on

enum class Op : std::uint8_t {
#define MTENGRT_OPCODE_ENUM(name) name,
  MTENGRT_OPCODES(MTENGRT_OPCODE_ENUM)
#undef MTENGRT_OPCODE_ENUM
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
  std::vector<SourcePos> places;  // per instruction
  std::vector<std::int32_t> lists;
  std::vector<Val> constants;
  Chunk top;
  std::vector<Chunk> procs;  // by procedure index
};

struct Unit;
// The bytecode of a verified unit; kNestingTooDeep when its nesting would
// exceed the stack budget.
Bytecode CompileBytecode(const Unit &unit);

}  // namespace interp
}  // namespace mtengrt

#endif  // VANTREL_ENGINE_MTENGRT_INTERP_BYTECODE_H
