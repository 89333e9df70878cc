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
  kCompileNotAvailable = 611,
  kUndefinedProcedure = 612,
  kInvalidRecord = 613,
  kInvalidName = 614,
  kInternalError = 615,
};

}  // namespace mtengrt

#endif  // VANTREL_ENGINE_MTENGRT_ERROR_NUMBERS_H
