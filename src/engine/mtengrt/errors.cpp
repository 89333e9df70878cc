/*
 * Turns error numbers into texts and keeps each thread's current error number with an optional
 * detail. A failure raised through Fail travels as an EngineError, and its text is looked up in
 * one constant table only when asked for. Number and detail are always set together, so a detail
 * is handed out only for the number it was stored with. Texts written to a caller's buffer are cut
 * to its size and terminated, and a number without an entry gets a text built on the spot.
 */
#include "errors.h"

#include <cstring>
#include <string>

namespace mtengrt {
namespace {

struct ErrorEntry {
  int number;
  const char *text;
};

// The one table of error texts. Each must fit GAUSS_ERROR_TEXT_SIZE with its
// terminator (checked below), so GAUSS_ErrorText never has to cut them.
constexpr ErrorEntry kErrorTable[] = {
    {kNoError, "No error"},
    {kEmptyProgramText, "Program text is empty"},
    {kArgListNotCreated, "Argument list not created"},
    {kWorkspaceNotCreated, "Workspace not created"},
    {kInvalidId, "Invalid id"},
    {kAlreadyStarted, "Engine already started"},
    {kPathTooLong, "Path too long"},
    {kNotInitialized, "Engine not initialized"},
    {kUnknownWorkspace, "Unknown workspace handle"},
    {kUnknownArgList, "Unknown argument list handle"},
    {kUnknownProgram, "Unknown program handle"},
    {kUndefinedSymbol, "Undefined symbol"},
    {kWrongSymbolType, "Symbol is of another type"},
    {kArgNumberOutOfRange, "Argument number out of range"},
    {kArgHoldsNoValue, "Argument holds no value"},
    {kInvalidDimensions, "Invalid dimensions or size too large"},
    {kOutOfMemory, "Out of memory"},
    {kNullArgument, "Null pointer argument"},
    {kUndefinedProcedure, "Undefined procedure"},
    {kInvalidRecord, "Record not made by this engine or damaged"},
    {kInvalidName, "Invalid symbol name"},
    {kInternalError, "Internal engine error"},
    {kSyntaxError, "Syntax error"},
    {kNestingTooDeep, "Program nested too deeply"},
    {kMisplacedStatement, "Statement not allowed here"},
    {kBadCompiledFile, "Not a compiled file of this engine, or damaged"},
    {kCompiledFileVersion, "Compiled file of an unsupported format version"},
    {kFileError, "File cannot be read or written"},
    {kUndefinedVariable, "Undefined symbol"},
    {kUndefinedFunction, "Undefined function or procedure"},
    {kArgumentCount, "Wrong number of arguments"},
    {kResultCount, "Wrong number of results"},
    {kTypeMismatch, "Type mismatch"},
    {kNonconformable, "Matrices not conformable"},
    {kIndexOutOfRange, "Index out of range"},
    {kSingularMatrix, "Matrix singular"},
    {kNotPositiveDefinite, "Matrix not positive definite"},
    {kDivisionByZero, "Remainder by zero"},
    {kZeroStep, "Loop step is zero"},
    {kBadArgument, "Invalid argument to a built-in function"},
    {kLibraryNotFound, "Library cannot be loaded"},
    {kForeignFunctionNotFound, "Function not found in the loaded libraries"},
    {kStepBudgetExhausted, "Execution step budget exhausted"},
    {kTooLarge, "Result too large"},
    {kOutputFileNotNamed, "No output file named"},
    {kRunStopped, "Run stopped on request"},
};

// Evaluated by the compiler, so a text that is too long stops the build. The extra one is the
// terminator: "No error" has 8 characters and needs 9 bytes.
constexpr bool TextsFitBuffer() {
  for (const ErrorEntry &entry : kErrorTable) {
    std::size_t length = 0;
    while (entry.text[length] != '\0') ++length;
    if (length + 1 > GAUSS_ERROR_TEXT_SIZE) return false;
  }
  return true;
}
static_assert(TextsFitBuffer(), "every error text fits the error text buffer");

// Trivially destructible, so it costs nothing at thread exit on any platform.
thread_local int t_errorNumber = kNoError;
// The detail of t_errorNumber; empty for none. A fixed buffer, trivially
// destructible like the number.
thread_local char t_errorDetail[GAUSS_ERROR_TEXT_SIZE] = {};

}  // namespace

int ThreadError() noexcept { return t_errorNumber; }

void SetThreadError(int number) noexcept {
  t_errorNumber = number;
  // An empty first byte marks the detail as absent. Without this, a detail left by an earlier
  // error with the same number would be reported for the new one.
  t_errorDetail[0] = '\0';
}

// Copies the detail, so the caller's string need not outlive the call. Null sets the number alone,
// and a longer detail is cut to leave room for the terminator.
void SetThreadError(int number, const char *detail) noexcept {
  t_errorNumber = number;
  t_errorDetail[0] = '\0';
  if (detail == nullptr) return;
  std::size_t length = std::strlen(detail);
  if (length > sizeof t_errorDetail - 1) length = sizeof t_errorDetail - 1;
  std::memcpy(t_errorDetail, detail, length);
  t_errorDetail[length] = '\0';
}

// Gives null when `number` is not the thread's current error or has no detail. The pointer leads
// into the thread's own buffer, which the next SetThreadError on this thread overwrites.
const char *ThreadErrorDetail(int number) noexcept {
  if (number != t_errorNumber || t_errorDetail[0] == '\0') return nullptr;
  return t_errorDetail;
}

// Gives null for a number without an entry, such as the retired 611. The texts are string
// literals, so the pointer stays valid after the call.
const char *FindErrorText(int number) noexcept {
  for (const ErrorEntry &entry : kErrorTable) {
    if (entry.number == number) return entry.text;
  }
  return nullptr;
}

void WriteErrorText(int number, char *buffer, std::size_t bufferSize) noexcept {
  if (buffer == nullptr || bufferSize == 0) return;
  // "Unknown error " and at most 11 characters of a 32-bit number.
  char unknown[40];
  const char *text = FindErrorText(number);
  if (text == nullptr) {
    // Built by hand: no allocation, and no dependence on a C library's
    // snprintf conformance on older Windows runtimes.
    const char prefix[] = "Unknown error ";
    // Copies the 14 characters without their terminator, because the sign and digits follow
    // directly.
    std::memcpy(unknown, prefix, sizeof prefix - 1);
    char digits[12];
    std::size_t count = 0;
    // Work on the magnitude in a wider type, so INT_MIN needs no care.
    long long magnitude = number;
    const bool negative = magnitude < 0;
    if (negative) magnitude = -magnitude;
    // Digits come out lowest first: -42 stores '2', then '4', and the copy below runs backwards to
    // give "Unknown error -42".
    do {
      digits[count++] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    std::size_t at = sizeof prefix - 1;
    if (negative) unknown[at++] = '-';
    while (count > 0) unknown[at++] = digits[--count];
    unknown[at] = '\0';
    text = unknown;
  }
  std::size_t length = std::strlen(text);
  // With a buffer of 5 bytes, "No error" becomes "No e" and the terminator.
  if (length > bufferSize - 1) length = bufferSize - 1;
  std::memcpy(buffer, text, length);
  buffer[length] = '\0';
}

const char *EngineError::what() const noexcept {
  const char *text = FindErrorText(number_);
  // The fallback is a fixed literal, because what() returns a bare pointer and has no buffer in
  // which to build a text with the number.
  return text != nullptr ? text : "engine error";
}

// Never returns, so callers use it as a check with no return after it. Calling it where the
// exception would leave a noexcept function ends the process.
void Fail(int number) { throw EngineError(number); }

}  // namespace mtengrt
