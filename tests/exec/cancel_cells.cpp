// Closing working runs, cell by cell: {deferred, asynchronous} x {waiting in
// keyw, polling key, printing, computing without polling, already finished,
// detached}. Each cell runs in a process of its own, so that a crash, a hang
// or a lock left held in one cell cannot hide in another.
//
//   cancel_cells [--without-stop] [--cell-limit SECONDS]
//       runs every cell in a child process and prints
//       "cancellation cells: N of M"; exit status 0 when all pass. A child
//       still running after SECONDS (default 60) is killed and its cell
//       fails, naming the step it was at. With --only TYPE SITUATION, that
//       cell alone; with --stall-at STEP, the children stop for good at that
//       step (to show the time limit at work).
//   cancel_cells --cell TYPE SITUATION [--repetitions R] [--without-stop]
//                [--progress FILE]
//       runs one cell R times (default 30) in this process, noting each
//       step in FILE when given.
//   cancel_cells --leak RUNS [--without-stop]
//       stops RUNS runs that compute without polling (and as many that poll
//       for a key) and prints the heap growth per stopped run.
//
// --without-stop hides the engine's stop extension from the bridge, as with
// an engine that lacks it, to show what the cells catch without it.
//
// In every cell, whichever side wins the race between closing and finishing:
// the close succeeds and reports nothing, the thread ends (its slot reads no
// thread, finished), nothing is handed back, the heap does not grow from one
// repetition to the next (the run's engine memory and the thread's buffers
// are returned), and afterwards keys, runs and batches still work (no lock
// is left held).
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char **environ;
#endif

#include "core_state.h"
#include "engine_loader.h"
#include "engine_seam.h"
#include "support/bridge_test.h"
#include "support/heap_in_use.h"
#include "vantrel_ge.h"

namespace {

using Clock = std::chrono::steady_clock;

// The step the cell is at, kept in a file that the parent reads when the
// cell overruns its time limit: overwritten in place, one line.
class Progress {
 public:
  void Open(const std::string &path) { file_ = fopen(path.c_str(), "w"); }

  void Note(const char *step) {
    if (!stallAt_.empty() && stallAt_ == step) {
      Write(step);
      for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    }
    Write(step);
  }

  void SetRepetition(int repetition) { repetition_ = repetition; }
  void StallAt(const std::string &step) { stallAt_ = step; }

 private:
  void Write(const char *step) {
    if (file_ == nullptr) return;
    rewind(file_);
    // Padded, so that a shorter step leaves nothing of a longer one.
    fprintf(file_, "repetition %d: %-60s\n", repetition_, step);
    fflush(file_);
  }

  FILE *file_ = nullptr;
  std::string stallAt_;
  int repetition_ = 0;
};

Progress g_progress;

// What the thread is doing when it is closed. Every program that runs until
// it is stopped first holds a 200 x 200 local (320 KB), which a stop that
// skipped the engine's frames would lose, then sets the global `started`.
struct Situation {
  const char *name;
  const char *program;
  bool waitForStart;  // else: wait until the run has finished
  bool detachFirst;
};

constexpr char kHold[] = "proc spin(); local x; x = ones(200, 200); started = 1; ";

const std::string kPrograms[] = {
    std::string(kHold) + "k = keyw; endp; spin();",
    std::string(kHold) + "do until key; endo; endp; spin();",
    std::string(kHold) + "do while 1; print \"line\"; endo; endp; spin();",
    std::string(kHold) + "n = 0; do while 1; n = n + 1; endo; endp; spin();",
    "x = ones(200, 200); print 1;",
    std::string(kHold) + "n = 0; do while 1; n = n + 1; endo; endp; spin();",
};

const Situation kSituations[] = {
    {"keyw", kPrograms[0].c_str(), true, false},
    {"key", kPrograms[1].c_str(), true, false},
    {"printing", kPrograms[2].c_str(), true, false},
    {"computing", kPrograms[3].c_str(), true, false},
    {"finished", kPrograms[4].c_str(), false, false},
    {"detached", kPrograms[5].c_str(), true, true},
};

struct CancelType {
  const char *name;
  int flag;  // ge_ThreadType's argument
};
const CancelType kTypes[] = {{"deferred", 1}, {"asynchronous", 0}};

// How long a thread may take to end after it was closed.
constexpr auto kEndLimit = std::chrono::seconds(10);

class Cell {
 public:
  explicit Cell(int type) : type_(type) {}

  // One close of a working (or finished) run; false after printing why.
  bool Once(const Situation &situation) {
    double zero = 0;
    g_progress.Note("reset started");
    if (!Check(ge_MatPut("started", 1, 1, &zero) == 0, "reset started")) {
      return false;
    }
    ge_ThreadType(type_);
    char empty[1] = "";
    g_progress.Note("begin the batch");
    if (!Check(ge_ThreadSet(1, empty, 0) == 0, "begin the batch")) return false;
    g_progress.Note("launch");
    if (!Check(Run(situation.program) == 0, "launch")) return false;
    g_progress.Note(situation.waitForStart ? "wait until the run started"
                                           : "wait until the run finished");
    if (situation.waitForStart ? !WaitUntilStarted() : !WaitUntilFinished()) return false;
    g_progress.Note("detach");
    if (situation.detachFirst && !Check(ge_ThreadDetach(1) == 0, "detach")) return false;
    g_progress.Note("ge_ThreadClose");
    if (!Check(ge_ThreadClose(1) == 0, "ge_ThreadClose returns 0")) return false;
    g_progress.Note("wait until the closed thread ended");
    if (!WaitUntilGone()) return false;
    int exists = -1, detached = -1, finished = -1;
    ge_ThreadInfo(1, &exists, &detached, &finished);
    if (!Check(exists == 0 && finished == 1, "the slot reads no thread, finished")) return false;
    g_progress.Note("end the batch");
    if (!Check(ge_ThreadSet(2, empty, 0) == 0, "the batch ends")) return false;
    if (!Check(vt::TakeOutput().empty(), "nothing handed back")) return false;
    return NothingReported();
  }

  // Keys, a run and a batch after the cells: nothing was left held.
  bool StillWorks() {
    g_progress.Note("keys, a run and a batch after the cells");
    if (!Check(ge_WorkThread(1, 65, 0) == 0, "feed a key")) return false;
    if (!Check(Run("k = key; print k;") == 0, "a run after the cells")) return false;
    if (!Check(vt::TakeOutput() == "     65.00000000\r\n", "the run read the key")) return false;
    char empty[1] = "";
    if (!Check(ge_ThreadSet(1, empty, 0) == 0 && Run("print 2;") == 0 &&
                   ge_ThreadSet(2, empty, 0) == 0,
               "a batch after the cells")) {
      return false;
    }
    if (!Check(vt::TakeOutput().find("2.00000000") != std::string::npos, "the batch's output")) {
      return false;
    }
    return NothingReported();
  }

 private:
  static int Run(const char *program) {
    std::string text = program;
    return ge_Exec(text.data(), 0, 0, 1);
  }

  static bool Check(bool holds, const char *what) {
    if (!holds) {
      std::string error = vt::TakeErrorText();
      fprintf(stderr, "  failed: %s%s%s\n", what, error.empty() ? "" : "; report: ", error.c_str());
    }
    return holds;
  }

  static bool NothingReported() {
    std::string error = vt::TakeErrorText();
    if (!error.empty()) fprintf(stderr, "  failed: reported: %s\n", error.c_str());
    return error.empty();
  }

  template <typename Done>
  static bool WaitFor(Done done, const char *what) {
    const auto limit = Clock::now() + kEndLimit;
    while (!done()) {
      if (Clock::now() > limit) return Check(false, what);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  static bool WaitUntilStarted() {
    return WaitFor(
        [] {
          double started = 0;
          return ge_MatGet("started", &started) == 0 && started == 1;
        },
        "the run started");
  }

  static bool WaitUntilFinished() {
    return WaitFor(
        [] {
          int exists, detached, finished = 0;
          ge_ThreadInfo(1, &exists, &detached, &finished);
          return finished == 1;
        },
        "the run finished");
  }

  static bool WaitUntilGone() {
    return WaitFor(
        [] {
          int exists = 1, detached, finished;
          ge_ThreadInfo(1, &exists, &detached, &finished);
          return exists == 0;
        },
        "the closed thread ended");
  }

  int type_;
};

void HideStopExtension() {
  ge::engine::g_api.MTENGRT_WatchStop = ge::engine::MissingEngine().MTENGRT_WatchStop;
}

bool StartBridge() {
  ge_ErrorMode(0);
  return ge_CreateWorkspace(1, "Workspace#1") == 0 && ge_CreateArgList(1) == 0 &&
         ge_WorkThread(2, 0, 0) == 0;  // keyw waits without limit
}

// Repeats a situation; the heap after the first few repetitions must not grow
// by more than a thread's smallest buffer per repetition.
bool RunCell(int type, const Situation &situation, int repetitions) {
  constexpr int kWarmUp = 5;
  constexpr long long kAllowedGrowthPerRun = 16384;
  Cell cell(type);
  long long before = 0;
  for (int i = 0; i < kWarmUp + repetitions; ++i) {
    if (i == kWarmUp) before = vt::HeapInUse();
    g_progress.SetRepetition(i + 1);
    if (!cell.Once(situation)) return false;
  }
  long long growth = vt::HeapInUse() - before;
  if (growth > kAllowedGrowthPerRun * repetitions) {
    fprintf(stderr, "  failed: the heap grew by %lld bytes over %d closed runs\n", growth,
            repetitions);
    return false;
  }
  return cell.StillWorks();
}

// The growth per stopped run over `runs` runs of each working kind, measured
// after a warm-up longer than the engine's hold-back of freed argument lists
// (each run frees one, and the engine keeps the last 1024 of them).
int MeasureLeak(int runs) {
  constexpr long long kFlatGrowthPerRun = 1024;
  constexpr int kWarmUp = 1100;
  Cell cell(1);
  for (int i = 0; i < kWarmUp; ++i) {
    if (!cell.Once(kSituations[4])) return 1;
  }
  // Computing without polling, polling for a key, and as the baseline runs
  // that end by themselves before their close.
  for (int situation : {3, 1, 4}) {
    long long before = vt::HeapInUse();
    for (int i = 0; i < runs; ++i) {
      if (!cell.Once(kSituations[situation])) return 1;
    }
    long long growth = vt::HeapInUse() - before;
    printf("closed runs (%s): %d, heap growth %lld bytes, %.1f bytes per run\n",
           kSituations[situation].name, runs, growth, static_cast<double>(growth) / runs);
    // Flat: far below the 320 KB local that each run holds when stopped.
    if (growth > kFlatGrowthPerRun * runs) return 1;
  }
  return cell.StillWorks() ? 0 : 1;
}

// How a child ended: its exit status (-1 when it could not be started or
// did not exit normally), or killed after overrunning its time limit.
struct ChildEnd {
  int status = -1;
  bool timedOut = false;
};

// Runs `arguments` as a child of this program, killing it once it has run
// `limit` without ending.
ChildEnd RunChild(const std::vector<std::string> &arguments, std::chrono::seconds limit) {
  ChildEnd end;
#if defined(_WIN32)
  char self[MAX_PATH];
  if (GetModuleFileNameA(nullptr, self, MAX_PATH) == 0) return end;
  std::string line = std::string("\"") + self + "\"";
  for (const std::string &argument : arguments) line += " \"" + argument + "\"";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return end;
  }
  DWORD milliseconds = static_cast<DWORD>(limit.count()) * 1000;
  if (WaitForSingleObject(process.hProcess, milliseconds) == WAIT_TIMEOUT) {
    end.timedOut = true;
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, INFINITE);
  }
  DWORD status = 1;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  if (!end.timedOut) end.status = static_cast<int>(status);
  return end;
#else
  static std::string self = [] {
    char path[4096] = {};
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
  }();
  std::vector<char *> argv;
  argv.push_back(self.data());
  std::vector<std::string> copies = arguments;
  for (std::string &argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawn(&child, self.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return end;
  const auto deadline = Clock::now() + limit;
  int status = 0;
  pid_t waited;
  while ((waited = waitpid(child, &status, WNOHANG)) == 0) {
    if (Clock::now() > deadline) {
      end.timedOut = true;
      kill(child, SIGKILL);
      waited = waitpid(child, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (waited == child && !end.timedOut && WIFEXITED(status)) end.status = WEXITSTATUS(status);
  return end;
#endif
}

// A file name for a child's progress notes, unique to this process and cell.
std::string ProgressPath(int cell) {
#if defined(_WIN32)
  char folder[MAX_PATH] = {};
  if (GetTempPathA(MAX_PATH, folder) == 0) folder[0] = '\0';
  return std::string(folder) + "cancel_cells_" + std::to_string(GetCurrentProcessId()) + "_" +
         std::to_string(cell) + ".txt";
#else
  const char *folder = getenv("TMPDIR");
  return std::string(folder != nullptr && folder[0] != '\0' ? folder : "/tmp") + "/cancel_cells_" +
         std::to_string(getpid()) + "_" + std::to_string(cell) + ".txt";
#endif
}

// The last step a child noted, or a dash.
std::string LastStep(const std::string &path) {
  char line[160] = {};
  FILE *file = fopen(path.c_str(), "r");
  if (file == nullptr) return "-";
  bool read = fgets(line, sizeof line, file) != nullptr;
  fclose(file);
  if (!read) return "-";
  std::string step = line;
  while (!step.empty() && (step.back() == '\n' || step.back() == ' ')) step.pop_back();
  return step;
}

// Which cells to run and how: the options of the parent.
struct CellRun {
  bool withoutStop = false;
  std::chrono::seconds limit{60};
  std::string onlyType, onlySituation;  // empty: every cell
  std::string stallAt;                  // empty: no stall
};

int RunAllCells(const CellRun &options) {
  int passed = 0, total = 0;
  for (const CancelType &type : kTypes) {
    for (const Situation &situation : kSituations) {
      if (!options.onlyType.empty() &&
          (options.onlyType != type.name || options.onlySituation != situation.name)) {
        continue;
      }
      std::string progress = ProgressPath(total);
      std::vector<std::string> arguments = {"--cell", type.name, situation.name, "--progress",
                                            progress};
      if (options.withoutStop) arguments.push_back("--without-stop");
      if (!options.stallAt.empty()) {
        arguments.push_back("--stall-at");
        arguments.push_back(options.stallAt);
      }
      const std::chrono::seconds limit = options.limit;
      ++total;
      ChildEnd end = RunChild(arguments, limit);
      if (end.timedOut) {
        printf("cell %-12s x %-9s : FAIL (killed after %lld s, at %s)\n", type.name, situation.name,
               static_cast<long long>(limit.count()), LastStep(progress).c_str());
      } else {
        printf("cell %-12s x %-9s : %s\n", type.name, situation.name,
               end.status == 0 ? "pass" : "FAIL");
      }
      remove(progress.c_str());
      if (end.status == 0) ++passed;
    }
  }
  printf("cancellation cells: %d of %d\n", passed, total);
  fflush(stdout);
  return passed == total ? 0 : 1;
}

int FindType(const char *name) {
  for (const CancelType &type : kTypes) {
    if (strcmp(type.name, name) == 0) return type.flag;
  }
  return -1;
}

const Situation *FindSituation(const char *name) {
  for (const Situation &situation : kSituations) {
    if (strcmp(situation.name, name) == 0) return &situation;
  }
  return nullptr;
}

int Usage() {
  fprintf(stderr,
          "usage: cancel_cells [--without-stop] [--cell-limit SECONDS] [--only TYPE SITUATION]\n"
          "                    [--stall-at STEP]\n"
          "       cancel_cells --cell TYPE SITUATION [--repetitions R] [--without-stop]\n"
          "                    [--progress FILE]\n"
          "       cancel_cells --leak RUNS [--without-stop]\n");
  return 2;
}

// Takes `name` and, for an option with a value, the value after it out of
// `args`; whether it was there.
bool TakeOption(std::vector<std::string> &args, const char *name, std::string *value) {
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] != name) continue;
    size_t taken = value != nullptr ? 2 : 1;
    if (i + taken > args.size()) return false;
    if (value != nullptr) *value = args[i + 1];
    args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i + taken));
    return true;
  }
  return false;
}

}  // namespace

int main(int argc, char **argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  bool withoutStop = TakeOption(args, "--without-stop", nullptr);
  std::string limitText, progressPath, stallAt;
  bool limited = TakeOption(args, "--cell-limit", &limitText);
  if (TakeOption(args, "--progress", &progressPath)) g_progress.Open(progressPath);
  if (TakeOption(args, "--stall-at", &stallAt)) g_progress.StallAt(stallAt);
  if (args.empty() || args[0] == "--only") {
    CellRun options;
    options.withoutStop = withoutStop;
    options.stallAt = stallAt;
    if (limited) options.limit = std::chrono::seconds(atoi(limitText.c_str()));
    if (options.limit.count() < 1) return Usage();
    if (!args.empty()) {
      if (args.size() != 3 || FindType(args[1].c_str()) < 0 || !FindSituation(args[2].c_str())) {
        return Usage();
      }
      options.onlyType = args[1];
      options.onlySituation = args[2];
    }
    return RunAllCells(options);
  }

  ge::core::LoadStep();
  if (withoutStop) HideStopExtension();
  int result;
  if (!StartBridge()) {
    fprintf(stderr, "the bridge did not start\n");
    result = 1;
  } else if (args.size() == 2 && args[0] == "--leak") {
    result = MeasureLeak(atoi(args[1].c_str()));
  } else if ((args.size() == 3 || (args.size() == 5 && args[3] == "--repetitions")) &&
             args[0] == "--cell") {
    int type = FindType(args[1].c_str());
    const Situation *situation = FindSituation(args[2].c_str());
    int repetitions = args.size() == 5 ? atoi(args[4].c_str()) : 30;
    if (type < 0 || situation == nullptr || repetitions < 1) return Usage();
    result = RunCell(type, *situation, repetitions) ? 0 : 1;
  } else {
    return Usage();
  }
  fflush(stdout);
  // A thread left running (a failed cell) must not hold the unload step.
  if (result != 0) _Exit(result);
  g_progress.Note("the unload step");
  ge::core::UnloadStep();
  g_progress.Note("the process exit");
  return result;
}
