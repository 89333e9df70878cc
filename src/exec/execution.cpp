#include "execution.h"

#include <errno.h>
#include <sched.h>
#include <stdlib.h>
#include <string.h>

#include "core_state.h"
#include "engine_seam.h"
#include "errors.h"
#include "evaluation.h"
#include "input_hooks.h"
#include "out_of_memory.h"
#include "output_buffers.h"
#include "registries.h"
#include "run_stop.h"
#include "vantrel_ge.h"
#include "work_gate.h"

namespace engine = ge::engine;
using ge::core::g_core;
using ge::exec::g_exec;
using ge::exec::RunPtr;
using ge::exec::ThreadRun;

namespace {

int ResolveList(int id) { return id == 0 ? g_core.currentArgList.load() : id; }

// Hands the thread's captured output back through its run's list, unless
// the thread was detached: nobody would collect it then.
void HandBackOutput(ThreadRun &run) {
  ge_OutputFlushStaging();
  ge::output::TextBuffer *output = ge::output::ThreadOutputBuffer();
  if (output == nullptr || output->length == 0 || !ge::exec::FlagsOf(run).joinable) return;
  GAUSS_String_t *string = engine::GAUSS_String(output->text);
  if (string == nullptr || engine::GAUSS_MoveStringToArg(run.outputList, string, 0) != 0) {
    ge_ReportEngineError("ge_Exec");
    return;
  }
  run.outputLength = output->length;
}

// Runs the request of `run` on the calling thread; its status.
int RunRequestNow(ThreadRun &run) {
  if (run.programText == nullptr) return ge_ReportError(ENOMEM, "ge_Exec", "");
  if (run.execType == ge::exec::kExecCode) {
    return ge_EvalProgram(run.programText, run.threadSafe, run.workspace);
  }
  return ge_ExecProc(run.programText, run.inputList, run.resultList, run.threadSafe, run.workspace);
}

// A batch run works once the work gate lets it in (work_gate.h); the
// synchronous run, alone, goes straight to work.
bool IsGated(const ThreadRun &run) { return run.slotIndex != 0; }

void EnterWorkGateIfGated(const ThreadRun &run) {
  if (IsGated(run)) ge::exec::EnterWorkGate();
}

void LeaveWorkGateIfGated(void *run) {
  if (IsGated(*static_cast<const ThreadRun *>(run))) ge::exec::LeaveWorkGate();
}

int RunSynchronously(const char *text, int inputList, int resultList, int threadSafe,
                     int execType) {
  g_exec.threadCount = 0;
  RunPtr run = ge_ExecStart(text, inputList, resultList, threadSafe, execType, 0);
  if (run == nullptr) {
    g_exec.threadCount = -1;
    g_exec.execMode = ge::exec::kIdle;
    return 1;
  }
  bool cancelled = false;
  int joined = ge::exec::JoinRun(*run, &cancelled);
  // A join that failed leaves the run in slot 0, still joinable and the
  // mode synchronous: ge_ThreadCloseall is the host's way out, and it finds
  // the thread there to join or stop.
  if (joined != 0 && joined != ESRCH) {
    return ge_ReportError(joined, "ge_Exec: pthread_join error", "");
  }
  g_exec.slotRunning[0] = 0;
  g_exec.threadCount = -1;
  g_exec.execMode = ge::exec::kIdle;
  if (joined == ESRCH) {
    // Another host thread took the run: it joined it after its end (its
    // output is still here), or cancelled and detached it while it worked.
    while (ge::exec::LifeOf(*run) == ge::exec::ThreadLife::kJoining) sched_yield();
    cancelled = ge::exec::LifeOf(*run) != ge::exec::ThreadLife::kJoined;
  }
  if (cancelled) return ge_ReportError(0, "ge_Exec", "The run was cancelled by ge_ThreadClose");
  if (run->outputLength > 0 && ge::exec::CollectOutput(*run, "ge_Exec") != 0) return 1;
  return g_core.lastStatus;
}

}  // namespace

namespace ge::exec {

int CollectOutput(ThreadRun &run, const char *caller) {
  GAUSS_String_t *output = engine::GAUSS_MoveArgToString(run.outputList, 1);
  if (output == nullptr) return ge_ReportEngineError(caller);
  ge_OutputAppend(output->text);
  engine::GAUSS_FreeString(output);
  run.outputLength = 0;
  return 0;
}

}  // namespace ge::exec

GE_API(int) ge_Exec(char *text, int inputList, int resultList, int execType) {
  inputList = ResolveList(inputList);
  resultList = ResolveList(resultList);
  int threadSafe = g_exec.threadSafeFlag;

  // Idle to synchronous in one step, so that two host threads cannot both
  // start a synchronous run in slot 0.
  int32_t mode = ge::exec::kIdle;
  if (g_exec.execMode.compare_exchange_strong(mode, ge::exec::kSynchronous)) {
    return RunSynchronously(text, inputList, resultList, threadSafe, execType);
  }
  if (mode == ge::exec::kBatchArmed) {
    int slot = ++g_exec.threadCount;
    if (slot >= ge::exec::kSlotCount) {
      return ge_ReportError(0, "Ge_Exec", "Maximum number of threads exceeded");
    }
    ge::exec::NoteBatchLaunch();
    return ge_ExecStart(text, inputList, resultList, threadSafe, execType, slot) != nullptr ? 0 : 1;
  }
  return ge_ReportError(0, "Ge_Exec", "Invalid exectype");
}

RunPtr ge_ExecStart(const char *text, int inputList, int resultList, int threadSafe, int execType,
                    int slot) {
  RunPtr run = ge::core::MakeSharedOrNull<ThreadRun>();
  if (run == nullptr) {
    ge_ReportError(ENOMEM, "ge_Exec", "");
    return nullptr;
  }
  const char *source = text != nullptr ? text : "";
  size_t size = strlen(source) + 1;
  run->programText = static_cast<char *>(malloc(size));
  if (run->programText != nullptr) memcpy(run->programText, source, size);
  run->inputList = inputList;
  run->resultList = resultList;
  run->threadSafe = threadSafe;
  run->execType = execType;
  run->workspace = g_core.currentWorkspace;
  run->slotIndex = slot;
  // The record reads busy from here on (its body has not ended), so that
  // the slot never reads finished before its thread ran.
  run->outputList = engine::GAUSS_CreateArgList();
  if (run->outputList == nullptr) {
    ge_ReportEngineError("ge_CreateArgList");
    return nullptr;
  }
  ge::exec::SetSlotRun(slot, run);
  g_exec.slotRunning[slot] = 1;
  int created = ge::exec::StartRunThread(run, ge_ExecThread);
  if (created != 0) {
    g_exec.slotRunning[slot] = 0;
    ge_ReportError(created, "ge_Exec: pthread_create", "");
    return nullptr;
  }
  return run;
}

void *ge_ExecThread(void *heldRun) {
  ThreadRun &run = **static_cast<RunPtr *>(heldRun);
  bool stopped = false;
  pthread_cleanup_push(ge::exec::EndOfRun, heldRun);
  int ignored;
  pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, &ignored);
  // Always the deferred way, whatever ge_ThreadType chose: a thread stopped
  // at an arbitrary instruction is not safe in C++. The unwinding that glibc
  // starts there ends the whole process (std::terminate) when it meets a
  // noexcept frame; winpthreads does not unwind at all, leaving locks held,
  // and can crash on 64-bit Windows. The engine has cancellation points in
  // its loops, so a program that never polls for a key still ends at its
  // next loop step.
  pthread_setcanceltype(PTHREAD_CANCEL_DEFERRED, &ignored);
  // Before the run's first allocation (the hooks and buffers below are
  // thread-local, and the C library gives a thread its heap arena at its
  // first allocation): a thread waiting here holds no arena, so only the
  // runs let in at once take arenas and the next run reuses a warm one. A
  // thousand waiting threads would otherwise each hold an arena, and every
  // arena's memory would be faulted in afresh by the runs that share it.
  EnterWorkGateIfGated(run);
  pthread_cleanup_push(LeaveWorkGateIfGated, &run);
  ge::exec::InstallEngineHooks();
  ge::exec::WatchForStop(run);
  ge_CreateOutputBuffer();
  ge_CreateStagingBuffer();

  int status = RunRequestNow(run);
  // A run that the engine stopped ends as a cancelled thread would have:
  // nothing stored, reported or handed back.
  stopped = status != 0 && ge::exec::RunWasStopped();
  if (!stopped) {
    run.status = status;
    if (status != 0) {
      ge_ReportError(0, "ge_Exec", "Error in ge_Exec");
    } else {
      HandBackOutput(run);
    }
  }
  ge_OutputBufferClear();
  pthread_cleanup_pop(1);
  pthread_cleanup_pop(1);
  return stopped ? PTHREAD_CANCELED : nullptr;
}

GE_API(int) ge_ExecProc(char *procName, int inputList, int resultList, int threadSafe,
                        int workspace) {
  inputList = ResolveList(inputList);
  resultList = ResolveList(resultList);
  if (ge_CheckWorkspaceID(workspace) != 0) return 1;
  if (ge_CheckArglistID(inputList) != 0) return 1;
  GAUSS_Program *program =
      engine::GAUSS_CreateProgram(ge::core::Workspace(workspace).handle, threadSafe);
  if (program == nullptr) return ge_ReportEngineError("ge_ExecProc: CreateProgram Error");

  // From here on the program is released on every path, also when the
  // thread is cancelled inside the procedure.
  int status = 0;
  pthread_cleanup_push(ge::exec::ReleaseProgram, program);
  if (resultList < 1 || resultList > ge::core::kMaxArgListId) {
    status = ge_ReportError(0, "ge_ExecProc", "Argument index out of range");
  } else if (ge::core::ArgList(resultList).created == 0 && ge_CreateArgList(resultList) != 0) {
    status = 1;
  } else {
    GAUSS_ArgList_t *results =
        engine::GAUSS_CallProc(program, procName, ge::core::ArgList(inputList).inputList);
    if (results == nullptr) {
      // A run stopped by a close is not reported: its thread ends as cancelled.
      status = ge::exec::RunWasStopped() ? 1 : ge_ReportEngineError("ge_ExecProc: CallProc Error");
    } else {
      // Exchanged in one step: batch threads may replace the same list.
      GAUSS_ArgList_t *replaced = ge::core::ArgList(resultList).resultList.exchange(results);
      engine::GAUSS_FreeArgList(replaced);
      g_core.currentArgList = resultList;
      g_core.argGetIndex = 0;
    }
  }
  pthread_cleanup_pop(1);
  return status;
}
