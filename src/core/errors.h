// Error reporting: every failure is reported where it is detected, through
// one of the two reporters, and the status 1 they return is passed up.
#ifndef VANTREL_CORE_ERRORS_H
#define VANTREL_CORE_ERRORS_H

// Reports a failure the engine has recorded: its error number and text are
// fetched from the engine. `caller` names the operation or step. Returns 1.
int ge_ReportEngineError(const char *caller);

// Reports a failure the bridge detected itself. With errorNumber 0, `text`
// describes it; otherwise errorNumber is a C library error number whose
// description replaces `text`. Returns 1.
int ge_ReportError(int errorNumber, const char *caller, const char *text);

namespace ge::core {

// Engine error numbers the bridge sets itself before some of its own
// reports, so that the engine's error number tells the same story.
constexpr int kEngineErrorEmptyProgram = 8;
constexpr int kEngineErrorArgListNotCreated = 25;
constexpr int kEngineErrorWorkspaceNotCreated = 30;
constexpr int kEngineErrorInvalidId = 58;

// What every id check does first: LastStatus 0 and an empty error text.
void StartCheckedOperation();

// Shows a message box captioned "Vantrel_GE5" whatever the error mode is.
void ShowMessageBox(const char *text);

// Reports the own error of a capacity-checked get whose memory is too small:
// "Buffer too small: <needed> <unit> needed, <given> given". Returns 1.
int ReportBufferTooSmall(const char *caller, long long needed, long long given, const char *unit);

}  // namespace ge::core

#endif  // VANTREL_CORE_ERRORS_H
