// Engine code given as one text: program text, a source-file path or a
// compiled-file path. Classified, checked, compiled or loaded, and executed
// in a workspace, on the calling thread.
#ifndef VANTREL_EXEC_EVALUATION_H
#define VANTREL_EXEC_EVALUATION_H

// What a text is: S program text, F source file, G compiled file.
enum class ProgramKind : char { kText = 'S', kSourceFile = 'F', kCompiledFile = 'G' };

// Checks the workspace, classifies the text and runs it. The text may be
// changed in place (carriage returns become blanks). 0, or 1 after a report.
int ge_EvalProgram(char *text, int threadSafe, int workspace);

// "run ..." is program text; text naming ".gcg" anywhere is a compiled file;
// a drive-letter path ("c:\...") is a source file; anything else is program
// text. Reports nothing.
ProgramKind ge_ClassifyProgram(const char *text);

// Refuses the empty text; turns each carriage return, and the character
// after it, into blanks. 0, or 1 after a report.
int ge_CheckProgramText(char *text);

// Compile (or load) and execute in a workspace whose id was checked.
int ge_EvalString(const char *text, int threadSafe, int workspace);
int ge_EvalFile(const char *path, int threadSafe, int workspace);
int ge_EvalCompiledFile(const char *path, int threadSafe, int workspace);

namespace ge::exec {
// Releases an engine program; shaped as a thread cleanup handler, so that a
// program is released also when its thread is cancelled while it runs.
void ReleaseProgram(void *program);
}  // namespace ge::exec

#endif  // VANTREL_EXEC_EVALUATION_H
