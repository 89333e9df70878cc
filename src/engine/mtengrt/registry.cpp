#include "registry.h"

#include <mutex>

#include "errors.h"

namespace mtengrt {
namespace {

// Tokens step by 16 so that they look like aligned addresses in a debugger;
// they are never dereferenced.
constexpr std::uintptr_t kTokenStep = 16;

template <typename Handle>
std::uintptr_t TokenOf(const Handle *handle) noexcept {
  return reinterpret_cast<std::uintptr_t>(handle);
}

template <typename Handle>
Handle *HandleOf(std::uintptr_t token) noexcept {
  return reinterpret_cast<Handle *>(token);
}

}  // namespace

Registry &Registry::Instance() {
  // Constructed on first use and never destroyed: a library that uses the
  // engine may stop it from its own unload step, which can run after this
  // library's static objects are gone (at process exit on POSIX).
  static Registry *const registry = new Registry;
  return *registry;
}

int Registry::Start() {
  std::unique_lock<SharedMutex> lock(mutex_);
  if (started_) return kAlreadyStarted;
  started_ = true;
  return kNoError;
}

void Registry::Stop() noexcept {
  // Taken out under the lock, destroyed after it.
  std::unordered_map<Token, std::shared_ptr<Workspace>> workspaces;
  std::unordered_map<Token, ProgramEntry> programs;
  std::unordered_map<const GAUSS_ArgList_t *, std::shared_ptr<ArgList>> argLists;
  std::unique_lock<SharedMutex> lock(mutex_);
  started_ = false;
  workspaces.swap(workspaces_);
  programs.swap(programs_);
  argLists.swap(argLists_);
  lock.unlock();

  // The lists' handles die like those of freed lists.
  for (auto &entry : argLists) {
    entry.second->Clear();
    lock.lock();
    std::shared_ptr<ArgList> displaced = RetireLocked(std::move(entry.second));
    lock.unlock();
  }
}

std::shared_ptr<ArgList> Registry::RetireLocked(std::shared_ptr<ArgList> list) noexcept {
  // No ring yet: no list was ever added, so there is nothing to hold back.
  if (retired_.empty()) return list;
  list.swap(retired_[retiredNext_]);
  retiredNext_ = (retiredNext_ + 1) % retired_.size();
  return list;
}

void Registry::RequireStartedLocked() const {
  if (!started_) Fail(kNotInitialized);
}

Registry::Token Registry::NextTokenLocked() {
  // A 32-bit counter wraps only after 2^28 handles; even then a token still
  // in use is skipped.
  do {
    lastToken_ += kTokenStep;
  } while (lastToken_ == 0 || workspaces_.count(lastToken_) != 0 ||
           programs_.count(lastToken_) != 0);
  return lastToken_;
}

GAUSS_Workspace *Registry::AddWorkspace(std::string name) {
  auto workspace = std::make_shared<Workspace>(std::move(name));
  std::unique_lock<SharedMutex> lock(mutex_);
  RequireStartedLocked();
  const Token token = NextTokenLocked();
  workspaces_.emplace(token, std::move(workspace));
  return HandleOf<GAUSS_Workspace>(token);
}

std::shared_ptr<Workspace> Registry::FindWorkspace(const GAUSS_Workspace *handle) const {
  std::shared_lock<SharedMutex> lock(mutex_);
  const auto it = workspaces_.find(TokenOf(handle));
  if (it == workspaces_.end()) Fail(kUnknownWorkspace);
  return it->second;
}

void Registry::RemoveWorkspace(const GAUSS_Workspace *handle) noexcept {
  std::shared_ptr<Workspace> workspace;  // destroyed after the lock is released
  std::unique_lock<SharedMutex> lock(mutex_);
  const auto it = workspaces_.find(TokenOf(handle));
  if (it == workspaces_.end()) return;
  workspace = std::move(it->second);
  workspaces_.erase(it);
  for (auto p = programs_.begin(); p != programs_.end();) {
    if (p->second.workspace == TokenOf(handle)) {
      // A program's destruction only drops its reference to the workspace,
      // which `workspace` holds until after the lock.
      p = programs_.erase(p);
    } else {
      ++p;
    }
  }
  lock.unlock();
}

GAUSS_Program *Registry::AddProgram(const GAUSS_Workspace *workspace, bool threadSafe,
                                    std::shared_ptr<const interp::BoundUnit> code) {
  std::unique_lock<SharedMutex> lock(mutex_);
  const auto it = workspaces_.find(TokenOf(workspace));
  if (it == workspaces_.end()) Fail(kUnknownWorkspace);
  auto program = std::make_shared<Program>(it->second, threadSafe, std::move(code));
  const Token token = NextTokenLocked();
  programs_.emplace(token, ProgramEntry{std::move(program), TokenOf(workspace)});
  return HandleOf<GAUSS_Program>(token);
}

std::shared_ptr<Program> Registry::FindProgram(const GAUSS_Program *handle) const {
  std::shared_lock<SharedMutex> lock(mutex_);
  const auto it = programs_.find(TokenOf(handle));
  if (it == programs_.end()) Fail(kUnknownProgram);
  return it->second.program;
}

void Registry::RemoveProgram(const GAUSS_Program *handle) noexcept {
  std::shared_ptr<Program> program;
  std::unique_lock<SharedMutex> lock(mutex_);
  const auto it = programs_.find(TokenOf(handle));
  if (it == programs_.end()) return;
  program = std::move(it->second.program);
  programs_.erase(it);
  lock.unlock();
}

GAUSS_ArgList_t *Registry::AddArgList() {
  auto list = std::make_shared<ArgList>();
  GAUSS_ArgList_t *handle = list->header();
  // Lists are pure data, like records: they work before the engine starts.
  std::unique_lock<SharedMutex> lock(mutex_);
  if (retired_.empty()) retired_.resize(kRetiredArgLists);
  argLists_.emplace(handle, std::move(list));
  return handle;
}

std::shared_ptr<ArgList> Registry::FindArgList(const GAUSS_ArgList_t *handle) const {
  std::shared_lock<SharedMutex> lock(mutex_);
  const auto it = argLists_.find(handle);
  if (it == argLists_.end()) Fail(kUnknownArgList);
  return it->second;
}

void Registry::RemoveArgList(const GAUSS_ArgList_t *handle) noexcept {
  std::unique_lock<SharedMutex> lock(mutex_);
  const auto it = argLists_.find(handle);
  if (it == argLists_.end()) return;
  std::shared_ptr<ArgList> list = std::move(it->second);
  argLists_.erase(it);
  lock.unlock();

  // Its values are dropped now, outside the registry's lock; the object
  // itself is held back.
  list->Clear();
  lock.lock();
  std::shared_ptr<ArgList> displaced = RetireLocked(std::move(list));
  lock.unlock();
}

}  // namespace mtengrt
