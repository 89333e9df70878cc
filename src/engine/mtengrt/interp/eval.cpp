#include "eval.h"

#include "vm.h"

namespace mtengrt {
namespace interp {
namespace {

// A run's own random generator: taken from the workspace's state when the
// run starts and given back when it ends, also when it fails or its thread
// is cancelled (RandomState says when the workspace keeps it).
class RunRandom {
 public:
  explicit RunRandom(Workspace &workspace)
      : workspace_(workspace), ticket_(workspace.random().Take(generator_)) {}
  ~RunRandom() { workspace_.random().Give(generator_, ticket_); }
  RunRandom(const RunRandom &) = delete;
  RunRandom &operator=(const RunRandom &) = delete;
  RandomGenerator &generator() noexcept { return generator_; }

 private:
  Workspace &workspace_;
  RandomGenerator generator_;
  RandomState::Ticket ticket_;
};

}  // namespace

std::shared_ptr<const BoundUnit> Bind(std::shared_ptr<const Unit> unit, Workspace &workspace) {
  auto bound = std::make_shared<BoundUnit>();
  bound->cells.reserve(unit->globals.size());
  for (const std::string &key : unit->globals) bound->cells.push_back(workspace.CellFor(key));
  bound->bytecode = CompileBytecode(*unit);
  bound->unit = std::move(unit);
  return bound;
}

void RunProgram(const std::shared_ptr<const BoundUnit> &code, Workspace &workspace) {
  RunRandom random(workspace);
  Machine machine(workspace, random.generator());
  machine.Program(code);
}

std::vector<Val> RunProcedure(const std::string &key, std::vector<Val> args, Workspace &workspace) {
  RunRandom random(workspace);
  Machine machine(workspace, random.generator());
  return machine.Procedure(key, std::move(args));
}

}  // namespace interp
}  // namespace mtengrt
