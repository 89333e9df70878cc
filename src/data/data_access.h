// What the data-exchange operations share: the checked workspace and list,
// the put and get index rules, and dimension checks.
#ifndef VANTREL_DATA_DATA_ACCESS_H
#define VANTREL_DATA_DATA_ACCESS_H

#include <cstddef>

#include "core_state.h"
#include "gauss_api.h"

namespace ge::data {

// The engine handle of workspace id (0 = the current one) once
// ge_CheckWorkspaceID passed it; null after the check reported.
GAUSS_Workspace *CheckedWorkspace(int id);

// The slot of argument list id (0 = the current one) once ge_CheckArglistID
// passed it; null after the check reported.
core::ArgListSlot *CheckedArgList(int id);

// The put index rule against an input list holding n arguments: 0 and n + 1
// append (engine number 0), 1..n replace that argument. False for any other
// index.
bool MapPutIndex(const GAUSS_ArgList_t *input, int index, int *engineNumber);

// The get index rule: 0 becomes the argument after the get cursor. The
// result is stored in the cursor before anything else tests it.
int ResolveGetIndex(int index);

// True when the list holds argument number n (1..count).
bool HoldsArgument(const GAUSS_ArgList_t *list, int n);

// The descriptor of argument n, which the list holds.
const GAUSS_ArgDescriptor_t &Descriptor(const GAUSS_ArgList_t *list, int n);

// True when rows and cols are not negative and rows x cols fits 32 bits.
bool ValidDimensions(int rows, int cols);

// True when the dimensions are valid and the host gave its values (or
// texts) whenever there is at least one element.
bool ValidHostBlock(int rows, int cols, const void *values);

// The descriptor of result argument `index` when the list holds it and it
// is of `type`; otherwise reports "Invalid argument" under indexCaller or
// "Invalid argument type" under typeCaller, and gives null.
const GAUSS_ArgDescriptor_t *ResultArgument(const GAUSS_ArgList_t *results, int index, int type,
                                            const char *indexCaller, const char *typeCaller);

// The number (from 0) of element (row, col) of a string array, or a report
// under caller: "Row error" for a row outside 1..rows, tested first, then
// "Column error". Returns 1 after a report.
int LocateElement(const GAUSS_StringArray_t &array, const char *caller, int row, int col,
                  size_t *element);

// Reports the own error "Invalid argument" under caller; returns 1.
int ReportInvalidArgument(const char *caller);

}  // namespace ge::data

#endif  // VANTREL_DATA_DATA_ACCESS_H
