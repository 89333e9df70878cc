// The compiled form of a program: a flat array of nodes (children are
// indices of earlier nodes, so the tree has no cycles and serializes as it
// is), lists of node indices, texts, global names, constants and procedures.
// The parser builds it, the evaluator runs it, compiled files store it.
#ifndef VANTREL_ENGINE_MTENGRT_INTERP_AST_H
#define VANTREL_ENGINE_MTENGRT_INTERP_AST_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../val.h"
#include "../value.h"
#include "bytecode.h"

namespace mtengrt {
namespace interp {

enum class NodeKind : std::uint8_t {
  // Expressions.
  kNum,       // num
  kStr,       // sym: index of the text in strings
  kConst,     // sym: index in constants (a brace literal)
  kGlobal,    // sym: index in globals
  kLocal,     // sym: frame slot
  kUnary,     // op: UnaryOp; a
  kBinary,    // op: BinaryOp; a, b
  kAnd,       // a, b
  kOr,        // a, b
  kIndex,     // a: indexed expression; list: 1 or 2 index items
  kIndexAll,  // `.` as an index item
  kRange,     // a:b as an index item; a, b
  kBuiltin,   // sym: Builtin id; list: arguments
  kCall,      // sym: index of the procedure's key in strings; list: arguments
  // Statements.
  kAssign,       // a: target (kGlobal or kLocal); b: value
  kAssignIndex,  // a: target; list: index items; b: value
  kMultiAssign,  // list: targets; a: a kCall
  kExprStmt,     // a: expression; op: 1 when no line feed follows
  kPrint,        // list: items; op: 1 when no line feed follows
  kFormat,       // a: width; b: precision or -1
  kIf,           // a: condition; b: kBlock; c: else (kBlock or kIf) or -1
  kBlock,        // list: statements
  kLoop,         // a: condition; b: kBlock; op: 0 do while, 1 do until
  kFor,          // a: loop variable (kGlobal or kLocal); list: start, stop, step; b: kBlock
  kBreak,
  kContinue,
  kRetp,      // list: results
  kClear,     // list: targets
  kOutput,    // a: file name expression or -1; op: OutputMode
  kRun,       // a: file name expression
  kCompile,   // a: source file name; b: compiled file name or -1
  kDlibrary,  // list: library name expressions
  kDllcall,   // sym: index of the function's name in strings; list: arguments; op: 1 for -r,
              // a: then the kGlobal _dllresult
  kErrorlog,  // a: text
  kRndseed,   // a: seed
  kEnd,       // end; and stop;
  kNop,       // what has no run-time effect: procedure definitions, local declarations
  kKindCount
};

enum UnaryOp : std::uint8_t { kNeg, kNot, kTranspose, kUnaryOpCount };

enum BinaryOp : std::uint8_t {
  kAdd,
  kSub,
  kMul,
  kDiv,
  kEMul,
  kEDiv,
  kMod,
  kPow,
  kEq,
  kNe,
  kLt,
  kGt,
  kLe,
  kGe,
  kEEq,
  kENe,
  kELt,
  kEGt,
  kELe,
  kEGe,
  kStrCat,
  kSaVCat,
  kSaHCat,
  kVCat,
  kHCat,
  kBinaryOpCount
};

// What an `output` statement does after naming the file (if it names one).
enum OutputMode : std::uint8_t {
  kOutputNameOnly,
  kOutputReset,
  kOutputOn,
  kOutputOff,
  kOutputModeCount
};

struct Node {
  NodeKind kind = NodeKind::kNop;
  std::uint8_t op = 0;
  std::int32_t line = 0;
  std::int32_t column = 0;  // of the token that made it; 0 unknown
  std::int32_t a = -1;
  std::int32_t b = -1;
  std::int32_t c = -1;
  std::int32_t list = 0;   // first element in Unit::lists
  std::int32_t count = 0;  // number of elements
  std::int32_t sym = 0;
  double num = 0;
};

struct ProcDef {
  std::string key;           // the name, SymbolKey form
  std::int32_t args = 0;     // frame slots 0 .. args-1
  std::int32_t results = 0;  // what retp must give
  std::int32_t slots = 0;    // arguments and locals
  std::int32_t body = -1;    // a kBlock node
  std::int32_t line = 0;
  std::vector<std::string> names;  // of the slots, for messages
};

struct Unit {
  std::vector<Node> nodes;
  std::vector<std::int32_t> lists;
  std::vector<std::string> strings;
  std::vector<std::string> globals;  // SymbolKey form
  std::vector<ValuePtr> constants;
  std::vector<ProcDef> procs;
  std::int32_t body = -1;  // the top level: a kBlock node
  // The program text, for the marked line of an error's account; empty for
  // a unit read from a compiled file.
  std::string source;
};

// A unit bound to one workspace: its globals' cells, found once, and the
// bytecode made from its nodes.
struct BoundUnit {
  std::shared_ptr<const Unit> unit;
  std::vector<std::shared_ptr<Cell>> cells;  // by global index
  Bytecode bytecode;                         // what runs
};

}  // namespace interp
}  // namespace mtengrt

#endif  // VANTREL_ENGINE_MTENGRT_INTERP_AST_H
