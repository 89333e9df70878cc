// The engine's two input hooks, which hand the host-fed character to engine
// programs that ask for a key, and the setters the keyboard feed uses.
#ifndef VANTREL_EXEC_INPUT_HOOKS_H
#define VANTREL_EXEC_INPUT_HOOKS_H

namespace ge::exec {

// The blocking hook's time-out after load, in milliseconds.
constexpr int kDefaultInputTimeout = 10000;
// How long the blocking hook sleeps between polls, and what each poll adds
// to its counted wait.
constexpr int kInputPollMilliseconds = 50;

// Create and destroy InputMutex (the load and unload steps).
void CreateInputMutex();
void DestroyInputMutex();

// Installs the four engine hooks for the calling thread, in the order the
// engine expects: input, blocking input, output, error output.
void InstallEngineHooks();

}  // namespace ge::exec

// Store the pending character (0 clears it) or the blocking hook's time-out
// (0 or less waits without limit). Return 0.
int ge_SetInputChar(int code);
int ge_SetInputTimeout(int milliseconds);

// The non-blocking input hook: the pending character or 0, after one yield
// and a cancellation point.
int ge_HookInputChar();

// The blocking input hook: polls every 50 ms for the pending character until
// one arrives or the counted wait passes the time-out (then reports
// "Time out period expired" and returns 0).
int keyw();

#endif  // VANTREL_EXEC_INPUT_HOOKS_H
