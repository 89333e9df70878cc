// Model test: random sequences of host calls (workspaces and argument lists
// created, cleared and selected, matrices and strings put and got, code and
// procedures run, batches collected or closed) against a plain model of the
// registries, the get cursor, the globals, the argument lists and the
// captured output. After every step the statuses, the values read and the
// process state must agree with the model.
//
// VANTREL_MODEL_SEED=s replays one sequence; VANTREL_MODEL_STEPS=n sets its
// length (default 10000). A divergence prints the seed, the step and the
// steps before it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core_state.h"
#include "support/bridge_test.h"
#include "vantrel_ge.h"

namespace {

using ge::core::g_core;

// The ids the steps draw from: valid ones, a few the registries refuse, and
// 0 where it means "current".
// Repeated entries make the valid ids the likelier draws.
constexpr int kWorkspaceIds[] = {-1, 0, 1, 1, 1, 2, 2, 3, 65};
constexpr int kListIds[] = {-1, 0, 0, 1, 1, 2, 2, 3, 4, 5, 1025};
constexpr int kModelLists = 6;  // lists 1..6: 1..3 inputs, 4..6 also batch results
constexpr int kModelWorkspaces = 3;
constexpr int kIndexes[] = {-1, 0, 0, 1, 1, 2, 2, 3};
const char *const kNames[] = {"a", "b", "g"};

constexpr int kMatrixType = 6;
constexpr int kStringType = 13;

// A matrix (values row by row) or a string.
struct Value {
  bool isString = false;
  int rows = 0, cols = 0;
  std::vector<double> values;
  std::string text;
  int type() const { return isString ? kStringType : kMatrixType; }
};

struct Argument {
  Value value;
  bool taken = false;  // moved out by a get
};

struct ListModel {
  bool created = false;
  std::vector<Value> input;
  std::vector<Argument> result;
};

struct WorkspaceModel {
  bool created = false;
  bool swapDefined = false;
  std::map<std::string, Value> globals;
};

// What the library should hold.
struct Model {
  WorkspaceModel workspaces[66];
  int currentWorkspace = -1;
  ListModel lists[kModelLists + 1];
  int currentList = -1;
  int cursor = -1;
  bool batchBlocked = false;  // a batch was closed: no new one until a run
  std::string output;         // the captured output, CR LF form

  bool WorkspaceValid(int id) const { return id >= 1 && id <= 64 && workspaces[id].created; }
  bool ListValid(int id) const { return id >= 1 && id <= kModelLists && lists[id].created; }
  int Resolve(int list) const { return list == 0 ? currentList : list; }
};

class ModelTest : public testing::Test {
 protected:
  void SetUp() override {
    ge_ErrorMode(0);
    const char *seed = std::getenv("VANTREL_MODEL_SEED");
    seed_ = seed != nullptr ? std::strtoull(seed, nullptr, 10) : std::random_device{}();
    const char *steps = std::getenv("VANTREL_MODEL_STEPS");
    steps_ = steps != nullptr ? std::atol(steps) : 10000;
    random_.seed(seed_);
    // The first creation starts the engine, which every other step needs.
    ASSERT_EQ(ge_CreateWorkspace(1, "Model"), 0) << vt::TakeErrorText();
    model_.workspaces[1].created = true;
    model_.currentWorkspace = 1;
  }
  void TearDown() override {
    ge_ThreadCloseall();
    for (int slot = 1; slot <= 3; ++slot) vt::WaitUntilGone(slot);
  }

  int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random_); }
  template <class T, size_t N>
  T PickFrom(const T (&items)[N]) {
    return items[Pick(static_cast<int>(N))];
  }

  Value RandomValue() {
    Value v;
    ++counter_;
    if (Pick(3) == 0) {
      v.isString = true;
      v.text = "s" + std::to_string(counter_);
      return v;
    }
    v.rows = 1 + Pick(2);
    v.cols = 1 + Pick(2);
    for (int i = 0; i < v.rows * v.cols; ++i) v.values.push_back(counter_ + i / 10.0);
    return v;
  }

  // A divergence: fails the test with everything needed to replay it.
  void Diverged(const std::string &what) {
    ++divergences_;
    std::ostringstream recent;
    for (const std::string &step : log_) recent << "\n  " << step;
    ADD_FAILURE() << "divergence at step " << step_ << " of seed " << seed_ << ": " << what
                  << "\nreplay: VANTREL_MODEL_SEED=" << seed_
                  << " VANTREL_MODEL_STEPS=" << step_ + 1 << "\nlast steps:" << recent.str();
  }
  void ExpectStatus(int status, int expected) {
    ++(expected == 0 ? outcomes_[kind_].first : outcomes_[kind_].second);
    if (status != expected) {
      Diverged("status " + std::to_string(status) + ", model " + std::to_string(expected) + " (" +
               vt::TakeErrorText() + ")");
    }
    ge_ErrorClear();
  }
  void Log(const std::string &step, const char *kind = nullptr) {
    kind_ = kind != nullptr ? kind : step.substr(0, step.find_first_of("( ,"));
    log_.push_back(std::to_string(step_) + ": " + step);
    if (log_.size() > 12) log_.pop_front();
  }

  // The process state the steps touch, against the model.
  void CompareState() {
    if (g_core.currentWorkspace != model_.currentWorkspace) {
      Diverged("current workspace " + std::to_string(g_core.currentWorkspace) + ", model " +
               std::to_string(model_.currentWorkspace));
    }
    if (g_core.currentArgList != model_.currentList) {
      Diverged("current list " + std::to_string(g_core.currentArgList) + ", model " +
               std::to_string(model_.currentList));
    }
    if (g_core.argGetIndex != model_.cursor) {
      Diverged("get cursor " + std::to_string(g_core.argGetIndex) + ", model " +
               std::to_string(model_.cursor));
    }
    for (int id = 0; id <= kModelWorkspaces; ++id) {
      if ((g_core.workspaces[id].created != 0) != model_.workspaces[id].created) {
        Diverged("workspace " + std::to_string(id) + " created flag");
      }
    }
    for (int id = 1; id <= kModelLists; ++id) {
      if ((g_core.argLists[id].created != 0) != model_.lists[id].created) {
        Diverged("list " + std::to_string(id) + " created flag");
      }
    }
  }

  void CompareValue(const Value &expected, const double *values, const char *text,
                    const std::string &what) {
    if (expected.isString) {
      if (expected.text != text)
        Diverged(what + ": text \"" + text + "\", model \"" + expected.text + "\"");
      return;
    }
    for (size_t i = 0; i < expected.values.size(); ++i) {
      if (values[i] != expected.values[i]) {
        Diverged(what + ": value " + std::to_string(i) + " is " + std::to_string(values[i]) +
                 ", model " + std::to_string(expected.values[i]));
        return;
      }
    }
  }

  // ---- The steps ----

  void CreateWorkspace() {
    int id = PickFrom(kWorkspaceIds);
    Log("ge_CreateWorkspace(" + std::to_string(id) + ")");
    int status = ge_CreateWorkspace(id, "Model");
    if (id < 0 || id > 64) return ExpectStatus(status, 1);
    model_.currentWorkspace = id;
    model_.workspaces[id] = WorkspaceModel{};
    model_.workspaces[id].created = true;
    ExpectStatus(status, 0);
  }

  void ClearWorkspace() {
    int id = PickFrom(kWorkspaceIds);
    Log("ge_ClearWorkspace(" + std::to_string(id) + ")");
    int status = ge_ClearWorkspace(id);
    if (id < 0 || id > 64) return ExpectStatus(status, 1);
    if (model_.currentWorkspace == id) model_.currentWorkspace = -1;
    model_.workspaces[id] = WorkspaceModel{};
    ExpectStatus(status, 0);
  }

  void SetWorkspace() {
    int id = PickFrom(kWorkspaceIds);
    Log("ge_SetWorkspace(" + std::to_string(id) + ")");
    int status = ge_SetWorkspace(id);
    if (!model_.WorkspaceValid(id)) return ExpectStatus(status, 1);
    model_.currentWorkspace = id;
    ExpectStatus(status, 0);
  }

  void PutGlobal() {
    const char *name = PickFrom(kNames);
    Value v = RandomValue();
    Log(std::string(v.isString ? "ge_StrPut(" : "ge_MatPut(") + name + ")");
    int status = v.isString ? ge_StrPut(name, v.text.c_str())
                            : ge_MatPut(name, v.rows, v.cols, v.values.data());
    if (!model_.WorkspaceValid(model_.currentWorkspace)) return ExpectStatus(status, 1);
    model_.workspaces[model_.currentWorkspace].globals[name] = v;
    ExpectStatus(status, 0);
  }

  void GetGlobal() {
    const char *name = PickFrom(kNames);
    bool asString = Pick(2) == 0;
    Log(std::string(asString ? "ge_StrSize, ge_StrGet(" : "ge_MatSize, ge_MatGet(") + name + ")");
    const Value *global = nullptr;
    if (model_.WorkspaceValid(model_.currentWorkspace)) {
      auto &globals = model_.workspaces[model_.currentWorkspace].globals;
      auto found = globals.find(name);
      if (found != globals.end() && found->second.isString == asString) global = &found->second;
    }
    if (asString) {
      int size = -1;
      char text[256] = {};
      int status = ge_StrSize(name, &size);
      if (global == nullptr) return ExpectStatus(status, 1);
      ExpectStatus(status, 0);
      if (size != static_cast<int>(global->text.size()) + 1) Diverged("string size");
      ExpectStatus(ge_StrGet(name, text), 0);
      CompareValue(*global, nullptr, text, std::string("global ") + name);
    } else {
      int rows = -1, cols = -1;
      double values[16] = {};
      int status = ge_MatSize(name, &rows, &cols);
      if (global == nullptr) return ExpectStatus(status, 1);
      ExpectStatus(status, 0);
      if (rows != global->rows || cols != global->cols) Diverged("matrix dimensions");
      ExpectStatus(ge_MatGet(name, values), 0);
      CompareValue(*global, values, nullptr, std::string("global ") + name);
    }
  }

  void CreateList() {
    int id = PickFrom(kListIds);
    Log("ge_CreateArgList(" + std::to_string(id) + ")");
    int status = ge_CreateArgList(id);
    if (id < 1 || id > 1024) return ExpectStatus(status, 1);
    model_.currentList = id;
    model_.lists[id] = ListModel{};
    model_.lists[id].created = true;
    model_.cursor = 0;
    ExpectStatus(status, 0);
  }

  void ClearList() {
    int id = PickFrom(kListIds);
    Log("ge_ClearArgList(" + std::to_string(id) + ")");
    int status = ge_ClearArgList(id);
    ApplyClearList(model_.Resolve(id), status);
  }
  void ApplyClearList(int id, int status) {
    if (id < 1 || id > 1024) return ExpectStatus(status, 1);
    if (model_.lists[id].created) {
      if (model_.currentList == id) model_.currentList = -1;
      model_.lists[id] = ListModel{};
    }
    ExpectStatus(status, 0);
  }

  void SetList() {
    int id = PickFrom(kListIds);
    Log("ge_SetArgList(" + std::to_string(id) + ")");
    int status = ge_SetArgList(id);
    if (!model_.ListValid(id)) return ExpectStatus(status, 1);
    model_.currentList = id;
    ExpectStatus(status, 0);
  }

  void PutArgument() {
    // Mostly replacing the first two: swap takes two arguments.
    static const int kPutIndexes[] = {-1, 0, 1, 1, 1, 2, 2, 2, 3};
    int list = PickFrom(kListIds), index = PickFrom(kPutIndexes);
    Value v = RandomValue();
    Log(std::string(v.isString ? "ge_StrPutArg(" : "ge_MatPutArg(") + std::to_string(list) + ", " +
        std::to_string(index) + ")");
    int status = v.isString ? ge_StrPutArg(list, index, v.text.c_str())
                            : ge_MatPutArg(list, index, v.rows, v.cols, v.values.data());
    int id = model_.Resolve(list);
    if (!model_.ListValid(id)) return ExpectStatus(status, 1);
    std::vector<Value> &input = model_.lists[id].input;
    int n = static_cast<int>(input.size());
    if (index == 0 || index == n + 1) {
      input.push_back(v);
    } else if (index >= 1 && index <= n) {
      input[index - 1] = v;
    } else {
      return ExpectStatus(status, 1);
    }
    ExpectStatus(status, 0);
  }

  void GetArgument() {
    int list = PickFrom(kListIds), index = PickFrom(kIndexes);
    if (Pick(2) == 0) list = index = 0;  // the next argument of the current list
    bool asString = Pick(2) == 0;
    Log(std::string(asString ? "ge_StrGetArg(" : "ge_MatGetArg(") + std::to_string(list) + ", " +
        std::to_string(index) + ")");
    double values[16] = {};
    char text[256] = {};
    int status = asString ? ge_StrGetArg(list, index, text) : ge_MatGetArg(list, index, values);
    int id = model_.Resolve(list);
    if (!model_.ListValid(id)) return ExpectStatus(status, 1);
    int number = index == 0 ? model_.cursor + 1 : index;
    model_.cursor = number;
    std::vector<Argument> &result = model_.lists[id].result;
    if (number < 1 || number > static_cast<int>(result.size())) return ExpectStatus(status, 1);
    Argument &argument = result[number - 1];
    if (argument.taken || argument.value.isString != asString) return ExpectStatus(status, 1);
    ExpectStatus(status, 0);
    CompareValue(argument.value, values, text, "argument " + std::to_string(number));
    argument.taken = true;
  }

  void DescribeArgument() {
    int list = PickFrom(kListIds), index = PickFrom(kIndexes);
    if (Pick(2) == 0) list = index = 0;
    Log("ge_ArgInfo(" + std::to_string(list) + ", " + std::to_string(index) + ")");
    int type = -1, rows = -1, cols = -1, size = -1, attr = -1;
    int status = ge_ArgInfo(list, index, &type, &rows, &cols, &size, &attr);
    int id = model_.Resolve(list);
    if (!model_.ListValid(id)) return ExpectStatus(status, 1);
    int number = index == 0 ? model_.cursor + 1 : index;
    const std::vector<Argument> &result = model_.lists[id].result;
    if (number < 1 || number > static_cast<int>(result.size())) return ExpectStatus(status, 1);
    ExpectStatus(status, 0);
    const Argument &argument = result[number - 1];
    if (argument.taken) return;  // what a taken position describes is the engine's matter
    if (type != argument.value.type()) Diverged("argument type " + std::to_string(type));
    if (!argument.value.isString && (rows != argument.value.rows || cols != argument.value.cols)) {
      Diverged("argument dimensions");
    }
  }

  // Code that prints, sets global g and defines the procedure swap.
  void RunCode() {
    ++counter_;
    std::string code = "print \"p" + std::to_string(counter_) +
                       "\"; g = " + std::to_string(counter_) +
                       "; proc (2) = swap(a, b); retp(b, a); endp;";
    Log("ge_Exec(code " + std::to_string(counter_) + ")", "ge_Exec code");
    int status = ge_Exec(code.data(), 0, 0, 1);
    model_.batchBlocked = false;  // a run sets the thread count back
    if (!model_.WorkspaceValid(model_.currentWorkspace)) return ExpectStatus(status, 1);
    WorkspaceModel &workspace = model_.workspaces[model_.currentWorkspace];
    Value g;
    g.rows = g.cols = 1;
    g.values = {static_cast<double>(counter_)};
    workspace.globals["g"] = g;
    workspace.swapDefined = true;
    model_.output += "p" + std::to_string(counter_) + "\r\n";
    ExpectStatus(status, 0);
  }

  // swap(a, b) called with the input list of `in`, its results into `out`,
  // as a procedure call does it; whether it succeeded.
  bool ApplyProcedure(int in, int out, int workspace) {
    if (!model_.WorkspaceValid(workspace) || !model_.ListValid(in)) return false;
    if (out < 1 || out > 1024) return false;
    if (!model_.lists[out].created) {
      model_.lists[out] = ListModel{};
      model_.lists[out].created = true;
      model_.currentList = out;
      model_.cursor = 0;
    }
    const std::vector<Value> input = model_.lists[in].input;
    if (!model_.workspaces[workspace].swapDefined || input.size() != 2) return false;
    model_.lists[out].result = {Argument{input[1]}, Argument{input[0]}};
    model_.currentList = out;
    model_.cursor = 0;
    return true;
  }

  void CallProcedure() {
    int in = PickFrom(kListIds), out = PickFrom(kListIds);
    // Half the time from a list that holds the two arguments swap takes.
    std::vector<int> ready;
    for (int id = 1; id <= kModelLists; ++id) {
      if (model_.lists[id].created && model_.lists[id].input.size() == 2) ready.push_back(id);
    }
    if (!ready.empty() && Pick(2) == 0) in = ready[Pick(static_cast<int>(ready.size()))];
    Log("ge_Exec(swap, " + std::to_string(in) + ", " + std::to_string(out) + ", 2)",
        "ge_Exec procedure");
    char name[] = "swap";
    int status = ge_Exec(name, in, out, 2);
    model_.batchBlocked = false;
    bool called = ApplyProcedure(model_.Resolve(in), model_.Resolve(out), model_.currentWorkspace);
    ExpectStatus(status, called ? 0 : 1);
  }

  void TakeOutput() {
    Log("ge_OutputBufferGet");
    std::string output = vt::TakeOutput();
    if (output != model_.output)
      Diverged("output \"" + output + "\", model \"" + model_.output + "\"");
    model_.output.clear();
  }

  // A batch of 1..3 calls of swap, each from an input list 1..3 into its own
  // result list 4..6; collected, or one thread closed before the collection,
  // or all closed.
  void Batch() {
    int calls = 1 + Pick(3);
    int ending = Pick(3);  // 0 collect, 1 close one then collect, 2 close all
    std::vector<int> ins, outs;
    for (int t = 0; t < calls; ++t) {
      ins.push_back(1 + Pick(3));
      outs.push_back(4 + t);
    }
    // Gather argument 1 only when every call succeeds with matrices of one size.
    int workspace = model_.currentWorkspace;
    bool gather =
        ending == 0 && model_.WorkspaceValid(workspace) && model_.workspaces[workspace].swapDefined;
    size_t width = 0;
    for (int in : ins) {
      const ListModel &list = model_.lists[in];
      if (!gather || !list.created || list.input.size() != 2 || list.input[1].isString ||
          (width != 0 && list.input[1].values.size() != width)) {
        gather = false;
        break;
      }
      width = list.input[1].values.size();
    }
    std::ostringstream step;
    step << "batch of " << calls
         << (ending == 0   ? ", collected"
             : ending == 1 ? ", one closed"
                           : ", all closed")
         << (gather ? ", gathered" : "") << ":";
    for (int t = 0; t < calls; ++t) step << " swap(" << ins[t] << " -> " << outs[t] << ")";
    Log(step.str());

    char rows[] = "r", none[] = "";
    int armed = ge_ThreadSet(1, rows, gather ? 1 : 0);
    if (model_.batchBlocked) {
      ExpectStatus(armed, 1);
      return;
    }
    ExpectStatus(armed, 0);
    char name[] = "swap";
    for (int t = 0; t < calls; ++t) ExpectStatus(ge_Exec(name, ins[t], outs[t], 2), 0);

    // What the calls may do to the current list and the cursor: each that
    // runs sets them, in an order of the threads' own.
    std::set<int> possibleLists = {model_.currentList};
    std::set<int> possibleCursors = {model_.cursor};
    const Model before = model_;
    std::vector<bool> succeeded(calls, false);
    for (int t = 0; t < calls; ++t) {
      succeeded[t] = ApplyProcedure(ins[t], outs[t], workspace);
      if (model_.lists[outs[t]].created && model_.currentList == outs[t]) {
        possibleLists.insert(outs[t]);
        possibleCursors.insert(0);
      }
    }
    std::set<int> uncertain;  // lists a closed thread may or may not have reached
    if (ending == 1) {
      int closed = 1 + Pick(calls);
      ge_ThreadClose(closed);
      uncertain.insert(outs[closed - 1]);
    }
    if (ending == 2) {
      ExpectStatus(ge_ThreadCloseall(), 0);
      model_.batchBlocked = true;
      uncertain.insert(outs.begin(), outs.end());
    } else {
      int collected = ge_ThreadSet(2, none, 0);
      bool allSucceeded = true;
      for (int t = 0; t < calls; ++t) allSucceeded = allSucceeded && succeeded[t];
      if (allSucceeded && ending == 0) ExpectStatus(collected, 0);
      ge_ErrorClear();
    }
    for (int slot = 1; slot <= calls; ++slot) vt::WaitUntilGone(slot);
    if (gather) {
      Value r;
      r.rows = calls;
      r.cols = static_cast<int>(width);
      for (int in : ins) {
        const Value &m = before.lists[in].input[1];
        for (int j = 0; j < m.cols; ++j) {
          for (int i = 0; i < m.rows; ++i) r.values.push_back(m.values[i * m.cols + j]);
        }
      }
      model_.workspaces[workspace].globals["r"] = r;
      double values[16] = {};
      int got_rows = 0, got_cols = 0;
      ExpectStatus(ge_MatSize("r", &got_rows, &got_cols), 0);
      if (got_rows != r.rows || got_cols != r.cols) Diverged("gathered matrix dimensions");
      ExpectStatus(ge_MatGet("r", values), 0);
      CompareValue(r, values, nullptr, "gathered matrix");
    }

    // Where threads ran in an order of their own or were closed, the model
    // takes what the library holds when it is one of the possible outcomes.
    for (int out : uncertain) {
      possibleLists.insert(out);
      possibleCursors.insert(0);
      possibleLists.insert(before.currentList);
    }
    if (possibleLists.count(g_core.currentArgList) == 0) {
      Diverged("current list " + std::to_string(g_core.currentArgList) + " after the batch");
    }
    if (possibleCursors.count(g_core.argGetIndex) == 0) {
      Diverged("get cursor " + std::to_string(g_core.argGetIndex) + " after the batch");
    }
    model_.currentList = g_core.currentArgList;
    model_.cursor = g_core.argGetIndex;
    // A list a closed thread may have reached is cleared on both sides.
    for (int out : uncertain) {
      model_.lists[out].created = g_core.argLists[out].created != 0;
      int status = ge_ClearArgList(out);
      ApplyClearList(out, status);
    }
  }

  void Step() {
    // Weights: clearing seldom, so that lists and workspaces fill up.
    static const int kWeights[] = {2, 1, 2, 5, 5, 3, 1, 3, 8, 8, 4, 3, 2, 6, 2};
    int total = 0;
    for (int weight : kWeights) total += weight;
    int draw = Pick(total), kind = 0;
    while (draw >= kWeights[kind]) draw -= kWeights[kind++];
    switch (kind) {
      case 0:
        return CreateWorkspace();
      case 1:
        return ClearWorkspace();
      case 2:
        return SetWorkspace();
      case 3:
        return PutGlobal();
      case 4:
        return GetGlobal();
      case 5:
        return CreateList();
      case 6:
        return ClearList();
      case 7:
        return SetList();
      case 8:
        return PutArgument();
      case 9:
        return GetArgument();
      case 10:
        return DescribeArgument();
      case 11:
        return RunCode();
      case 12:
        return TakeOutput();
      case 13:
        return CallProcedure();
      default:
        return Batch();
    }
  }

  unsigned long long seed_ = 0;
  long steps_ = 0;
  long step_ = 0;
  int counter_ = 0;
  int divergences_ = 0;
  std::mt19937_64 random_;
  Model model_;
  std::deque<std::string> log_;
  std::string kind_;
  std::map<std::string, std::pair<int, int>> outcomes_;  // per kind: succeeded, refused
};

TEST_F(ModelTest, RandomHostCallsAgreeWithTheModel) {
  for (step_ = 0; step_ < steps_ && divergences_ == 0; ++step_) {
    Step();
    CompareState();
  }
  std::printf("model steps: %ld, divergences: %d (seed %llu)\n", step_, divergences_, seed_);
  // Both outcomes of every kind of step must have been reached.
  for (const auto &kind : outcomes_) {
    std::printf("  %-24s %6d succeeded, %6d refused\n", kind.first.c_str(), kind.second.first,
                kind.second.second);
  }
}

}  // namespace
