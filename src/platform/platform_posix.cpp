// POSIX stand-ins for the Windows services.
//
// The global atoms and the clipboard are kept for every process of the user
// in a private folder: $XDG_RUNTIME_DIR/vantrel, or /tmp/vantrel-<uid> where
// that is not set. The folder must be the user's own, with no rights for
// anybody else, and no symbolic link; otherwise the services refuse to work
// rather than trust it.
#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform.h"

extern char **environ;

namespace ge::platform {

namespace {

// Global atom numbers lie where Windows puts string atoms.
constexpr unsigned kFirstAtom = 0xC000;
constexpr unsigned kLastAtom = 0xFFFF;

// The user's private folder, created on first use; empty when it cannot be
// had safely.
std::string PrivateFolder() {
  const char *runtime = getenv("XDG_RUNTIME_DIR");
  std::string folder = runtime != nullptr && runtime[0] == '/'
                           ? std::string(runtime) + "/vantrel"
                           : "/tmp/vantrel-" + std::to_string(getuid());
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return "";
  struct stat info;
  if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid() ||
      (info.st_mode & 077) != 0) {
    return "";
  }
  return folder;
}

// Holds the folder's lock file locked, so that processes take turns.
class FolderLock {
 public:
  explicit FolderLock(const std::string &folder) {
    if (folder.empty()) return;
    descriptor_ = open((folder + "/lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor_ >= 0 && flock(descriptor_, LOCK_EX) != 0) {
      close(descriptor_);
      descriptor_ = -1;
    }
  }
  ~FolderLock() {
    if (descriptor_ >= 0) close(descriptor_);  // closing releases the lock
  }
  FolderLock(const FolderLock &) = delete;
  FolderLock &operator=(const FolderLock &) = delete;
  bool held() const { return descriptor_ >= 0; }

 private:
  int descriptor_ = -1;
};

bool ReadPrivateFile(const std::string &path, std::string *content) {
  int descriptor = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0) return false;
  content->clear();
  char buffer[4096];
  ssize_t got;
  while ((got = read(descriptor, buffer, sizeof buffer)) > 0) content->append(buffer, got);
  close(descriptor);
  return got == 0;
}

bool WriteAll(int descriptor, const char *data, size_t left) {
  while (left > 0) {
    ssize_t written = write(descriptor, data, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    left -= static_cast<size_t>(written);
  }
  return true;
}

// Replaces a file of the folder whole: readers see the old or the new text.
bool WritePrivateFile(const std::string &path, const std::string &content) {
  std::string temporary = path + ".new";
  int descriptor =
      open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (descriptor < 0) return false;
  if (!WriteAll(descriptor, content.data(), content.size())) {
    close(descriptor);
    unlink(temporary.c_str());
    return false;
  }
  if (close(descriptor) != 0 || rename(temporary.c_str(), path.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

// The atom table: one line an atom, "number references name".
struct Atom {
  unsigned number;
  unsigned references;
  std::string name;
};

std::vector<Atom> ReadAtoms(const std::string &folder) {
  std::vector<Atom> atoms;
  std::string content;
  if (!ReadPrivateFile(folder + "/atoms", &content)) return atoms;
  std::istringstream lines(content);
  std::string line;
  while (std::getline(lines, line)) {
    Atom atom{};
    int consumed = 0;
    if (sscanf(line.c_str(), "%u %u %n", &atom.number, &atom.references, &consumed) == 2 &&
        consumed > 0 && atom.references > 0) {
      atom.name = line.substr(static_cast<size_t>(consumed));
      atoms.push_back(atom);
    }
  }
  return atoms;
}

bool WriteAtoms(const std::string &folder, const std::vector<Atom> &atoms) {
  std::string content;
  for (const Atom &atom : atoms) {
    content += std::to_string(atom.number) + " " + std::to_string(atom.references) + " " +
               atom.name + "\n";
  }
  return WritePrivateFile(folder + "/atoms", content);
}

// Atom names are compared without regard to case, as on Windows.
Atom *Named(std::vector<Atom> &atoms, const char *name) {
  for (Atom &atom : atoms) {
    if (strcasecmp(atom.name.c_str(), name) == 0) return &atom;
  }
  return nullptr;
}

bool UsableAtomName(const char *name) {
  return name != nullptr && name[0] != '\0' && strlen(name) < 256 && strchr(name, '\n') == nullptr;
}

class PosixPlatform final : public Platform {
 public:
  // No desktop to show a box on: the caption and text go to standard error,
  // and the "user" has closed the box when the write returns.
  void ShowMessage(const char *caption, const char *text) override {
    fprintf(stderr, "[%s] %s\n", caption, text);
    fflush(stderr);
  }

  void Sleep(int milliseconds) override {
    if (milliseconds <= 0) {
      sched_yield();
      return;
    }
    timespec remaining{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
  }

  int ProcessorCount() override {
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
      int count = CPU_COUNT(&set);
      if (count > 0) return count;
    }
#endif
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
  }

  unsigned FindGlobalAtom(const char *name) override {
    if (!UsableAtomName(name)) return 0;
    std::string folder = PrivateFolder();
    FolderLock lock(folder);
    if (!lock.held()) return 0;
    std::vector<Atom> atoms = ReadAtoms(folder);
    const Atom *atom = Named(atoms, name);
    return atom != nullptr ? atom->number : 0;
  }

  unsigned AddGlobalAtom(const char *name) override {
    if (!UsableAtomName(name)) return 0;
    std::string folder = PrivateFolder();
    FolderLock lock(folder);
    if (!lock.held()) return 0;
    std::vector<Atom> atoms = ReadAtoms(folder);
    Atom *atom = Named(atoms, name);
    if (atom != nullptr) {
      ++atom->references;
    } else {
      unsigned number = kFirstAtom;
      for (bool taken = true; taken && number <= kLastAtom;) {
        taken = false;
        for (const Atom &other : atoms) taken = taken || other.number == number;
        if (taken) ++number;
      }
      if (number > kLastAtom) return 0;
      atoms.push_back({number, 1, name});
      atom = &atoms.back();
    }
    unsigned number = atom->number;
    return WriteAtoms(folder, atoms) ? number : 0;
  }

  bool DeleteGlobalAtom(unsigned number) override {
    std::string folder = PrivateFolder();
    FolderLock lock(folder);
    if (!lock.held()) return false;
    std::vector<Atom> atoms = ReadAtoms(folder);
    for (size_t i = 0; i < atoms.size(); ++i) {
      if (atoms[i].number != number) continue;
      if (--atoms[i].references == 0) atoms.erase(atoms.begin() + static_cast<long>(i));
      return WriteAtoms(folder, atoms);
    }
    return false;
  }

  // There are no windows to own the clipboard here.
  bool SetClipboardText(const char *text, const char *) override {
    std::string folder = PrivateFolder();
    FolderLock lock(folder);
    return lock.held() && WritePrivateFile(folder + "/clipboard", text != nullptr ? text : "");
  }

  bool GetClipboardText(const char *, std::string *text) override {
    std::string folder = PrivateFolder();
    FolderLock lock(folder);
    if (!lock.held() || !ReadPrivateFile(folder + "/clipboard", text)) return false;
    text->resize(strnlen(text->c_str(), text->size()));  // plain text ends at its first zero
    return true;
  }

  // An emptied clipboard holds no text at all, as on Windows.
  bool ClearClipboard(const char *) override {
    std::string folder = PrivateFolder();
    FolderLock lock(folder);
    return lock.held() && (unlink((folder + "/clipboard").c_str()) == 0 || errno == ENOENT);
  }

  std::intptr_t FindTopLevelWindow(const char *) override { return 0; }

  bool ShowTopLevelWindow(std::intptr_t, int) override { return false; }

  // Played by the first command-line player found on the search path; with
  // none, nothing is played.
  bool PlaySoundFile(const char *path) override {
    const char *file = path != nullptr ? path : "";
    for (const char *player : {"paplay", "aplay"}) {
      int code = RunAndWait(player, {player, file});
      if (code != -1) return code == 0;
    }
    return false;
  }

  size_t TempDirectory(char *buffer, size_t size) override {
    const char *value = getenv("TEMP");
    size_t length = value != nullptr ? strlen(value) : 0;
    if (length == 0 || length >= size) {
      if (size > 0) buffer[0] = '\0';
      return 0;
    }
    memcpy(buffer, value, length + 1);
    return length;
  }

  int RunAndWait(const char *program, const std::vector<std::string> &arguments) override {
    std::vector<char *> argv;
    for (const std::string &argument : arguments)
      argv.push_back(const_cast<char *>(argument.c_str()));
    if (argv.empty()) argv.push_back(const_cast<char *>(program));
    argv.push_back(nullptr);
    pid_t child;
    if (posix_spawnp(&child, program, nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
      if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The program as named when the search path has it, else the desktop's
  // opener for files, which hands the file to the user's text viewer.
  int ShowTextFile(const char *program, const char *file) override {
    int code = RunAndWait(program, {program, file});
    if (code != -1) return code;
    return RunAndWait("xdg-open", {"xdg-open", file});
  }

  // The file may sit in a folder others can write to (/tmp): a symbolic
  // link planted there is not followed and another user's file is refused.
  bool WriteTextFile(const char *path, const char *data, size_t size) override {
    int descriptor = open(path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0) return false;
    struct stat info;
    bool ours = fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid();
    bool written = ours && ftruncate(descriptor, 0) == 0 && WriteAll(descriptor, data, size);
    return close(descriptor) == 0 && written;
  }
};

}  // namespace

Platform &Native() {
  // Never destroyed: the unload step may still need it at process exit.
  static PosixPlatform *const native = new PosixPlatform;
  return *native;
}

}  // namespace ge::platform
