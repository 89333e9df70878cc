/*
 * Replaces the engine's hook, compile, execute, procedure-call and free entries with lambdas that
 * work on small heap scripts passed off as GAUSS_Program pointers. Compiling or creating makes a
 * Script, executing interprets its text, and freeing deletes it. Hooks are kept per thread, so a
 * run reaches only those its own thread installed. The log of compiled texts and the counters are
 * shared by all threads and start afresh with each ScriptedEngine.
 */
#include "support/scripted_engine.h"

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <mutex>
#include <sstream>

#include "engine_loader.h"

namespace vt {

namespace {

struct Script {
  std::string text;  // commands, or empty for a procedure program
};

// The hooks each thread installed.
thread_local GAUSS_InputHook t_inputHook = nullptr;
thread_local GAUSS_InputHook t_blockingHook = nullptr;
thread_local GAUSS_OutputHook t_outputHook = nullptr;
thread_local GAUSS_OutputHook t_errorHook = nullptr;

std::mutex g_mutex;
std::vector<ScriptedEngine::Compiled> g_compiled;
std::atomic<int> g_made{0};
std::atomic<int> g_freed{0};
std::atomic<int> g_polls{0};

GAUSS_Program *Make(const char *function, const char *text) {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Logged before the refusal check, so refused texts appear in compiled() too. A null text is
    // logged as "<null>", since a std::string cannot be built from null.
    g_compiled.push_back({function, text != nullptr ? text : "<null>"});
  }
  // A refused text makes no Script and leaves g_made unchanged, so programsMade() and
  // programsFreed() can still match.
  if (text != nullptr && std::string(text).find("nocompile") != std::string::npos) {
    GAUSS_SetError(700);
    return nullptr;
  }
  ++g_made;
  return reinterpret_cast<GAUSS_Program *>(new Script{text != nullptr ? text : ""});
}

void Print(const std::string &text) {
  if (t_outputHook != nullptr) t_outputHook(text.c_str());
}

int Run(const std::string &script) {
  std::stringstream commands(script);
  std::string command;
  // Splits at each ';': "print a; fail" gives "print a" and " fail", whose leading space is then
  // dropped. Empty and unknown commands do nothing.
  while (std::getline(commands, command, ';')) {
    while (!command.empty() && command.front() == ' ') command.erase(0, 1);
    // Without a space, find gives npos: the whole command is the word and `rest` stays empty.
    std::string word = command.substr(0, command.find(' '));
    std::string rest = command.size() > word.size() ? command.substr(word.size() + 1) : "";
    if (word == "print") {
      Print(rest);
    } else if (word == "error") {
      if (t_errorHook != nullptr) t_errorHook(rest.c_str());
    } else if (word == "fail") {
      GAUSS_SetError(701);
      // Ends the script here; the commands after "fail" do not run.
      return 701;
    } else if (word == "poll") {
      // Spins without sleeping until the hook gives a nonzero key. Only calls that gave 0 are
      // counted, so a key that is ready at once leaves g_polls as it was. Key 65 prints "A".
      int key = 0;
      while ((key = t_inputHook()) == 0) ++g_polls;
      Print(std::string(1, static_cast<char>(key)));
    } else if (word == "wait") {
      Print(std::to_string(t_blockingHook()));
    }
  }
  return 0;
}

GAUSS_ArgList_t *CallProcedure(const char *name, GAUSS_ArgList_t *input) {
  std::string procedure = name != nullptr ? name : "";
  GAUSS_ArgList_t *results = GAUSS_CreateArgList();
  if (procedure == "echo") {
    // Arguments are numbered from 1; target position 0 appends, which keeps their order.
    for (int n = 1; n <= input->count; ++n) GAUSS_CopyArgToArg(results, 0, input, n);
  } else if (procedure == "row") {
    GAUSS_Matrix_t *first = GAUSS_CopyArgToMatrix(input, 1);
    // -1 marks a first argument that could not be copied as a matrix. The value is read before the
    // copy is freed; a first value of 5 gives the row 5, 5, 5.
    double value = first != nullptr ? first->values[0] : -1;
    GAUSS_FreeMatrix(first);
    const double row[3] = {value, value, value};
    GAUSS_MoveMatrixToArg(results, GAUSS_Matrix(1, 3, row), 0);
  } else if (procedure == "print") {
    // Leaves `results` empty but not null, so the call still counts as a success.
    Print("called");
  } else {
    // The caller gets null and could not free the list, so it is freed here.
    GAUSS_FreeArgList(results);
    GAUSS_SetError(702);
    return nullptr;
  }
  return results;
}

}  // namespace

ScriptedEngine::ScriptedEngine() {
  g_compiled.clear();
  g_made = 0;
  g_freed = 0;
  g_polls = 0;
  // The lambdas capture nothing; what they share with the accessors below lives in the file-scope
  // variables.
  auto &o = fake_.overrides;
  o.GAUSS_HookProgramInputChar = [](GAUSS_InputHook hook) { t_inputHook = hook; };
  o.GAUSS_HookProgramInputCharBlocking = [](GAUSS_InputHook hook) { t_blockingHook = hook; };
  o.GAUSS_HookProgramOutput = [](GAUSS_OutputHook hook) { t_outputHook = hook; };
  o.GAUSS_HookProgramErrorOutput = [](GAUSS_OutputHook hook) { t_errorHook = hook; };
  o.GAUSS_CompileString = [](GAUSS_Workspace *, const char *text, int, int) {
    return Make("CompileString", text);
  };
  o.GAUSS_CompileFile = [](GAUSS_Workspace *, const char *path, int, int) {
    return Make("CompileFile", path);
  };
  o.GAUSS_LoadCompiledFile = [](GAUSS_Workspace *, const char *path) {
    return Make("LoadCompiledFile", path);
  };
  o.GAUSS_CreateProgram = [](GAUSS_Workspace *, int) -> GAUSS_Program * {
    ++g_made;
    // An empty text: executing such a program would run no command and return 0.
    return reinterpret_cast<GAUSS_Program *>(new Script{});
  };
  o.GAUSS_Execute = [](GAUSS_Program *program) {
    return Run(reinterpret_cast<Script *>(program)->text);
  };
  o.GAUSS_CallProc = [](GAUSS_Program *, const char *name, GAUSS_ArgList_t *input) {
    return CallProcedure(name, input);
  };
  o.GAUSS_FreeProgram = [](GAUSS_Program *program) {
    ++g_freed;
    delete reinterpret_cast<Script *>(program);
  };
  // Its runs do not watch for stop requests: an engine without the
  // extension, whose threads are cancelled. The fake restores the table.
  ge::engine::g_api.MTENGRT_WatchStop = ge::engine::MissingEngine().MTENGRT_WatchStop;
}

ScriptedEngine::~ScriptedEngine() = default;

std::vector<ScriptedEngine::Compiled> ScriptedEngine::compiled() const {
  // The copy is made under the lock, so a test can examine it while other threads go on compiling.
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_compiled;
}

int ScriptedEngine::polls() const { return g_polls; }
int ScriptedEngine::programsMade() const { return g_made; }
int ScriptedEngine::programsFreed() const { return g_freed; }

}  // namespace vt
