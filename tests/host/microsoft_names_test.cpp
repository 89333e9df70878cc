// The overloaded entry points under the names a Microsoft-compiler build
// gives them: each demangles to the member it stands for and leads to the
// same function as this toolchain's name.
#include <windows.h>
// dbghelp.h needs windows.h first.
#include <dbghelp.h>
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "vantrel_ge.h"

namespace {

// Drives two tests from a table of overloads. Overloads splits each text into a declaration and
// its exported names, and Demangled rebuilds from the declaration the exact text the Windows
// demangler should give. The first test compares those texts and then the export addresses; the
// second calls a few exports by name. Both get their addresses through the fixture, which holds
// the library loaded for the length of one test.
const char *const kTable[] = {
#include "overload_table.inc"
};

struct Overload {
  std::string declaration, gcc, microsoft;
};

std::vector<Overload> Overloads() {
  std::vector<Overload> all;
  for (const char *entry : kTable) {
    std::vector<std::string> fields;
    std::stringstream in(entry);
    for (std::string field; std::getline(in, field, '|');) fields.push_back(field);
    // Field 2 is not read, and the indexing is unchecked, so an entry needs its fields up to 3 on
    // 32-bit and up to 4 on 64-bit.
    all.push_back({fields[0], fields[1], sizeof(void *) == 4 ? fields[3] : fields[4]});
  }
  return all;
}

// "MatPut(Mat2DStruct m, char *name)" as the demangler writes the member:
// "public: int __thiscall Vantrel::MatPut(struct Mat2DStruct,char *)" on
// 32-bit, the static member with __ptr64 pointers on 64-bit.
std::string Demangled(const std::string &declaration) {
  std::smatch parts;
  std::regex_match(declaration, parts, std::regex(R"((\w+)\((.*)\))"));
  std::string types;
  std::stringstream in(parts[2].str());
  for (std::string parameter; std::getline(in, parameter, ',');) {
    // Drops the parameter's name, so " char *name" becomes "char *" and "Mat2DStruct m" becomes
    // "Mat2DStruct". Each parameter must be named: a lone "int" would vanish.
    parameter = std::regex_replace(parameter, std::regex(R"(^\s+|\s*\w+\s*$)"), "");
    parameter = std::regex_replace(parameter, std::regex(R"(\s*\*)"), " *");
    parameter = std::regex_replace(
        parameter, std::regex(R"(^(Mat2DStruct|StrStruct|StringStruct))"), "struct $1");
    if (sizeof(void *) == 8)
      parameter = std::regex_replace(parameter, std::regex(R"(\*)"), "* __ptr64");
    // The demangler puts no space after the comma.
    types += (types.empty() ? "" : ",") + parameter;
  }
  // An empty parameter list never enters the loop, and the demangler spells it "(void)".
  if (types.empty()) types = "void";
  const std::string member = sizeof(void *) == 4 ? "public: int __thiscall Vantrel::"
                                                 : "public: static int __cdecl Vantrel::";
  return member + parts[1].str() + "(" + types + ")";
}

class MicrosoftNames : public testing::Test {
 protected:
  void SetUp() override {
    library_ = LoadLibraryA("vantrel_ge.dll");
    ASSERT_NE(library_, nullptr);
  }
  void TearDown() override { FreeLibrary(library_); }
  template <typename F>
  F *Get(const std::string &name) {
    // Through void (*)(), the type that casts to any function type without a warning.
    return reinterpret_cast<F *>(
        reinterpret_cast<void (*)()>(GetProcAddress(library_, name.c_str())));
  }
  HMODULE library_ = nullptr;
};

TEST_F(MicrosoftNames, DemangleToTheirMemberAndLeadToTheSameFunction) {
  std::vector<Overload> overloads = Overloads();
  ASSERT_EQ(overloads.size(), std::size(kTable));
  for (const Overload &o : overloads) {
    char text[512] = {};
    ASSERT_NE(UnDecorateSymbolName(o.microsoft.c_str(), text, sizeof text, UNDNAME_COMPLETE), 0u)
        << o.microsoft;
    EXPECT_EQ(std::string(text), Demangled(o.declaration)) << o.microsoft;
    void *alias = Get<void>(o.microsoft);
    // Needed beside the next check, since two missing exports would both be null and compare
    // equal.
    EXPECT_NE(alias, nullptr) << o.microsoft;
    EXPECT_EQ(alias, Get<void>(o.gcc)) << o.declaration;
  }
}

// A call through the Microsoft name of each kind of parameter: numbers,
// texts, a double, records by value and by pointer.
TEST_F(MicrosoftNames, CallsThroughThemWork) {
  const bool is32 = sizeof(void *) == 4;
  auto name = [&](const char *w32, const char *w64) { return std::string(is32 ? w32 : w64); };
  using Create = int GE_CALL_(int);
  using ValPut = int GE_CALL_(double, char *);
  using ValGet = int GE_CALL_(double *, char *);
  using MatPut = int GE_CALL_(Mat2DStruct, char *);
  using MatGet = int GE_CALL_(Mat2DStruct *, char *);
  using ThreadBegin = int GE_CALL_(void);
  // The 32-bit names encode a __thiscall member, yet the calls pass no object: the function types
  // above decide how the arguments travel.
  auto *create =
      Get<Create>(name("?WorkspaceCreate@Vantrel@@QAEHH@Z", "?WorkspaceCreate@Vantrel@@SAHH@Z"));
  auto *valPut = Get<ValPut>(name("?ValPut@Vantrel@@QAEHNPAD@Z", "?ValPut@Vantrel@@SAHNPEAD@Z"));
  auto *valGet =
      Get<ValGet>(name("?ValGet@Vantrel@@QAEHPANPAD@Z", "?ValGet@Vantrel@@SAHPEANPEAD@Z"));
  auto *matPut = Get<MatPut>(
      name("?MatPut@Vantrel@@QAEHUMat2DStruct@@PAD@Z", "?MatPut@Vantrel@@SAHUMat2DStruct@@PEAD@Z"));
  auto *matGet = Get<MatGet>(name("?MatGet@Vantrel@@QAEHPAUMat2DStruct@@PAD@Z",
                                  "?MatGet@Vantrel@@SAHPEAUMat2DStruct@@PEAD@Z"));
  auto *begin =
      Get<ThreadBegin>(name("?ThreadBegin@Vantrel@@QAEHXZ", "?ThreadBegin@Vantrel@@SAHXZ"));
  // Stops here, because calling a null pointer would crash the whole test program.
  ASSERT_TRUE(create && valPut && valGet && matPut && matGet && begin);
  ge_ErrorMode(0);
  // Comes before the puts and gets, which name no workspace of their own.
  ASSERT_EQ(create(3), 0);
  char v[] = "v", m[] = "m";
  ASSERT_EQ(valPut(2.5, v), 0);
  double value = 0;
  ASSERT_EQ(valGet(&value, v), 0);
  EXPECT_EQ(value, 2.5);
  double values[] = {1, 2, 3, 4, 5, 6};
  Mat2DStruct record{};
  record.rows = 2;
  record.cols = 3;
  record.data = values;
  ASSERT_EQ(matPut(record, m), 0);
  Mat2DStruct back{};
  ASSERT_EQ(matGet(&back, m), 0);
  // Checks both dimensions at once: 2 * 10 + 3 is 23, while swapped ones would give 32.
  EXPECT_EQ(back.rows * 10 + back.cols, 23);
  EXPECT_EQ(back.data[5], 6);
  // The data matGet handed out is the caller's to release.
  RecordFree(back.data);
  EXPECT_EQ(begin(), 0);
  EXPECT_EQ(ThreadCloseall(), 0);
}

}  // namespace
