// The engine's error numbers. The texts for them are kept in errors.cpp, in
// one table. Tests include this header to name the numbers they expect.
#ifndef VANTREL_ENGINE_MTENGRT_ERROR_NUMBERS_H
#define VANTREL_ENGINE_MTENGRT_ERROR_NUMBERS_H

#include "gauss_api.h"

namespace mtengrt {

enum ErrorCode : int {
  kNoError = 0,

  // Numbers the bridge sets itself with GAUSS_SetError; the engine only
  // knows their texts.
  kEmptyProgramText = 8,
  kArgListNotCreated = 25,
  kWorkspaceNotCreated = 30,
  kInvalidId = 58,

  // Life and home.
  kAlreadyStarted = GAUSS_ERROR_ALREADY_STARTED,  // 482
  kPathTooLong = GAUSS_ERROR_PATH_TOO_LONG,       // 483

  // The engine's own failures of the data side. The interpreter adds its
  // compile and runtime errors from 700 on.
  kNotInitialized = 600,
  kUnknownWorkspace = 601,
  kUnknownArgList = 602,
  kUnknownProgram = 603,
  kUndefinedSymbol = 604,
  kWrongSymbolType = 605,
  kArgNumberOutOfRange = 606,
  kArgHoldsNoValue = 607,
  kInvalidDimensions = 608,
  kOutOfMemory = 609,
  kNullArgument = 610,
  // 611 is no longer used (it meant "no interpreter in this build").
  kUndefinedProcedure = 612,
  kInvalidRecord = 613,
  kInvalidName = 614,
  kInternalError = 615,

  // Compile errors of program text and compiled files.
  kSyntaxError = 700,
  kNestingTooDeep = 701,
  kMisplacedStatement = 702,
  kBadCompiledFile = 703,
  kCompiledFileVersion = 704,
  kFileError = 705,

  // Runtime errors of programs.
  kUndefinedVariable = 710,
  kUndefinedFunction = 711,
  kArgumentCount = 712,
  kResultCount = 713,
  kTypeMismatch = 714,
  kNonconformable = 715,
  kIndexOutOfRange = 716,
  kSingularMatrix = 717,
  kNotPositiveDefinite = 718,
  kDivisionByZero = 719,
  kZeroStep = 720,
  kBadArgument = 721,
  kLibraryNotFound = 722,
  kForeignFunctionNotFound = 723,
  kStepBudgetExhausted = 724,
  kTooLarge = 725,
  kOutputFileNotNamed = 726,
  // The run's stop was requested (MTENGRT_WatchStop).
  kRunStopped = 727,
};

}  // namespace mtengrt

#endif  // VANTREL_ENGINE_MTENGRT_ERROR_NUMBERS_H
