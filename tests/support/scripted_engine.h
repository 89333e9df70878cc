// A stand-in engine for tests of the execution machinery: programs are
// scripts of commands separated by ';', run on the thread that executes
// them, through the hooks that thread installed:
//   print TEXT   the output hook receives TEXT
//   error TEXT   the error-output hook receives TEXT
//   fail         execution fails with engine error 701
//   poll         calls the non-blocking input hook until it gives a key,
//                then prints the key
//   wait         calls the blocking input hook once and prints its result
//                as a number
// A text that contains "nocompile" is refused by the compiler (error 700).
// Procedure calls (CreateProgram + CallProc) run the procedure of that
// name: "echo" gives back its input list's arguments, "row" gives a 1 x 3
// matrix of its first argument's first value, "print" prints "called" and
// gives nothing back, any other name fails with error 702.
// Everything else goes to the real engine, and every call is counted by the
// EngineFake underneath.
#ifndef VANTREL_TESTS_SUPPORT_SCRIPTED_ENGINE_H
#define VANTREL_TESTS_SUPPORT_SCRIPTED_ENGINE_H

#include <string>
#include <vector>

#include "support/engine_fake.h"

namespace vt {

class ScriptedEngine {
 public:
  ScriptedEngine();
  ~ScriptedEngine();

  EngineFake &fake() { return fake_; }

  // The texts the engine was asked to compile, by the function asked.
  struct Compiled {
    std::string function;  // "CompileString", "CompileFile" or "LoadCompiledFile"
    std::string text;
  };
  std::vector<Compiled> compiled() const;

  // Calls of the non-blocking input hook made by "poll" commands so far: a
  // run is polling once this has grown.
  int polls() const;

  // Programs made and freed so far.
  int programsMade() const;
  int programsFreed() const;

 private:
  EngineFake fake_;
};

}  // namespace vt

#endif  // VANTREL_TESTS_SUPPORT_SCRIPTED_ENGINE_H
