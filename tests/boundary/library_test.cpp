// The shared library as a host loads it.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdio.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "gauss_api.h"

namespace {

// Every name the public header declares with the export macro.
std::set<std::string> DeclaredExports() {
  std::ifstream header(VANTREL_GE_HEADER);
  std::stringstream text;
  text << header.rdbuf();
  std::string source = text.str();
  std::set<std::string> names;
  // The `\s*` parts also cross line breaks, so a declaration may be split over lines. `GE_API(int)
  // ge_Exec(` yields `ge_Exec`.
  const std::regex declaration(R"(GE_API\([^)]*\)\s*(\w+)\s*\()");
  for (std::sregex_iterator it(source.begin(), source.end(), declaration), end; it != end; ++it) {
    names.insert((*it)[1]);
  }
  return names;
}

// The overloaded entry points, by the names their table gives this
// toolchain (the second field of each entry).
std::set<std::string> OverloadExports() {
  std::ifstream table(VANTREL_OVERLOAD_TABLE);
  std::stringstream text;
  text << table.rdbuf();
  std::string source = text.str();
  std::set<std::string> names;
  // A quote, a first field without quotes or bars, then the captured field between two bars:
  // `"a|b|c"` yields `b`.
  const std::regex entry(R"re("[^"|]*\|(\w+)\|)re");
  for (std::sregex_iterator it(source.begin(), source.end(), entry), end; it != end; ++it) {
    names.insert((*it)[1]);
  }
  return names;
}

// Every function the library's dynamic symbol table defines.
std::set<std::string> DefinedFunctions() {
  std::string command = std::string(VANTREL_NM) + " -D --defined-only " + VANTREL_GE_LIBRARY;
  FILE *pipe = popen(command.c_str(), "r");
  std::set<std::string> names;
  // An empty set makes the comparison with the declared names fail, so an nm that could not be
  // started does not pass as a match.
  if (pipe == nullptr) return names;
  char line[512];
  while (fgets(line, sizeof line, pipe) != nullptr) {
    char type = 0;
    char name[400] = {};
    // An nm line reads address, type letter, name. The skipped address is not counted by sscanf,
    // hence 2. T is a global function and W a weak symbol; data symbols are left out.
    if (sscanf(line, "%*s %c %399s", &type, name) == 2 && (type == 'T' || type == 'W')) {
      names.insert(name);
    }
  }
  pclose(pipe);
  return names;
}

TEST(SharedLibrary, ExportsExactlyWhatTheHeaderDeclares) {
  std::set<std::string> declared = DeclaredExports();
  // A header that cannot be opened gives an empty set, not an error, so the size is checked before
  // anything is compared.
  ASSERT_GT(declared.size(), 20u) << "the header was not read";
  EXPECT_TRUE(declared.count("ge_CreateWorkspace"));
  std::set<std::string> overloads = OverloadExports();
  EXPECT_TRUE(overloads.count("_ZN7Vantrel6MatPutE11Mat2DStructPc")) << "the table was not read";
  declared.insert(overloads.begin(), overloads.end());
  // Set equality works both ways: a declared name that is not exported fails, and so does an
  // export that nothing declares.
  EXPECT_EQ(DefinedFunctions(), declared);
}

// Holds one dlopen reference for the length of a test. Pointers from Get must not be called after
// Unload.
class LoadedLibrary {
 public:
  LoadedLibrary() : handle_(dlopen(VANTREL_GE_LIBRARY, RTLD_NOW | RTLD_LOCAL)) {}
  ~LoadedLibrary() { Unload(); }
  void Unload() {
    if (handle_ != nullptr) dlclose(handle_);
    // Clearing the handle lets a test unload early: the destructor's second Unload then closes
    // nothing.
    handle_ = nullptr;
  }
  template <typename F>
  F *Get(const char *name) {
    return reinterpret_cast<F *>(dlsym(handle_, name));
  }
  bool loaded() const { return handle_ != nullptr; }

 private:
  void *handle_;
};

TEST(SharedLibrary, EveryDeclaredOperationCanBeLookedUpByName) {
  LoadedLibrary library;
  ASSERT_TRUE(library.loaded()) << dlerror();
  for (const std::string &name : DeclaredExports()) {
    EXPECT_NE(library.Get<void()>(name.c_str()), nullptr) << name;
  }
}

// The buffers are used straight after dlopen, with no initializing call in between.
TEST(SharedLibrary, LoadingGivesTheLoadingThreadItsOutputBuffers) {
  LoadedLibrary library;
  ASSERT_TRUE(library.loaded()) << dlerror();
  auto *set = library.Get<int(const char *)>("ge_OutputBufferSet");
  auto *size = library.Get<int(int *)>("ge_OutputBufferSize");
  ASSERT_NE(set, nullptr);
  ASSERT_NE(size, nullptr);
  set("one\n");
  int length = 0;
  size(&length);
  EXPECT_EQ(length, 5);
}

// GAUSS_Initialize serves as the probe here: 0 means the engine was stopped,
// GAUSS_ERROR_ALREADY_STARTED that it was running.
TEST(SharedLibrary, UnloadingStopsAnEngineItNeverStarted) {
  ASSERT_EQ(GAUSS_Initialize(), 0);  // started behind the bridge's back
  LoadedLibrary library;
  ASSERT_TRUE(library.loaded()) << dlerror();
  EXPECT_EQ(GAUSS_Initialize(), GAUSS_ERROR_ALREADY_STARTED) << "loading starts nothing";
  library.Unload();
  EXPECT_EQ(GAUSS_Initialize(), 0) << "the unload step shut the engine down";
  // The successful probe above started the engine again, so it is stopped here for the tests that
  // follow.
  GAUSS_Shutdown();
}

TEST(SharedLibrary, UnloadingStopsTheEngineTheHostStarted) {
  LoadedLibrary library;
  ASSERT_TRUE(library.loaded()) << dlerror();
  auto *initialize = library.Get<int()>("ge_Initialize");
  ASSERT_NE(initialize, nullptr);
  EXPECT_EQ(initialize(), 0);
  // Started through the library, yet seen as running by a direct call: both use the same engine.
  EXPECT_EQ(GAUSS_Initialize(), GAUSS_ERROR_ALREADY_STARTED);
  library.Unload();
  EXPECT_EQ(GAUSS_Initialize(), 0);
  GAUSS_Shutdown();
}

}  // namespace
