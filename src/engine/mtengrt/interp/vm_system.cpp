// The rare statements of the virtual machine: print and format, output
// files, run and compile, foreign libraries and calls, errorlog, rndseed.
// Each comes as two kSystem instructions: the first checks what must be
// checked before its operands run (the sandbox, the foreign function), the
// second runs the statement on its evaluated operands.
#include <cmath>
#include <cstring>

#include "../hooks.h"
#include "../thread_text.h"
#include "compiled_file.h"
#include "diagnostics.h"
#include "eval.h"
#include "limits.h"
#include "ops.h"
#include "parser.h"
#include "printing.h"
#include "system.h"
#include "vm.h"

namespace mtengrt {
namespace interp {
namespace {

void RequireUnsandboxed(const char *what) {
  if (CurrentLimits().sandbox) ThrowWhat(kBadArgument, std::string(what) + " is not allowed here");
}

PrintFormat FormatOf(const Workspace &workspace) {
  PrintFormat format;
  workspace.Format(format.width, format.precision);
  return format;
}

std::string TextOf(const Val &v, const char *what) {
  if (!IsText(v) || v.value().type() != SymbolType::kString)
    ThrowWhat(kTypeMismatch, std::string(what) + " needs a string");
  return std::string(v.value().string().text);
}

std::string ReadSource(const std::string &name) {
  std::string text;
  if (!ReadWholeFile(ResolvePath(name), text, kMaxSourceBytes)) ThrowWhat(kFileError, Shown(name));
  return text;
}

// A program file is source text, or a compiled file (recognised by its
// header).
std::shared_ptr<const Unit> LoadProgramText(const std::string &text) {
  if (IsCompiledFile(text)) return ReadCompiledFile(text);
  return Compile(text.data(), text.size());
}

void *FindForeign(Workspace &workspace, const std::string &name) {
  for (const auto &library : workspace.Libraries()) {
    void *fn = library->Find(name.c_str());
    if (fn != nullptr) return fn;
  }
  ThrowWhat(kForeignFunctionNotFound, Shown(name));
}

}  // namespace

void Emit(std::string &text, Workspace &workspace) {
  if (text.empty()) return;
  // Kept per thread rather than on the stack of the print (thread_text.h).
  std::string &printed = ThreadText();
  printed.swap(text);
  // The hook first: a failing output file must not lose the text.
  WriteOutput(printed.c_str());
  workspace.output().Append(printed.data(), printed.size());
}

void Machine::PrintValue(const Val &value, bool lineFeed) {
  std::string text;
  AppendValue(text, value, FormatOf(ws_));
  if (lineFeed) text += '\n';
  Emit(text, ws_);
}

void Machine::SystemCheck(const Frame &frame, const Node &n) {
  switch (n.kind) {
    case NodeKind::kOutput:
      if (n.a >= 0) RequireUnsandboxed("output file");
      break;
    case NodeKind::kRun:
      RequireUnsandboxed("run");
      break;
    case NodeKind::kCompile:
      RequireUnsandboxed("compile");
      break;
    case NodeKind::kDlibrary:
      RequireUnsandboxed("dlibrary");
      break;
    case NodeKind::kDllcall:
      RequireUnsandboxed("dllcall");
      if (n.count > kMaxForeignArgs)
        ThrowWhat(kArgumentCount, "dllcall passes at most 10 arguments");
      FindForeign(ws_, frame.code->unit->strings[static_cast<std::size_t>(n.sym)]);
      break;
    default:
      break;
  }
}

void Machine::System(const Frame &frame, const Instr &in) {
  const Unit &unit = *frame.code->unit;
  const Node &n = unit.nodes[static_cast<std::size_t>(in.b)];
  if (in.x == 0) {
    SystemCheck(frame, n);
    return;
  }
  const std::int32_t *list = frame.code->bytecode.lists.data() + in.c;
  std::vector<Val> args;
  args.reserve(static_cast<std::size_t>(list[0]));
  for (std::int32_t k = 0; k < list[0]; ++k) args.push_back(Operand(frame, list[1 + k]));
  switch (n.kind) {
    case NodeKind::kPrint: {
      std::string text;
      const PrintFormat format = FormatOf(ws_);
      for (const Val &v : args) AppendValue(text, v, format);
      if (n.op == 0) text += '\n';
      Emit(text, ws_);
      break;
    }
    case NodeKind::kFormat: {
      int width, precision;
      ws_.Format(width, precision);
      width = Integer(args[0], "format width", 0, kMaxWidth);
      if (args.size() > 1) precision = Integer(args[1], "format precision", 0, kMaxPrecision);
      ws_.SetFormat(width, precision);
      break;
    }
    case NodeKind::kOutput:
      Output(n, args);
      break;
    case NodeKind::kRun:
      RunFile(args);
      break;
    case NodeKind::kCompile:
      CompileFile(n, args);
      break;
    case NodeKind::kDlibrary:
      Dlibrary(args);
      break;
    case NodeKind::kDllcall:
      Dllcall(frame, n, args);
      break;
    case NodeKind::kErrorlog: {
      const TextView t = Text(args[0], "errorlog");
      if (t.value->type() != SymbolType::kString)
        ThrowWhat(kTypeMismatch, "errorlog needs a string");
      WriteErrorOutput(t.value->string().text);
      break;
    }
    case NodeKind::kRndseed: {
      const double seed = Scalar(args[0], "rndseed");
      if (!std::isfinite(seed)) ThrowWhat(kBadArgument, "rndseed needs a number");
      random_.Seed(static_cast<std::uint64_t>(static_cast<std::int64_t>(std::fmod(seed, 9.2e18))));
      break;
    }
    default:
      Throw(kInternalError, "Not a statement");
  }
}

void Machine::Output(const Node &n, const std::vector<Val> &args) {
  if (!args.empty()) ws_.output().Name(ResolvePath(TextOf(args[0], "output file")));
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

void Machine::RunFile(const std::vector<Val> &args) {
  const std::string name = TextOf(args[0], "run");
  const std::string text = ReadSource(name);
  const std::shared_ptr<const BoundUnit> code = Bind(LoadProgramText(text), ws_);
  DefineProcedures(code);
  RunTopLevel(*code);
}

void Machine::CompileFile(const Node &n, const std::vector<Val> &args) {
  const std::string source = TextOf(args[0], "compile");
  std::string target;
  if (n.b >= 0) {
    target = TextOf(args[1], "compile");
  } else {
    // Beside the source, with the extension .gcg.
    target = source;
    const std::size_t slash = target.find_last_of("/\\");
    const std::size_t dot = target.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) target.resize(dot);
    target += ".gcg";
  }
  const std::string text = ReadSource(source);
  const std::shared_ptr<const Unit> unit = Compile(text.data(), text.size());
  if (!WriteWholeFile(ResolvePath(target), WriteCompiledFile(*unit)))
    ThrowWhat(kFileError, Shown(target));
}

void Machine::Dlibrary(const std::vector<Val> &args) {
  std::vector<std::shared_ptr<Library>> libraries;
  for (const Val &arg : args) {
    const std::string name = TextOf(arg, "dlibrary");
    if (!name.empty() && name[0] == '-') continue;  // options such as -a have no effect
    std::shared_ptr<Library> library = Library::Open(name);
    if (!library) ThrowWhat(kLibraryNotFound, Shown(name));
    libraries.push_back(std::move(library));
  }
  ws_.SetLibraries(std::move(libraries));
}

namespace {

// Foreign-call arguments: a matrix variable passes a private copy of its
// doubles and a string variable of its characters, stored back into the
// variable after the call (so the function's writes are seen, and other
// threads never see a half-written global); other expressions pass a
// temporary.
struct ForeignArg {
  std::int32_t variable = 0;  // a store target; 0 with isVariable false for a temporary
  bool isVariable = false;
  bool isText = false;
  MatrixRecord numbers;
  std::vector<char> text;
  double empty = 0;  // what an empty matrix points at
};

}  // namespace

void Machine::Dllcall(const Frame &frame, const Node &n, const std::vector<Val> &values) {
  const Unit &unit = *frame.code->unit;
  void *fn = FindForeign(ws_, unit.strings[static_cast<std::size_t>(n.sym)]);
  std::vector<ForeignArg> args(static_cast<std::size_t>(n.count));
  void *pointers[kMaxForeignArgs] = {};
  for (std::int32_t k = 0; k < n.count; ++k) {
    ForeignArg &arg = args[static_cast<std::size_t>(k)];
    const Node &e =
        unit.nodes[static_cast<std::size_t>(unit.lists[static_cast<std::size_t>(n.list + k)])];
    if (e.kind == NodeKind::kGlobal || e.kind == NodeKind::kLocal) {
      arg.isVariable = true;
      arg.variable = e.kind == NodeKind::kLocal ? e.sym : -1 - e.sym;
    }
    const Val &v = values[static_cast<std::size_t>(k)];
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
    if (!arg.isVariable) continue;
    if (arg.isText) {
      // The text ends at its first zero: functions write shorter texts
      // into the buffers they are given.
      const std::size_t length = strnlen(arg.text.data(), arg.text.size());
      Store(frame, arg.variable, MakeString(arg.text.data(), length));
    } else if (arg.numbers->rows == 1 && arg.numbers->cols == 1) {
      Store(frame, arg.variable, Val(arg.numbers->values[0]));
    } else {
      Store(frame, arg.variable, Val(std::make_shared<Value>(std::move(arg.numbers))));
    }
  }
  if (n.op != 0 && n.a >= 0) {
    const Node &target = unit.nodes[static_cast<std::size_t>(n.a)];
    Store(frame, target.kind == NodeKind::kLocal ? target.sym : -1 - target.sym,
          Val(static_cast<double>(result)));
  }
}

}  // namespace interp
}  // namespace mtengrt
