// A workspace: the engine's globals, the procedures that programs defined in
// it, its engine output file, its random-number state and the foreign
// libraries named by `dlibrary`.
#ifndef VANTREL_ENGINE_MTENGRT_WORKSPACE_H
#define VANTREL_ENGINE_MTENGRT_WORKSPACE_H

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "shared_mutex.h"
#include "val.h"
#include "value.h"

namespace mtengrt {

namespace interp {
struct Procedure;
class Library;
}  // namespace interp

// The key of a symbol name: names are case-insensitive, so ASCII letters are
// folded to lower case (other bytes are kept as they are). Fails with
// kNullArgument for null and kInvalidName for the empty name.
std::string SymbolKey(const char *name);

// Fails with kUndefinedSymbol and a text that names the symbol.
[[noreturn]] void FailUndefined(const char *name);

// The workspace's engine output file: while it is on, everything programs
// print is also appended to it. Thread-safe; the file is written under a
// mutex with thread cancellation disabled (a write may be a cancellation
// point), and no hook is ever called under it.
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile &) = delete;
  OutputFile &operator=(const OutputFile &) = delete;
  ~OutputFile();

  // Names the file (already resolved to a platform path); on/off unchanged.
  void Name(std::string path);
  // Empties the named file and switches output on. Fails with
  // kOutputFileNotNamed or kFileError.
  void Reset();
  // Switches on (kOutputFileNotNamed without a name) or off.
  void SwitchOn();
  void SwitchOff();
  // Appends `text` when on. A file that cannot be opened or written fails
  // with kFileError and switches the output off; the output hook has the
  // text all the same.
  void Append(const char *text, std::size_t length);

 private:
  void CloseLocked() noexcept;

  std::mutex mutex_;
  std::string path_;
  bool on_ = false;
  std::FILE *file_ = nullptr;  // open while on
};

// The numbers of rndu and rndn: a 64-bit Mersenne Twister (the same numbers
// on every platform), seeded with a fixed value until `rndseed`. One run's
// own generator: not thread-safe, and never shared between runs.
class RandomGenerator {
 public:
  void Seed(std::uint64_t seed);
  // The next 64-bit number of the sequence.
  std::uint64_t Next();
  // n uniform (0, 1) numbers, or n standard normal ones.
  void Uniform(double *out, std::size_t n);
  void Normal(double *out, std::size_t n);

 private:
  double NextUniform();

  std::uint64_t state_[312] = {};
  int index_ = -1;  // -1: not seeded yet
};

// The generator state a workspace keeps between runs. Each run draws from
// its own copy, taken when it starts (Take), so runs on other threads never
// interleave their draws and `rndseed` seeds the run that calls it alone.
// A run that ran alone, with no other run of the workspace started while it
// ran, gives its state back when it ends (Give), so that runs made one after
// another continue one sequence; the state of runs that overlapped (a
// batch) is dropped, which leaves the workspace's state as it was.
class RandomState {
 public:
  struct Ticket {
    std::uint64_t start = 0;  // the number of the run's start
    bool alone = false;       // no other run was active when it started
  };
  Ticket Take(RandomGenerator &generator);
  void Give(const RandomGenerator &generator, const Ticket &ticket) noexcept;

 private:
  std::mutex mutex_;
  RandomGenerator saved_;
  std::uint64_t starts_ = 0;
  int active_ = 0;
};

// Thread-safe: any number of threads may read and write the globals at once.
// The table maps names to cells and only grows; a cell, once made, stays the
// global's cell for the workspace's life, so programs bound to it keep valid
// cells. Values are immutable, so readers copy a pointer and read the data
// without holding any lock, and a replaced value is destroyed after the lock
// is released.
class Workspace {
 public:
  explicit Workspace(std::string name) : name_(std::move(name)) {}
  Workspace(const Workspace &) = delete;
  Workspace &operator=(const Workspace &) = delete;
  ~Workspace();

  const std::string &name() const noexcept { return name_; }

  // The value of global `name`, or null when there is none.
  ValuePtr Find(const char *name) const;

  // Makes `value` (not null) global `name`, creating or replacing it. A
  // name no program could use is refused (CheckGlobalName).
  void Store(const char *name, ValuePtr value);

  // Replaces global `name`, which must hold a value of `type`, by
  // `replacement`, and gives the old value; in one step, so no other thread
  // sees the global in between. Fails with kUndefinedSymbol or
  // kWrongSymbolType, changing nothing.
  ValuePtr Exchange(const char *name, SymbolType type, ValuePtr replacement);

  // The cell of the global with key `key` (SymbolKey form), made empty when
  // the global does not exist yet; an empty cell is no symbol.
  std::shared_ptr<Cell> CellFor(const std::string &key);

  // Procedures, by key. Defining replaces a procedure of the same name.
  std::shared_ptr<const interp::Procedure> FindProcedure(const std::string &key) const;
  void DefineProcedure(const std::string &key, std::shared_ptr<const interp::Procedure> proc);
  // Changes with every DefineProcedure (after the table has changed), so a
  // caller that remembers what FindProcedure gave may keep using it while
  // this stays the same.
  std::uint64_t ProcedureGeneration() const noexcept {
    return procedureGeneration_.load(std::memory_order_acquire);
  }

  // The libraries of the latest `dlibrary`.
  std::vector<std::shared_ptr<interp::Library>> Libraries() const;
  void SetLibraries(std::vector<std::shared_ptr<interp::Library>> libraries);

  OutputFile &output() noexcept { return output_; }
  RandomState &random() noexcept { return random_; }

  // The print width and precision of `format`, kept whole in one word so
  // that a reader never sees half of a change.
  void SetFormat(int width, int precision) noexcept {
    format_.store((static_cast<std::uint64_t>(static_cast<std::uint32_t>(width)) << 32) |
                      static_cast<std::uint32_t>(precision),
                  std::memory_order_relaxed);
  }
  void Format(int &width, int &precision) const noexcept {
    const std::uint64_t f = format_.load(std::memory_order_relaxed);
    width = static_cast<int>(static_cast<std::uint32_t>(f >> 32));
    precision = static_cast<int>(static_cast<std::uint32_t>(f));
  }

 private:
  // REQUIRES: mutex_ held. The cell of `key`, or null.
  Cell *FindCellLocked(const std::string &key) const;

  const std::string name_;
  mutable SharedMutex mutex_;  // globals_ and procedures_
  std::unordered_map<std::string, std::shared_ptr<Cell>> globals_;
  std::unordered_map<std::string, std::shared_ptr<const interp::Procedure>> procedures_;
  std::atomic<std::uint64_t> procedureGeneration_{0};
  mutable std::mutex librariesMutex_;
  std::vector<std::shared_ptr<interp::Library>> libraries_;
  OutputFile output_;
  RandomState random_;
  std::atomic<std::uint64_t> format_{(std::uint64_t{16} << 32) | 8u};
};

}  // namespace mtengrt

#endif  // VANTREL_ENGINE_MTENGRT_WORKSPACE_H
