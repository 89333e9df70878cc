// Failure-site sweeps: a scripted host workflow that reaches every bridge
// operation calling the engine (or a failing platform service) runs again
// and again, the k-th call failing for k = 1, 2, ... until a run completes
// without reaching a failure; once failing a single call, once failing every
// call from the k-th on. Every failure reached must end in the operation's
// report, and afterwards the library must still do valid work.
//
// Engine call sites are told apart by the return address of the call
// through the seam (EngineFake::CallSite), per engine function; the number
// of sites per function in the sources (bridge_call_sites.h) caps the count,
// since the compiler may copy a site. The sized gets put a result back when
// it turns out larger than its list described it, which only a change of
// the list in between (another host thread's call) makes happen: an engine
// double grows the result there, so that those sites are reached as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bridge_call_sites.h"
#include "support/bridge_test.h"
#include "support/engine_failures.h"
#include "support/engine_fake.h"
#include "support/environment.h"
#include "support/failing_desktop.h"
#include "support/private_temp.h"
#include "support/process_state.h"
#include "vantrel_ge.h"

namespace {

using vt::EngineFunction;

constexpr int kInjectedError = 33;

// One host call of the workflow (or a few that belong together); its
// status, 1 when any part of it reported.
struct Step {
  const char *name;
  std::function<int()> call;
  // Set for a step that switches the engine output: failures there are
  // reported but, as the operation defines, not examined, so the step's
  // status may be 0. Counted and printed.
  const char *unexamined = nullptr;
};

// Failures of the engine-output switch (the tmpfile statement, the reads of
// its name, switching the output back on after a paste) are reported where
// they happen; the operation's status is that of its next step.
constexpr char kOutputSwitch[] = "failures switching the engine output";

// A batch thread whose output cannot be handed back reports it under
// "ge_Exec" and ends; its launch has returned, and the collection finds no
// output to take, so the batch's calls return 0.
constexpr char kBatchOutput[] = "failures handing a batch thread's output back";

bool HandsOutputBack(EngineFunction function) {
  return function == EngineFunction::GAUSS_String ||
         function == EngineFunction::GAUSS_MoveStringToArg;
}

// The first report of the current step, also of a call that went on after
// it (a later call of the same step empties the error text).
std::string g_report;
int Keep(int status) {
  if (g_report.empty()) g_report = vt::TakeErrorText();
  return status;
}

int AnyFailed(std::initializer_list<int> statuses) {
  for (int status : statuses) {
    if (status != 0) return 1;
  }
  return 0;
}

int Exec(std::string code, int in = 0, int out = 0, int type = 1) {
  return ge_Exec(code.data(), in, out, type);
}

// A batch launch whose thread has finished its work on return. A running
// batch thread's id checks empty the error text, also a report that a
// host call made meanwhile, before the step could take it.
int LaunchAndFinish(std::string procedure, int list, int slot) {
  int status = Exec(procedure, list, list, 2);
  vt::WaitUntilFinished(slot);
  return status;
}

// A result that grows between its description and its move, as a call of
// another host thread on the same list can make it: while set, the engine
// double replaces the next argument moved out of a list by a larger one of
// its type first. A sized get then finds the record larger than described,
// puts it back where it was and refuses.
std::atomic<bool> g_growNextMovedArgument{false};

bool TakeGrowth() { return g_growNextMovedArgument.exchange(false); }

const ge::engine::Api &Engine() { return vt::EngineFake::Current().real(); }

GAUSS_Matrix_t *GrowingMoveArgToMatrix(GAUSS_ArgList_t *list, int n) {
  if (TakeGrowth()) {
    const double values[9] = {};
    Engine().GAUSS_MoveMatrixToArg(list, Engine().GAUSS_Matrix(3, 3, values), n);
  }
  return Engine().GAUSS_MoveArgToMatrix(list, n);
}
GAUSS_String_t *GrowingMoveArgToString(GAUSS_ArgList_t *list, int n) {
  if (TakeGrowth()) Engine().GAUSS_MoveStringToArg(list, Engine().GAUSS_String("grown, longer"), n);
  return Engine().GAUSS_MoveArgToString(list, n);
}
GAUSS_StringArray_t *GrowingMoveArgToStringArray(GAUSS_ArgList_t *list, int n) {
  if (TakeGrowth()) {
    static char w[] = "w", x[] = "x", y[] = "y", z[] = "z";
    static char *texts[4] = {w, x, y, z};
    Engine().GAUSS_MoveStringArrayToArg(list, Engine().GAUSS_StringArray(2, 2, texts), n);
  }
  return Engine().GAUSS_MoveArgToStringArray(list, n);
}

void InstallGrowingMoves(vt::EngineFake &engine) {
  engine.overrides.GAUSS_MoveArgToMatrix = GrowingMoveArgToMatrix;
  engine.overrides.GAUSS_MoveArgToString = GrowingMoveArgToString;
  engine.overrides.GAUSS_MoveArgToStringArray = GrowingMoveArgToStringArray;
}

// A sized get (`get`) of a result that grew: 0 when it was refused for the
// size the grown record needs (`grownSizeNamed`) and a second get with room
// enough (`withRoom`) takes the record put back; else the step's first
// report is what happened instead.
int RefusedAsGrownThenTaken(const std::function<int()> &get,
                            const std::function<bool()> &grownSizeNamed,
                            const std::function<int()> &withRoom) {
  g_growNextMovedArgument = true;
  int refusal = get();
  g_growNextMovedArgument = false;
  std::string report = vt::TakeErrorText();
  if (refusal != 1 || !grownSizeNamed()) {
    if (g_report.empty()) g_report = report;
    return 1;
  }
  return Keep(withRoom());
}

// Everything the workflow made goes, with no failure planned.
void Reset() {
  g_growNextMovedArgument = false;
  ge_ThreadCloseall();
  // A closed batch thread that had not finished runs on, detached, until
  // its end: the next steps start after it.
  for (int slot = 1; slot <= 2; ++slot) vt::WaitUntilGone(slot);
  for (int id = 1; id <= 4; ++id) ge_ClearArgList(id);
  for (int id = 1; id <= 2; ++id) ge_ClearWorkspace(id);
  ge_ErrorClear();
  ge_OutputBufferClear();
}

// A source file of the test's own, run as a program and compiled beside
// itself (set by the fixture).
std::string g_sourceFile;
std::string CompiledFile() { return g_sourceFile.substr(0, g_sourceFile.size() - 4) + ".gcg"; }

const double kValues[4] = {1, 2, 3, 4};
const char kBlock[] = "ab\0cd";
const int kLengths[2] = {2, 2};

// The workflow: every operation of the bridge that calls the engine.
std::vector<Step> EngineWorkflow() {
  static char ab[] = "ab", cd[] = "cd";
  static char *texts[2] = {ab, cd};
  return {
      // The first creation of the process starts the engine: every run
      // begins as the first.
      {"ge_CreateWorkspace, the first",
       [] {
         vt::state::SetEngineStarted(0);
         return ge_CreateWorkspace(1, "Sweep#1");
       }},
      {"ge_Initialize", [] { return ge_Initialize(); }},
      {"ge_PathSet",
       [] {
         char home[1024] = {};
         return AnyFailed({Keep(ge_PathGet(home)), Keep(ge_PathSet(home))});
       }},
      {"ge_CreateWorkspace 2",
       [] {
         return AnyFailed({Keep(ge_CreateWorkspace(2, "Sweep#2")), Keep(ge_SetWorkspace(1))});
       }},
      {"ge_CreateArgList",
       [] {
         return AnyFailed({Keep(ge_CreateArgList(2)), Keep(ge_CreateArgList(1))});
       }},
      {"ge_MatPut", [] { return ge_MatPut("m", 2, 2, kValues); }},
      {"ge_MatPutArg", [] { return ge_MatPutArg(1, 0, 2, 2, kValues); }},
      {"ge_StrPut", [] { return ge_StrPut("s", "text"); }},
      {"ge_StrPutArg", [] { return ge_StrPutArg(1, 0, "arg"); }},
      {"ge_StrArrayPut", [] { return ge_StrArrayPut("sa", 1, 2, kBlock, kLengths); }},
      {"ge_StrArrayPutArg", [] { return ge_StrArrayPutArg(1, 0, 1, 2, kBlock, kLengths); }},
      {"gestrarrayput", [] { return gestrarrayput("sb", 1, 2, texts); }},
      {"gestrarrayputarg", [] { return gestrarrayputarg(1, 0, 1, 2, texts); }},
      {"ge_Exec program",
       [] {
         return Exec(
             "y = m * 2; t = s $+ \"!\"; print \"ran\";"
             "proc (3) = three(a, b, c, d); retp(a', b $+ \"?\", c); endp;"
             "proc (1) = row(k); print k; retp(k * ones(1, 2)); endp;");
       }},
      {"ge_Exec procedure", [] { return Exec("three", 1, 2, 2); }},
      {"ge_Exec of a source file, then of its compiled form",
       [] {
         return AnyFailed({Keep(Exec(g_sourceFile)),
                           Keep(ge_StrPut("source", g_sourceFile.c_str())),
                           Keep(Exec("compile ^source;")), Keep(Exec(CompiledFile()))});
       }},
      {"ge_MatSize, ge_MatGet",
       [] {
         int rows = 0, cols = 0;
         double data[4];
         return AnyFailed({Keep(ge_MatSize("y", &rows, &cols)), Keep(ge_MatGet("y", data)),
                           Keep(ge_MatGetSized("y", data, 4, &rows, &cols))});
       }},
      {"ge_StrSize, ge_StrGet",
       [] {
         int size = 0;
         char text[16];
         return AnyFailed({Keep(ge_StrSize("t", &size)), Keep(ge_StrGet("t", text)),
                           Keep(ge_StrGetSized("t", text, sizeof text, &size))});
       }},
      {"ge_StrArrayGet",
       [] {
         char text[16];
         int length = 0, needed = 0;
         return AnyFailed(
             {Keep(ge_StrArrayGet("sa", 1, 2, text, &length)),
              Keep(ge_StrArrayGetSized("sa", 1, 1, text, sizeof text, &length, &needed))});
       }},
      {"ge_ArgInfo, gets of arguments",
       [] {
         int type, rows, cols, size, attr, length;
         double data[4];
         char text[16];
         return AnyFailed({Keep(ge_ArgInfo(2, 1, &type, &rows, &cols, &size, &attr)),
                           Keep(ge_StrArrayGetArg(2, 3, 1, 2, text, &length)),
                           Keep(ge_MatGetArg(2, 1, data)), Keep(ge_StrGetArg(2, 2, text))});
       }},
      {"ge_ExecProc, sized gets of arguments",
       [] {
         char name[] = "three";
         int rows, cols, length, needed;
         double data[4];
         char text[16];
         return AnyFailed(
             {Keep(ge_ExecProc(name, 1, 2, 0, 1)),
              Keep(ge_StrArrayGetArgSized(2, 3, 1, 1, text, sizeof text, &length, &needed)),
              Keep(ge_MatGetArgSized(2, 1, data, 4, &rows, &cols)),
              Keep(ge_StrGetArgSized(2, 2, text, sizeof text, &needed))});
       }},
      {"record gets of string arrays",
       [] {
         char name[] = "three";
         char *texts[2];
         char block[16];
         StrStruct record{};
         record.texts = texts;
         record.block = block;
         int neededTexts = 0, neededBlock = 0;
         return AnyFailed(
             {Keep(gestrarrayget("sa", &record)),
              Keep(gestrarraygetsized("sa", &record, 2, sizeof block, &neededTexts, &neededBlock)),
              Keep(ge_ExecProc(name, 1, 2, 0, 1)),
              Keep(gestrarraygetargsized(2, 3, &record, 2, sizeof block, &neededTexts,
                                         &neededBlock)),
              Keep(ge_ExecProc(name, 1, 2, 0, 1)), Keep(gestrarraygetarg(2, 3, &record))});
       }},
      {"sized gets of results grown after their description",
       [] {
         char name[] = "three";
         if (Keep(ge_ExecProc(name, 1, 2, 0, 1)) != 0) return 1;
         double values[9];
         int rows = 0, cols = 0;
         int matrix = RefusedAsGrownThenTaken(
             [&] { return ge_MatGetArgSized(2, 1, values, 4, &rows, &cols); },
             [&] { return rows == 3 && cols == 3; },
             [&] { return ge_MatGetArgSized(2, 1, values, 9, &rows, &cols); });
         char text[16];
         int needed = 0;
         int string = RefusedAsGrownThenTaken(
             [&] { return ge_StrGetArgSized(2, 2, text, 8, &needed); },
             [&] { return needed == 14; },
             [&] { return ge_StrGetArgSized(2, 2, text, sizeof text, &needed); });
         char *texts[4];
         char block[16];
         StrStruct record{};
         record.texts = texts;
         record.block = block;
         int neededTexts = 0, neededBlock = 0;
         int array = RefusedAsGrownThenTaken(
             [&] {
               return gestrarraygetargsized(2, 3, &record, 2, sizeof block, &neededTexts,
                                            &neededBlock);
             },
             [&] { return neededTexts == 4; },
             [&] {
               return gestrarraygetargsized(2, 3, &record, 4, sizeof block, &neededTexts,
                                            &neededBlock);
             });
         return AnyFailed({matrix, string, array});
       }},
      {"ge_GlobalExist, ge_SymGet",
       [] {
         int type, rows, cols, size, attr;
         return AnyFailed({Keep(ge_GlobalExist("m", &type)),
                           Keep(ge_SymGet("m", &type, &rows, &cols, &size, &attr)),
                           Keep(ge_SymGet("s", &type, &rows, &cols, &size, &attr)),
                           Keep(ge_SymGet("sa", &type, &rows, &cols, &size, &attr))});
       }},
      {"ge_GlobalToGlobal",
       [] {
         return AnyFailed({Keep(ge_GlobalToGlobal(2, "m2", 1, "m", 1)),
                           Keep(ge_GlobalToGlobal(2, "s2", 1, "t", 0))});
       }},
      {"ge_ArgToGlobal of every type, copied and moved",
       [] {
         char name[] = "three";
         return AnyFailed(
             {Keep(ge_ExecProc(name, 1, 2, 0, 1)), Keep(ge_ArgToGlobal(1, "c1", 2, 1, 1)),
              Keep(ge_ArgToGlobal(1, "c2", 2, 2, 1)), Keep(ge_ArgToGlobal(1, "c3", 2, 3, 1)),
              Keep(ge_ArgToGlobal(1, "v2", 2, 2, 0)), Keep(ge_ArgToGlobal(1, "v3", 2, 3, 0))});
       }},
      {"ge_ArgToArg, ge_ArgToGlobal",
       [] {
         char name[] = "three";
         return AnyFailed({Keep(ge_ExecProc(name, 1, 2, 0, 1)),
                           Keep(ge_ArgToGlobal(1, "g1", 2, 1, 0)), Keep(ge_ArgToArg(1, 0, 2, 2, 1)),
                           Keep(ge_ArgToArg(1, 0, 2, 3, 0))});
       }},
      {"ge_GlobalToArg",
       [] {
         return AnyFailed(
             {Keep(ge_GlobalToArg(1, 0, 1, "m", 1)), Keep(ge_GlobalToArg(1, 0, 1, "s", 1)),
              Keep(ge_GlobalToArg(1, 0, 1, "sa", 1)), Keep(ge_GlobalToArg(1, 0, 1, "y", 0))});
       }},
      {"ge_Copy",
       [] {
         return AnyFailed({Keep(ge_Copy("m")), Keep(ge_Copy("s")), Keep(ge_Copy("sa"))});
       }},
      {"ge_Paste",
       [] {
         return AnyFailed({Keep(ge_Copy("m")), Keep(ge_Paste("pm"))});
       },
       kOutputSwitch},
      {"ge_Paste text",
       [] {
         return AnyFailed({Keep(ge_Copy("s")), Keep(ge_Paste("ps"))});
       },
       kOutputSwitch},
      {"ge_GlobalClear",
       [] {
         return AnyFailed(
             {Keep(ge_GlobalClear("m")), Keep(ge_GlobalClear("s")), Keep(ge_GlobalClear("sa"))});
       }},
      {"ge_Output",
       [] {
         return AnyFailed({Keep(ge_Output("initialize")), Keep(ge_Output("off"))});
       },
       kOutputSwitch},
      {"batch",
       [] {
         const double one = 1, two = 2;
         char rows[] = "rows", end[] = "";
         int statuses[] = {Keep(ge_CreateArgList(3)),          Keep(ge_MatPutArg(3, 0, 1, 1, &one)),
                           Keep(ge_CreateArgList(4)),          Keep(ge_MatPutArg(4, 0, 1, 1, &two)),
                           Keep(ge_ThreadSet(1, rows, 1)),     Keep(LaunchAndFinish("row", 3, 1)),
                           Keep(LaunchAndFinish("row", 4, 2)), Keep(ge_ThreadSet(2, end, 0))};
         // A wait that ended early leaves threads running: the step ends
         // with them, so that what they reach belongs to it.
         ge_ThreadCloseall();
         for (int slot = 1; slot <= 2; ++slot) vt::WaitUntilGone(slot);
         for (int status : statuses) {
           if (status != 0) return 1;
         }
         return 0;
       }},
      {"ge_ClearArgList, ge_ClearWorkspace",
       [] {
         return AnyFailed(
             {Keep(ge_ClearArgList(3)), Keep(ge_ClearArgList(4)), Keep(ge_ClearWorkspace(2))});
       }},
  };
}

// After the failures: valid work from scratch succeeds.
void ExpectUsable(const std::string &context) {
  Reset();
  ASSERT_EQ(ge_Initialize(), 0) << context << ": " << vt::TakeErrorText();
  ASSERT_EQ(ge_CreateWorkspace(1, "Check"), 0) << context << ": " << vt::TakeErrorText();
  ASSERT_EQ(ge_CreateArgList(1), 0) << context;
  ASSERT_EQ(ge_MatPut("a", 2, 2, kValues), 0) << context;
  ASSERT_EQ(Exec("b = a + 1;"), 0) << context << ": " << vt::TakeErrorText();
  double b[4] = {};
  ASSERT_EQ(ge_MatGet("b", b), 0) << context;
  EXPECT_EQ(b[3], 5) << context;
  Reset();
}

class FailureSiteSweep : public testing::Test {
 protected:
  void SetUp() override {
    ge_ErrorMode(0);
    // The engine's output file and the display file go to a folder of our own.
    vt::SetEnvironment("TEMP", temp_.folder().c_str());
    g_sourceFile = temp_.folder() + "/sweep.gss";
    std::FILE *source = std::fopen(g_sourceFile.c_str(), "w");
    ASSERT_NE(source, nullptr);
    std::fputs("swept = 1;\n", source);
    std::fclose(source);
  }
  void TearDown() override {
    Reset();
    std::remove(g_sourceFile.c_str());
    std::remove(CompiledFile().c_str());
  }

  vt::PrivateTemp temp_;
  vt::FailingDesktop desktop_;
};

TEST_F(FailureSiteSweep, EveryEngineFailureIsReportedAndTheLibraryStaysUsable) {
  vt::EngineFake engine;
  InstallGrowingMoves(engine);
  vt::EngineFailures failures(engine);
  const std::vector<Step> workflow = EngineWorkflow();

  // Without failures the workflow succeeds step by step.
  Reset();
  for (const Step &step : workflow) {
    ASSERT_EQ(step.call(), 0) << step.name << ": " << vt::TakeErrorText();
  }
  Reset();

  std::map<EngineFunction, std::set<const void *>> sites;
  std::map<std::string, int> unexamined;
  for (bool persistent : {false, true}) {
    int k = 1;
    for (;; ++k) {
      const std::string plan =
          std::string(persistent ? "failing from call " : "failing call ") + std::to_string(k);
      failures.FailAtCall(k, persistent, kInjectedError);
      int reached = 0;
      for (const Step &step : workflow) {
        ge_ErrorClear();
        g_report.clear();
        int before = failures.failed();
        int status = Keep(step.call());
        std::string report = g_report;
        if (failures.failed() == before) continue;
        ++reached;
        // A failed symbol-type query answers "absent", which is no failure
        // of the operation: the name is then treated as not there.
        if (status == 0 &&
            failures.failures()[before].function == EngineFunction::GAUSS_GetSymbolType) {
          if (!persistent) break;
          continue;
        }
        const EngineFunction failed = failures.failures()[before].function;
        if (status == 0 && std::string(step.name) == "batch" && HandsOutputBack(failed)) {
          EXPECT_NE(report.find("called by ge_Exec"), std::string::npos)
              << plan << ", in " << step.name << " (" << vt::NameOf(failed) << "): " << report;
          ++unexamined[kBatchOutput];
          if (!persistent) break;
          continue;
        }
        if (status == 0 && step.unexamined != nullptr) {
          EXPECT_FALSE(report.empty())
              << plan << ", in " << step.name << " ("
              << vt::NameOf(failures.failures()[before].function) << "): not even reported";
          ++unexamined[step.unexamined];
          if (!persistent) break;
          continue;
        }
        EXPECT_EQ(status, 1) << plan << ", in " << step.name << " ("
                             << vt::NameOf(failures.failures()[before].function) << ")";
        EXPECT_FALSE(report.empty()) << plan << ", in " << step.name;
        if (!persistent) break;
      }
      failures.Stop();
      for (const auto &failure : failures.failures()) sites[failure.function].insert(failure.site);
      if (reached == 0) break;
      ExpectUsable(plan);
      if (HasFatalFailure()) return;
    }
    std::printf("%s: %d runs, the last without reaching a failure\n",
                persistent ? "failing from the k-th call on" : "failing the k-th call", k);
  }

  // Sites per function in the sources, of the functions that can fail.
  std::map<std::string, int> sourceSites;
  for (const char *function : kBridgeCallSites) sourceSites[function]++;
  int total = 0, exercised = 0;
  std::string missed;
  for (int f = 0; f < vt::kEngineFunctionCount; ++f) {
    auto function = static_cast<EngineFunction>(f);
    const std::string name(vt::NameOf(function));
    if (!vt::CanFail(function) || sourceSites.count(name) == 0) continue;
    int inSources = sourceSites[name];
    int reached = std::min(inSources, static_cast<int>(sites[function].size()));
    total += inSources;
    exercised += reached;
    if (reached < inSources) {
      missed += " " + name + " " + std::to_string(reached) + "/" + std::to_string(inSources);
    }
  }
  std::printf("failure sites exercised: %d of %d\n", exercised, total);
  if (!missed.empty()) std::printf("functions with sites not reached:%s\n", missed.c_str());
  for (const auto &each : unexamined) {
    std::printf("%s: %d reported failures whose operation went on, as defined\n",
                each.first.c_str(), each.second);
  }
}

// A host call that uses platform services, and whether it ended as its
// operation defines when one of them failed.
struct PlatformStep {
  const char *name;
  std::function<int()> call;
  std::function<bool(int status, const std::string &report)> endedAsDefined;
};

double g_flag = -1;  // the result slot of the signal and clipboard helpers

bool Reported(int status, const std::string &report) { return status == 1 && !report.empty(); }
bool FlagIs(double value, int status) { return status == 0 && g_flag == value; }

std::vector<PlatformStep> PlatformWorkflow() {
  return {
      {"ge_SignalSet", [] { return ge_SignalSet(&g_flag); },
       [](int status, const std::string &) { return FlagIs(0.0, status); }},
      {"ge_SignalClear", [] { return ge_SignalClear(&g_flag); },
       [](int status, const std::string &) { return FlagIs(0.0, status); }},
      {"ge_Copy", [] { return ge_Copy("m"); }, Reported},
      {"ge_Paste", [] { return ge_Paste("p"); }, Reported},
      {"ge_Clear", [] { return ge_Clear(); }, Reported},
      {"copy_string_to_clipboard", [] { return copy_string_to_clipboard(&g_flag, "text"); },
       [](int status, const std::string &report) {
         return Reported(status, report) && g_flag == 1.0;
       }},
      {"copy_matrix_to_clipboard",
       [] {
         const double rows = 2, cols = 2;
         return copy_matrix_to_clipboard(&g_flag, kValues, &rows, &cols);
       },
       [](int status, const std::string &report) {
         return Reported(status, report) && g_flag == 1.0;
       }},
      {"paste_from_clipboard",
       [] {
         char buffer[256];
         double size = sizeof buffer;
         return paste_from_clipboard(&g_flag, buffer, &size);
       },
       [](int status, const std::string &report) {
         return Reported(status, report) && g_flag == 0.0;
       }},
      {"clear_clipboard", [] { return clear_clipboard(&g_flag); },
       [](int status, const std::string &report) {
         return Reported(status, report) && g_flag == 0.0;
       }},
      // The display: a file that cannot be written is reported; a viewer
      // that cannot be started gives -1.
      {"ge_BufferShow", [] { return ge_BufferShow("shown"); },
       [](int status, const std::string &report) {
         return Reported(status, report) || status == -1;
       }},
      {"ge_Display",
       [] {
         ge_OutputBufferSet("captured");
         return ge_Display();
       },
       [](int status, const std::string &report) {
         return Reported(status, report) || status == -1;
       }},
      {"ge_Output show", [] { return ge_Output("show"); },
       [](int status, const std::string &) { return status == -1; }},
  };
}

TEST_F(FailureSiteSweep, EveryPlatformFailureEndsAsItsOperationDefines) {
  ASSERT_EQ(ge_CreateWorkspace(1, "Sweep#1"), 0);
  ASSERT_EQ(ge_MatPut("m", 2, 2, kValues), 0);
  const std::vector<PlatformStep> workflow = PlatformWorkflow();
  for (const PlatformStep &step : workflow) {
    ASSERT_EQ(step.call(), 0) << step.name << ": " << vt::TakeErrorText();
  }

  std::set<vt::PlatformCall> reachedServices;
  for (bool persistent : {false, true}) {
    int k = 1;
    for (;; ++k) {
      const std::string plan =
          std::string(persistent ? "failing from call " : "failing call ") + std::to_string(k);
      desktop_.FailAtCall(k, persistent);
      int reached = 0;
      for (const PlatformStep &step : workflow) {
        ge_ErrorClear();
        g_flag = -1;
        int before = desktop_.failed();
        int status = step.call();
        std::string report = vt::TakeErrorText();
        if (desktop_.failed() == before) continue;
        ++reached;
        reachedServices.insert(desktop_.failures()[before]);
        EXPECT_TRUE(step.endedAsDefined(status, report))
            << plan << ", in " << step.name << " (" << vt::NameOf(desktop_.failures()[before])
            << "): status " << status << ", flag " << g_flag << ", report \"" << report << "\"";
        if (!persistent) break;
      }
      desktop_.Stop();
      if (reached == 0) break;
      for (const PlatformStep &step : workflow) {
        EXPECT_EQ(step.call(), 0) << plan << ", then " << step.name << ": " << vt::TakeErrorText();
      }
    }
    std::printf(
        "%s: %d runs, the last without reaching a failure\n",
        persistent ? "failing from the k-th platform call on" : "failing the k-th platform call",
        k);
  }
  std::printf("failing platform services exercised: %d of 7 (",
              static_cast<int>(reachedServices.size()));
  for (vt::PlatformCall call : reachedServices) std::printf(" %s", vt::NameOf(call));
  std::printf(" )\n");
}

}  // namespace
