// Allocation failures: a scripted host workflow that calls every export of
// the header runs again and again while the failing allocator fails the
// k-th allocation, for k = 1, 2, ... until a run completes without reaching
// a failure; once failing a single allocation, once failing every one from
// the k-th on. Every export must return its status (0, or 1 after a report;
// a viewer's exit code for the display operations), nothing may end the
// process (no exception leaving an export, no std::terminate), and
// afterwards the library must still do valid work.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "alloc/failing_allocator.h"
#include "alloc/memory_desktop.h"
#include "header_exports.h"
#include "support/bridge_test.h"
#include "support/environment.h"
#include "support/private_temp.h"
#include "vantrel_ge.h"

namespace {

// One step of the workflow: the exports it calls (names separated by
// blanks, overloads as "Vantrel::Name") and the call; its status is the
// first status other than 0 of its calls.
struct Step {
  // Serves twice: ExportsOf splits it at blanks for the coverage test, and the failure loop points
  // g_step at it, so the text must outlive the step. String literals do.
  const char *exports;
  // Runs once without failures and then once for each plan, so a step may not rely on being called
  // a single time.
  std::function<int()> call;
};

// What the plan was and where the workflow stood, for a process that ends.
std::string g_plan = "no plan";
// A plain pointer, so that moving it from step to step allocates nothing and cannot shift the
// count of allocations.
const char *g_step = "set-up";

// The callers pass a braced list, whose calls are made from left to right before First is entered.
// A failing call therefore does not keep the later ones from running, and later calls may use what
// earlier ones filled in. Statuses {0, 1, -1} give 1.
int First(std::initializer_list<int> statuses) {
  for (int status : statuses) {
    if (status != 0) return status;
  }
  return 0;
}

// A status each export may return: 0 or 1; the display operations return
// the viewer's exit code (0 here) or -1 when none could be started.
bool Allowed(int status) { return status == 0 || status == 1 || status == -1; }

// For parameters declared char * that are handed literals here; a callee that wrote through the
// pointer would have undefined behaviour.
char *Text(const char *literal) { return const_cast<char *>(literal); }

const double kValues[4] = {1, 2, 3, 4};
const char kBlock[] = "ab\0cd";
// Lengths without the closing zeros: each text takes three bytes of kBlock, two letters and a
// zero.
const int kLengths[2] = {2, 2};
// Arrays rather than literals, because the table below needs pointers to writable char.
char g_ab[] = "ab", g_cd[] = "cd";
char *g_texts[2] = {g_ab, g_cd};

// The record borrows kValues, so it must not be given to RecordFree.
Mat2DStruct MatrixRecord() {
  Mat2DStruct m{};
  m.rows = 2;
  m.cols = 2;
  m.data = const_cast<double *>(kValues);
  return m;
}
// Borrows static storage that outlives the returned record: block and the table texts hold the
// same two strings, "ab" and "cd", in separate places. Neither may be given to RecordFree.
StrStruct StringArrayRecord() {
  static char block[] = "ab\0cd";
  StrStruct s{};
  s.rows = 1;
  s.cols = 2;
  s.texts = g_texts;
  s.block = block;
  return s;
}

// Gets that hang a block into a record: the block is the host's, also after
// a failed get.
int MatGetRecord(std::function<int(Mat2DStruct *)> get) {
  // Zeroed, so that a get which fails before setting data leaves a null pointer for RecordFree.
  // The workflow also checks that freeing null returns 0.
  Mat2DStruct r{};
  int status = get(&r);
  RecordFree(r.data);
  return status;
}
// Works as MatGetRecord does, for the text of a string record.
int StrGetRecord(std::function<int(StringStruct *)> get) {
  StringStruct r{};
  int status = get(&r);
  RecordFree(r.text);
  return status;
}
// A string-array get whose query fails leaves the template in the record,
// whose contents are the library's.
int StrArrayGetRecord(std::function<int(StrStruct *)> get) {
  // Filled once, by a query for a name that does not exist, to learn the template's two pointers.
  // The first call comes in the run without failures, so no plan can make this query fail or have
  // its allocations counted. The report it causes is cleared.
  static StrStruct nullTemplate = [] {
    StrStruct r{};
    Vantrel::StrArrayGet(&r, Text("no such name"));
    ge_ErrorClear();
    return r;
  }();
  StrStruct r{};
  int status = get(&r);
  // Each pointer is compared by itself, so whichever one is not the template's is freed and the
  // library's own storage is left alone.
  if (r.texts != nullTemplate.texts) RecordFree(r.texts);
  if (r.block != nullTemplate.block) RecordFree(r.block);
  return status;
}

// Ends every batch thread and waits for their slots to empty.
void EndThreads() {
  // Failing ends first, so that closing and waiting cannot run out of memory by plan. Steps that
  // call EndThreads thus leave the allocator stopped when they return; the failure loop calls
  // Resume before the next step.
  vt::alloc::Stop();
  ge_ThreadCloseall();
  // Three slots are enough: the largest batch in the workflow starts three threads.
  for (int slot = 1; slot <= 3; ++slot) vt::WaitUntilGone(slot);
}

// Brings the library back to a state without the workflow's data. Threads go first, as one still
// running could be using the lists and workspaces cleared next. The ids are those the workflow
// creates, lists 1 to 6 and workspaces 1 and 2. Statuses are ignored, since after a failed run
// some may not exist, and the reports cleared afterwards include any from these calls.
void Reset() {
  EndThreads();
  for (int id = 1; id <= 6; ++id) ge_ClearArgList(id);
  for (int id = 1; id <= 2; ++id) ge_ClearWorkspace(id);
  ge_ErrorClear();
  ge_OutputBufferClear();
}

// The first statements need m and s from the put steps and leave y and t for the get steps: with s
// = "text", t becomes "text!". The procedures stay defined for later steps. three returns a
// matrix, a string and a string array, one result of each type; row(2) gives {2, 2} and one(1)
// gives 2.
const char kProcedures[] =
    "y = m * 2; t = s $+ \"!\"; print \"ran\";"
    "proc (3) = three(a, b, c, d); retp(a', b $+ \"?\", c); endp;"
    "proc (1) = row(k); retp(k * ones(1, 2)); endp;"
    "proc (1) = one(k); retp(k + 1); endp;";

// The order of the steps matters, because they build on one another's workspaces, lists, symbols
// and procedures. Workspace 1 and list 1 are the usual current ones, and a step that switches away
// switches back at its end. A new step must return 0 in the run without failures and leave in
// place what later steps read.
std::vector<Step> Workflow() {
  return {
      // Library and engine.
      {"ge_Initialize ge_Version ge_ProcessorInfo ge_MissVal ge_MissType VantrelVsn "
       "ProcessorInfo MissVal MissType",
       [] {
         char version[16];
         int count, missing;
         double value;
         return First({ge_Initialize(), ge_Version(version, sizeof version - 1),
                       ge_ProcessorInfo(&count), ge_MissVal(&value), ge_MissType(value, &missing),
                       VantrelVsn(version, sizeof version - 1), ProcessorInfo(&count),
                       MissVal(&value), MissType(value, &missing)});
       }},
      {"ge_CreateWorkspace ge_SetWorkspace gegetworkspacehandle WorkspaceSet",
       [] {
         // Ends on workspace 1, where the steps below put their symbols.
         int status = First({ge_CreateWorkspace(1, "Alloc#1"), ge_CreateWorkspace(2, "Alloc#2"),
                             ge_SetWorkspace(2), WorkspaceSet(1)});
         // Returns a handle and no status, so it stays out of First.
         gegetworkspacehandle(1);
         return status;
       }},
      {"ge_PathGet ge_PathSet PathGet PathSet",
       [] {
         // Zero-filled, so that ge_PathSet gets an empty, terminated string if the get before it
         // failed. Otherwise the path is set back to what was read.
         char home[1024] = {};
         int status = First({ge_PathGet(home), ge_PathSet(home), PathSet(home)});
         return First({status, StrGetRecord([](StringStruct *r) { return PathGet(r); })});
       }},
      {"ge_ErrorMode ErrorMode ge_ErrorSize ErrorSize ge_ErrorGetSized ge_ErrorGet ErrorGet "
       "ge_ErrorClear ErrorClear",
       [] {
         char text[2048];
         int size, needed;
         // Expected to fail, so its status is left out of First. The same call comes again before
         // each later read, so that no read depends on whether the one before it left the report
         // in place.
         ge_SetWorkspace(9);  // a report to read
         int status = First({ge_ErrorMode(0), ErrorMode(0), ge_ErrorSize(&size), ErrorSize(&size),
                             ge_ErrorGetSized(text, sizeof text, &needed)});
         ge_SetWorkspace(9);
         status = First({status, ge_ErrorGet(text)});
         ge_SetWorkspace(9);
         return First({status, StrGetRecord([](StringStruct *r) { return ErrorGet(r); }),
                       ge_ErrorClear(), ErrorClear()});
       }},
      {"ge_OutputBufferSet ge_OutputBufferSize ge_OutputBufferGet ge_OutputBufferClear "
       "OutputSet OutputSize OutputGet OutputClear",
       [] {
         char text[64];
         int size, needed;
         return First({ge_OutputBufferSet("printed"), ge_OutputBufferSize(&size),
                       ge_OutputBufferGet(text, sizeof text, &needed), ge_OutputBufferClear(),
                       OutputSet(Text("again")), OutputSize(&size),
                       StrGetRecord([](StringStruct *r) { return OutputGet(r); }), OutputClear()});
       }},
      {"ge_CreateArgList ge_SetArgList ArgListCreate ArgListSet",
       [] {
         // List 1 is made current last; the steps below count on it.
         return First({ge_CreateArgList(2), ArgListCreate(3), ge_CreateArgList(1),
                       ge_CreateArgList(4), ge_CreateArgList(5), ge_CreateArgList(6), ArgListSet(3),
                       ge_SetArgList(1)});
       }},
      // Data into the workspace and the input list.
      {"ge_MatPut ge_MatPutArg ge_StrPut ge_StrPutArg",
       [] {
         // Position 0 adds the argument behind those already in the list. This step and the next
         // so give list 1 a matrix, a string and two string arrays, which are the inputs a, b, c
         // and d of three.
         return First({ge_MatPut("m", 2, 2, kValues), ge_MatPutArg(1, 0, 2, 2, kValues),
                       ge_StrPut("s", "text"), ge_StrPutArg(1, 0, "arg")});
       }},
      {"ge_StrArrayPut ge_StrArrayPutArg gestrarrayput gestrarrayputarg",
       [] {
         return First({ge_StrArrayPut("sa", 1, 2, kBlock, kLengths),
                       ge_StrArrayPutArg(1, 0, 1, 2, kBlock, kLengths),
                       gestrarrayput("sb", 1, 2, g_texts), gestrarrayputarg(1, 0, 1, 2, g_texts)});
       }},
      // Running code.
      {"ge_Exec ExecCode",
       [] {
         // The last argument of ge_Exec tells what the text is: 1 goes with program text, as here,
         // and 2 with the name of a procedure, as in the call of three further down.
         return First({ge_Exec(Text(kProcedures), 0, 0, 1), ExecCode(Text("z = 3;"))});
       }},
      {"ge_ThreadSafe ThreadSafe ge_ThreadType ThreadType",
       [] {
         return First({ge_ThreadSafe(1), ThreadSafe(1), ge_ThreadType(1), ThreadType(1)});
       }},
      {"ge_ExecProc", [] { return First({ge_Exec(Text("three"), 1, 2, 2)}); }},
      // Data out of the workspace and the result list.
      {"ge_MatSize ge_MatGet ge_MatGetSized ge_StrSize ge_StrGet ge_StrGetSized",
       [] {
         // Sized for what earlier steps stored: y is 2 by 2, and "text!" takes six bytes with its
         // zero.
         int rows, cols, size;
         double data[4];
         char text[16];
         return First({ge_MatSize("y", &rows, &cols), ge_MatGet("y", data),
                       ge_MatGetSized("y", data, 4, &rows, &cols), ge_StrSize("t", &size),
                       ge_StrGet("t", text), ge_StrGetSized("t", text, sizeof text, &size)});
       }},
      {"ge_StrArrayGet ge_StrArrayGetSized gestrarrayget gestrarraygetsized",
       [] {
         char text[16], block[16];
         char *table[2];
         int length, needed, texts;
         StrStruct record{};
         // These gets fill storage that the host supplies, unlike the Vantrel::StrArrayGet calls
         // below, so nothing is freed afterwards. Two pointers and six bytes are needed for "ab"
         // and "cd".
         record.texts = table;
         record.block = block;
         return First({ge_StrArrayGet("sa", 1, 2, text, &length),
                       ge_StrArrayGetSized("sa", 1, 1, text, sizeof text, &length, &needed),
                       gestrarrayget("sa", &record),
                       gestrarraygetsized("sa", &record, 2, sizeof block, &texts, &needed)});
       }},
      {"ge_ArgInfo ArgInfo ArgType ge_MatGetArg ge_StrGetArg ge_StrArrayGetArg",
       [] {
         // Reads list 2 as the call of three left it: the matrix at 1, the string "arg?" at 2 and
         // the string array at 3.
         int type, rows, cols, size, attr, length;
         double data[4];
         char text[16];
         return First({ge_ArgInfo(2, 1, &type, &rows, &cols, &size, &attr),
                       ArgInfo(2, 2, &type, &rows, &cols, &size, &attr), ArgType(2, 3, &type),
                       ge_StrArrayGetArg(2, 3, 1, 2, text, &length), ge_MatGetArg(2, 1, data),
                       ge_StrGetArg(2, 2, text)});
       }},
      {"ge_ExecProc ge_MatGetArgSized ge_StrGetArgSized ge_StrArrayGetArgSized",
       [] {
         int rows, cols, length, needed;
         double data[4];
         char text[16];
         return First({ge_ExecProc(Text("three"), 1, 2, 0, 1),
                       ge_StrArrayGetArgSized(2, 3, 1, 1, text, sizeof text, &length, &needed),
                       ge_MatGetArgSized(2, 1, data, 4, &rows, &cols),
                       ge_StrGetArgSized(2, 2, text, sizeof text, &needed)});
       }},
      {"gestrarraygetarg gestrarraygetargsized",
       [] {
         char block[16];
         char *table[2];
         int texts, needed;
         StrStruct record{};
         record.texts = table;
         record.block = block;
         // three runs again before the second get, so that each get finds a freshly filled list 2
         // whatever the one before left there.
         return First({ge_ExecProc(Text("three"), 1, 2, 0, 1), gestrarraygetarg(2, 3, &record),
                       ge_ExecProc(Text("three"), 1, 2, 0, 1),
                       gestrarraygetargsized(2, 3, &record, 2, sizeof block, &texts, &needed)});
       }},
      // Symbols.
      {"ge_GlobalExist ge_SymGet SymInfo SymType",
       [] {
         int type, rows, cols, size, attr;
         return First(
             {ge_GlobalExist("m", &type), ge_SymGet("m", &type, &rows, &cols, &size, &attr),
              ge_SymGet("sa", &type, &rows, &cols, &size, &attr),
              SymInfo(Text("s"), &type, &rows, &cols, &size, &attr), SymType(Text("m"), &type)});
       }},
      {"ge_GlobalToGlobal ge_GlobalToArg ge_ArgToArg ge_ArgToGlobal",
       [] {
         // The target is named before the source. m and sa must still be in workspace 1
         // afterwards, as the symbol and clipboard steps read them. What goes into list 1 keeps
         // the types three works with: a matrix at 1, a string at 2 and a string array at 4.
         return First({ge_GlobalToGlobal(2, "m2", 1, "m", 1), ge_GlobalToGlobal(2, "s2", 1, "t", 0),
                       ge_GlobalToArg(1, 1, 1, "m", 1), ge_GlobalToArg(1, 4, 1, "sa", 1),
                       ge_ExecProc(Text("three"), 1, 2, 0, 1), ge_ArgToGlobal(1, "g1", 2, 1, 0),
                       ge_ArgToArg(1, 2, 2, 2, 1), ge_ArgToArg(1, 4, 2, 3, 0)});
       }},
      // The record face.
      {"MatVal StrArrayString",
       [] {
         double value;
         int status = MatVal(&value, MatrixRecord(), 2, 1);
         // Zeroed for the same reason as in the record gets: RecordFree below also runs after a
         // failure.
         StringStruct out{};
         status = First({status, StrArrayString(&out, StringArrayRecord(), 1, 2)});
         RecordFree(out.text);
         return status;
       }},
      {"Vantrel::WorkspaceCreate Vantrel::WorkspaceClear",
       [] {
         // Workspace 2 is created again after being cleared, because the copy and move step writes
         // symbols into it.
         return First({Vantrel::WorkspaceCreate(2), Vantrel::WorkspaceClear(2),
                       Vantrel::WorkspaceCreate(2), ge_SetWorkspace(1)});
       }},
      {"Vantrel::MatPut Vantrel::ValPut Vantrel::StrPut Vantrel::StrArrayPut",
       [] {
         // List 5 takes the puts with position 0, so that list 1 keeps just the four arguments
         // three expects.
         return First({ge_SetArgList(5), Vantrel::MatPut(MatrixRecord(), Text("rm")),
                       Vantrel::MatPut(MatrixRecord(), 0), Vantrel::ValPut(2.5, Text("rv")),
                       Vantrel::ValPut(2.5, 0), Vantrel::StrPut(Text("text"), Text("rs")),
                       Vantrel::StrPut(Text("text"), 0),
                       Vantrel::StrArrayPut(StringArrayRecord(), Text("rsa")),
                       Vantrel::StrArrayPut(StringArrayRecord(), 0), ge_SetArgList(1)});
       }},
      {"Vantrel::ExecProc Vantrel::MatGet Vantrel::StrGet Vantrel::StrArrayGet Vantrel::ValGet",
       [] {
         double value;
         // First the symbols stored by the step above are read by name, then arguments by
         // position. List 6 holds the single input of one: 1.0 goes in and 2 comes out.
         return First(
             {MatGetRecord([](Mat2DStruct *r) { return Vantrel::MatGet(r, Text("rm")); }),
              StrGetRecord([](StringStruct *r) { return Vantrel::StrGet(r, Text("rs")); }),
              StrArrayGetRecord([](StrStruct *r) { return Vantrel::StrArrayGet(r, Text("rsa")); }),
              Vantrel::ValGet(&value, Text("rv")), ge_SetArgList(1),
              Vantrel::ExecProc(Text("three"), 1, 2),
              MatGetRecord([](Mat2DStruct *r) { return Vantrel::MatGet(r, 1); }),
              StrGetRecord([](StringStruct *r) { return Vantrel::StrGet(r, 2); }),
              StrArrayGetRecord([](StrStruct *r) { return Vantrel::StrArrayGet(r, 3); }),
              ge_SetArgList(6), Vantrel::ValPut(1.0, 0), Vantrel::ExecProc(Text("one")),
              Vantrel::ValGet(&value, 1), ge_SetArgList(1)});
       }},
      {"Vantrel::ArgCopy Vantrel::ArgMove Vantrel::SymCopy Vantrel::SymMove",
       [] {
         // Runs three first, to have results in list 2. Copies stand before moves, because result
         // 1 is used by both and need not be there after a move.
         return First({ge_ExecProc(Text("three"), 1, 2, 0, 1), ge_SetArgList(2),
                       Vantrel::ArgCopy(1, Text("c1"), 2, 1), Vantrel::ArgCopy(1, 2, 2, 2),
                       Vantrel::ArgMove(1, Text("c2"), 2, 1), Vantrel::ArgMove(1, 4, 2, 3),
                       Vantrel::SymCopy(2, Text("c3"), 1, Text("m")),
                       Vantrel::SymCopy(1, 1, 1, Text("m")),
                       Vantrel::SymMove(2, Text("c4"), 1, Text("rm")),
                       Vantrel::SymMove(1, 4, 1, Text("rv")), ge_SetArgList(1)});
       }},
      // Batches and threads.
      {"ge_ThreadSet ge_ThreadInfo ThreadInfo",
       [] {
         // Lists 3 and 4 carry one number each, so the two threads of the batch work on separate
         // lists: row(1) gives {1, 1} and row(2) gives {2, 2}.
         const double one = 1, two = 2;
         int exists, detached, finished;
         int status =
             First({ge_MatPutArg(3, 1, 1, 1, &one), ge_MatPutArg(4, 1, 1, 1, &two),
                    ge_ThreadSet(1, Text("rows"), 1), ge_Exec(Text("row"), 3, 3, 2),
                    ge_Exec(Text("row"), 4, 4, 2), ge_ThreadInfo(1, &exists, &detached, &finished),
                    ThreadInfo(2, &exists, &detached, &finished), ge_ThreadSet(2, Text(""), 0)});
         // The next step expects free slots, so the threads are ended here also when starting or
         // closing the batch failed. The status was taken before.
         EndThreads();
         return status;
       }},
      {"Vantrel::ThreadBegin ThreadEnd ge_ThreadDetach ThreadDetach",
       [] {
         const double one = 1;
         int status = First({ge_MatPutArg(3, 1, 1, 1, &one), Vantrel::ThreadBegin(Text("r2"), 1),
                             Vantrel::ExecProc(Text("row"), 3, 3), ge_ThreadDetach(1),
                             Vantrel::ExecProc(Text("row"), 3, 3), ThreadDetach(2), ThreadEnd()});
         EndThreads();
         return status;
       }},
      {"Vantrel::ThreadBegin ge_ThreadClose ThreadClose ge_ThreadCloseall ThreadCloseall",
       [] {
         // Closes slots 1 and 2 by number and leaves the third thread to ThreadCloseall; the
         // second close-all must also succeed when there is nothing left to close.
         int status =
             First({Vantrel::ThreadBegin(), ge_Exec(Text("x = 1;"), 0, 0, 1),
                    ge_Exec(Text("x = 2;"), 0, 0, 1), ge_Exec(Text("x = 3;"), 0, 0, 1),
                    ge_ThreadClose(1), ThreadClose(2), ThreadCloseall(), ge_ThreadCloseall()});
         EndThreads();
         return status;
       }},
      {"ge_WorkThread Vantrel::KeyPut",
       [] {
         return First({ge_WorkThread(2, 10000, 0), ge_WorkThread(1, 'k', 0),
                       Vantrel::KeyPut(Text("k")), Vantrel::KeyPut(Text("k"), 10),
                       ge_WorkThread(2, 10000, 0)});
       }},
      // Signals, display, engine output, sound and windows.
      {"ge_SignalSet ge_SignalGet ge_SignalClear SignalSet SignalGet SignalClear",
       [] {
         double flag;
         int on;
         return First({ge_SignalSet(&flag), ge_SignalGet(&flag), ge_SignalClear(&flag), SignalSet(),
                       SignalGet(&on), SignalClear()});
       }},
      {"ge_Display ge_BufferShow Vantrel::OutputShow ge_Output play_sound show_window",
       [] {
         double result;
         const double command = 6;
         // Gives the displays without a text argument something to show. Its status is not looked
         // at, as the output buffer has a step of its own.
         ge_OutputBufferSet("captured");
         return First({ge_Display(), ge_BufferShow("shown"), Vantrel::OutputShow(),
                       Vantrel::OutputShow(Text("shown")), ge_Output("initialize"), ge_Output("on"),
                       ge_Output("show"), ge_Output("off"), ge_Output("reset"),
                       play_sound(&result, "none.wav"), show_window(&result, "None", &command)});
       }},
      // The clipboard.
      {"ge_Copy gecopy ClipboardCopy ge_Paste gepaste ClipboardPaste",
       [] {
         // Each paste takes what the copy just before it placed there, so the pairs must stay in
         // order: m to pm, s to ps, sa to pa.
         return First({ge_Copy("m"), ge_Paste("pm"), gecopy("s"), gepaste("ps"),
                       ClipboardCopy(Text("sa")), ClipboardPaste(Text("pa"))});
       }},
      {"matrix_to_string copy_matrix_to_clipboard copy_string_to_clipboard paste_from_clipboard "
       "clear_clipboard ge_Clear ClipboardClear geclear",
       [] {
         double result, size = 64;
         const double rows = 2, cols = 2, dims[2] = {2, 2};
         char out[65], pasted[64];
         // Hands matrix_to_string a terminated string of 64 blanks to write into. Four numbers in
         // "%6.2f" fill 24 of them, before any separators.
         std::fill(out, out + 64, ' ');
         out[64] = '\0';
         return First({matrix_to_string(&result, out, "%6.2f", kValues, dims),
                       copy_matrix_to_clipboard(&result, kValues, &rows, &cols),
                       copy_string_to_clipboard(&result, "text"),
                       paste_from_clipboard(&result, pasted, &size), clear_clipboard(&result),
                       ge_Clear(), ClipboardClear(), geclear()});
       }},
      // Clearing.
      {"ge_GlobalClear SymClear ge_ClearArgList ArgListClear ge_ClearWorkspace RecordFree",
       [] {
         // Comes after the clipboard step, which still needs m and s.
         return First({ge_GlobalClear("m"), SymClear(Text("s")), ge_ClearArgList(4),
                       ArgListClear(3), ge_ClearArgList(5), ge_ClearArgList(6),
                       ge_ClearWorkspace(2), RecordFree(nullptr)});
       }},
      // The forms without an id act on workspace 1.
      {"Vantrel::WorkspaceCreate Vantrel::WorkspaceClear",
       [] {
         return First({Vantrel::WorkspaceCreate(), Vantrel::WorkspaceClear()});
       }},
      {"ge_Shutdown", [] { return ge_Shutdown(); }},
  };
}

// Names that several steps list, such as ge_ExecProc, end up in the set once, so the counts
// checked by the test are 0 or 1.
std::set<std::string> ExportsOf(const std::vector<Step> &workflow) {
  std::set<std::string> names;
  for (const Step &step : workflow) {
    std::istringstream words(step.exports);
    for (std::string name; words >> name;) names.insert(name);
  }
  return names;
}

// After the failures: valid work from scratch succeeds. Adds a failure
// and returns false when it does not.
bool Usable(const std::string &context) {
  // Drops what the failed run left behind, and stops the allocator through EndThreads, before
  // anything is tried.
  Reset();
  double b[4] = {};
  std::string output;
  // The chain stops at the first call that fails. With a = {1, 2, 3, 4}, b[3] must be 5; a 0 there
  // in the message means that the matrix was not read.
  bool usable = ge_Initialize() == 0 && ge_CreateWorkspace(1, "Check") == 0 &&
                ge_CreateArgList(1) == 0 && ge_MatPut("a", 2, 2, kValues) == 0 &&
                ge_Exec(Text("b = a + 1; print \"ok\";"), 0, 0, 1) == 0 && ge_MatGet("b", b) == 0 &&
                b[3] == 5 && (output = vt::TakeOutput()).find("ok") != std::string::npos;
  if (!usable) {
    ADD_FAILURE() << context << ": the library is no longer usable: " << vt::TakeErrorText()
                  << ", b[3] = " << b[3] << ", output \"" << output << "\"";
  }
  Reset();
  return usable;
}

// A terminate handler may not return, hence the abort. The number in the plan can be given to
// VANTREL_ALLOC_FROM to go straight to the run that ended the process.
[[noreturn]] void ReportTermination() {
  std::fprintf(stderr, "std::terminate during %s, in the step calling %s\n", g_plan.c_str(),
               g_step);
  std::abort();
}

class AllocationFailures : public testing::Test {
 protected:
  // One temporary folder for the whole program: a second one would be made
  // inside the first, which names the system's temporary folder by then.
  static void SetUpTestSuite() { temp_ = new vt::PrivateTemp; }
  static void TearDownTestSuite() {
    delete temp_;
    temp_ = nullptr;
  }
  void SetUp() override {
    // A fatal failure here makes the test framework skip the test body.
    ASSERT_TRUE(temp_->created());
    std::set_terminate(ReportTermination);
    ge_ErrorMode(0);
    vt::SetEnvironment("TEMP", temp_->folder().c_str());
  }
  // Runs while desktop_ still exists, so batch threads are gone before the desktop they might use.
  void TearDown() override { Reset(); }

  static vt::PrivateTemp *temp_;
  vt::MemoryDesktop desktop_;
};
vt::PrivateTemp *AllocationFailures::temp_ = nullptr;

TEST_F(AllocationFailures, TheWorkflowCallsEveryExport) {
  const std::set<std::string> called = ExportsOf(Workflow());
  for (const char *name : kHeaderExports) {
    EXPECT_EQ(called.count(name), 1u) << name << " is not called by the workflow";
  }
  // The opposite direction: a step that names something the header does not list is reported too.
  std::set<std::string> declared(std::begin(kHeaderExports), std::end(kHeaderExports));
  for (const std::string &name : called) {
    // Overload names are not looked up in the list. Searching backwards from position 0 can match
    // only at the start, so this is a test for the prefix.
    if (name.rfind("Vantrel::", 0) == 0) continue;
    EXPECT_EQ(declared.count(name), 1u) << name << " is not an export of the header";
  }
}

TEST_F(AllocationFailures, EveryExportReturnsItsStatusAndTheLibraryStaysUsable) {
  // Built before any plan is set, so that the allocations for the steps themselves are not
  // counted.
  const std::vector<Step> workflow = Workflow();

  // Without failures every step succeeds.
  Reset();
  for (const Step &step : workflow) {
    // Fatal, because later steps need what earlier ones made, and because the plans below tell
    // nothing if the workflow already fails with memory at hand.
    ASSERT_EQ(step.call(), 0) << step.exports << ": " << vt::TakeErrorText();
  }
  Reset();

  // A run that reached a failure survived it when every export returned
  // an allowed status and the library was usable afterwards.
  long survived = 0, reached = 0;
  // VANTREL_ALLOC_FROM=k starts both loops at plan k, to rerun one plan.
  const char *from = std::getenv("VANTREL_ALLOC_FROM");
  // A single failure shows whether the library recovers when memory is there again; lasting
  // failure also hits the code that reports the error and cleans up.
  for (bool persistent : {false, true}) {
    long k = from != nullptr ? std::atol(from) : 1;
    for (;; ++k) {
      // The text is built before FailAt, since building it may allocate.
      g_plan = std::string(persistent ? "failing from allocation " : "failing allocation ") +
               std::to_string(k);
      bool allowed = true;
      vt::alloc::FailAt(k, persistent);
      // Goes on after a failed step, so later steps also meet missing symbols, lists or
      // procedures. They may then report 1, which Allowed accepts.
      for (const Step &step : workflow) {
        g_step = step.exports;
        // Takes up the count where the last step stopped, so k runs through the whole workflow: if
        // the first step makes 10 allocations, k = 13 fails the third one of the second step.
        vt::alloc::Resume();
        int status = 0;
        bool escaped = false;
        try {
          status = step.call();
        } catch (...) {
          escaped = true;
          vt::alloc::PrintLastThrow();
        }
        vt::alloc::Stop();  // the checks below allocate
        if (escaped) {
          allowed = false;
          ADD_FAILURE() << g_plan << ": an exception left the step calling " << step.exports;
        } else if (!Allowed(status)) {
          allowed = false;
          ADD_FAILURE() << g_plan << ", in the step calling " << step.exports << ": status "
                        << status;
        }
      }
      g_step = "the check afterwards";
      // The plan lay beyond the last allocation, so larger values of k would fail nothing either.
      // This run counts neither as reached nor as survived.
      if (vt::alloc::Failed() == 0) break;
      ++reached;
      // Usable must stand first: were allowed tested before it, a plan with a bad status would
      // skip the check and its two resets, and the next plan would start on leftovers.
      if (Usable(g_plan) && allowed) ++survived;
    }
    // Started from k = 1, a loop that stops at k = 501 made 501 runs, 500 of which reached a
    // failure.
    std::printf("%s: %ld runs, the last without reaching a failure\n",
                persistent ? "failing from the k-th allocation on" : "failing the k-th allocation",
                k);
  }
  std::printf("allocations counted: operator new%s\n",
              vt::alloc::CountsMalloc() ? ", malloc, calloc and realloc" : "");
  // Counted per run that reached a failure: one failed allocation, or all
  // from the k-th on.
  std::printf("allocation failures survived: %ld of %ld\n", survived, reached);
}

// Exports that once let std::bad_alloc out or wrote through a null block
// when memory ran out: with no allocation succeeding, each reports under its
// own name and returns 1.
TEST_F(AllocationFailures, OperationsReportRunningOutOfMemory) {
  ASSERT_EQ(ge_Initialize(), 0) << vt::TakeErrorText();
  ASSERT_EQ(ge_CreateWorkspace(1, "Alloc#1"), 0) << vt::TakeErrorText();
  struct Case {
    // Looked for in the error text, so it must be the name under which the export reports.
    const char *caller;
    std::function<int()> call;
    bool needsMalloc = false;  // fails only where malloc is counted
  };
  const Case cases[] = {
      {"ge_Exec", [] { return ge_Exec(Text("x = 1;"), 0, 0, 1); }},
      {"ge_WorkThread", [] { return ge_WorkThread(2, 10000, 0); }},
      {"ge_Display", [] { return ge_Display(); }},
      {"ge_BufferShow", [] { return ge_BufferShow("shown"); }},
      {"ge_Output", [] { return ge_Output("initialize"); }},
      {"StrArrayString",
       [] {
         StringStruct out{};
         int status = StrArrayString(&out, StringArrayRecord(), 1, 2);
         RecordFree(out.text);
         return status;
       },
       true},
  };
  for (const Case &each : cases) {
    // Where malloc is not counted it does not fail either, and the call would simply succeed.
    if (each.needsMalloc && !vt::alloc::CountsMalloc()) continue;
    // An older report could contain the name looked for below.
    ge_ErrorClear();
    // Failing from the first allocation on means that the report, too, has to be made without new
    // memory.
    vt::alloc::FailAt(1, true);
    // Starts at the expected value, so that an escaping exception is reported once and not also as
    // a wrong status.
    int status = 1;
    bool escaped = false;
    try {
      status = each.call();
    } catch (...) {
      escaped = true;
    }
    // Must come before the checks, which allocate.
    vt::alloc::Stop();
    EXPECT_FALSE(escaped) << each.caller << ": an exception left the call";
    EXPECT_EQ(status, 1) << each.caller;
    EXPECT_NE(vt::TakeErrorText().find(each.caller), std::string::npos) << each.caller;
    // Makes sure that the status 1 came with a refused allocation and not from some other error
    // alone.
    EXPECT_GT(vt::alloc::Failed(), 0) << each.caller << ": no allocation failed";
  }
}

}  // namespace
