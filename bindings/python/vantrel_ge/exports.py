"""Every export of include/vantrel_ge.h with its ctypes result and parameter
types: one row an export, so that a new export is one new row. A test reads
the header and checks that each declared operation has a row with the same
number and kinds of parameters.

Texts the library only reads are c_char_p (bytes); memory the library fills
is a pointer type, given a ctypes array or a NumPy array's data.
"""

from ctypes import POINTER, c_char, c_char_p, c_double, c_int, c_void_p

from .records import Mat2DStruct, StrStruct, StringStruct

INT = c_int
DOUBLE = c_double
TEXT = c_char_p  # zero-terminated text, read by the library
BUFFER = POINTER(c_char)  # bytes the library writes
INT_OUT = POINTER(c_int)
DOUBLES = POINTER(c_double)
TEXT_TABLE = POINTER(c_char_p)
INT_TABLE = POINTER(c_int)
STR_RECORD = POINTER(StrStruct)
STRING_RECORD = POINTER(StringStruct)

# name: (result type, [parameter types])
EXPORTS = {
    # Library and engine
    "ge_Initialize": (INT, []),
    "ge_Shutdown": (INT, []),
    "ge_Version": (INT, [BUFFER, INT]),
    "ge_PathGet": (INT, [BUFFER]),
    "ge_PathSet": (INT, [TEXT]),
    "ge_ProcessorInfo": (INT, [INT_OUT]),
    "ge_MissVal": (INT, [DOUBLES]),
    "ge_MissType": (INT, [DOUBLE, INT_OUT]),
    # Errors
    "ge_ErrorClear": (INT, []),
    "ge_ErrorMode": (INT, [INT]),
    "ge_ErrorGet": (INT, [BUFFER]),
    "ge_ErrorGetSized": (INT, [BUFFER, INT, INT_OUT]),
    "ge_ErrorSize": (INT, [INT_OUT]),
    # Captured output of the calling thread
    "ge_OutputBufferGet": (INT, [BUFFER, INT, INT_OUT]),
    "ge_OutputBufferClear": (INT, []),
    "ge_OutputBufferSet": (INT, [TEXT]),
    "ge_OutputBufferSize": (INT, [INT_OUT]),
    # Workspaces
    "ge_CreateWorkspace": (INT, [INT, TEXT]),
    "ge_ClearWorkspace": (INT, [INT]),
    "ge_SetWorkspace": (INT, [INT]),
    "gegetworkspacehandle": (c_void_p, [INT]),
    # Argument lists
    "ge_CreateArgList": (INT, [INT]),
    "ge_ClearArgList": (INT, [INT]),
    "ge_SetArgList": (INT, [INT]),
    "ge_ArgInfo": (INT, [INT, INT, INT_OUT, INT_OUT, INT_OUT, INT_OUT, INT_OUT]),
    # Running code
    "ge_Exec": (INT, [TEXT, INT, INT, INT]),
    "ge_ExecProc": (INT, [TEXT, INT, INT, INT, INT]),
    # Batches and thread control
    "ge_ThreadSet": (INT, [INT, TEXT, INT]),
    "ge_ThreadClose": (INT, [INT]),
    "ge_ThreadCloseall": (INT, []),
    "ge_ThreadDetach": (INT, [INT]),
    "ge_ThreadInfo": (INT, [INT, INT_OUT, INT_OUT, INT_OUT]),
    "ge_ThreadSafe": (INT, [INT]),
    "ge_ThreadType": (INT, [INT]),
    # Keyboard feed
    "ge_WorkThread": (INT, [INT, INT, INT]),
    # Matrices
    "ge_MatPut": (INT, [TEXT, INT, INT, DOUBLES]),
    "ge_MatPutArg": (INT, [INT, INT, INT, INT, DOUBLES]),
    "ge_MatSize": (INT, [TEXT, INT_OUT, INT_OUT]),
    "ge_MatGet": (INT, [TEXT, DOUBLES]),
    "ge_MatGetSized": (INT, [TEXT, DOUBLES, INT, INT_OUT, INT_OUT]),
    "ge_MatGetArg": (INT, [INT, INT, DOUBLES]),
    "ge_MatGetArgSized": (INT, [INT, INT, DOUBLES, INT, INT_OUT, INT_OUT]),
    # Strings
    "ge_StrPut": (INT, [TEXT, TEXT]),
    "ge_StrPutArg": (INT, [INT, INT, TEXT]),
    "ge_StrSize": (INT, [TEXT, INT_OUT]),
    "ge_StrGet": (INT, [TEXT, BUFFER]),
    "ge_StrGetSized": (INT, [TEXT, BUFFER, INT, INT_OUT]),
    "ge_StrGetArg": (INT, [INT, INT, BUFFER]),
    "ge_StrGetArgSized": (INT, [INT, INT, BUFFER, INT, INT_OUT]),
    # String arrays
    "ge_StrArrayPut": (INT, [TEXT, INT, INT, TEXT, INT_TABLE]),
    "ge_StrArrayPutArg": (INT, [INT, INT, INT, INT, TEXT, INT_TABLE]),
    "gestrarrayput": (INT, [TEXT, INT, INT, TEXT_TABLE]),
    "gestrarrayputarg": (INT, [INT, INT, INT, INT, TEXT_TABLE]),
    "ge_StrArrayGet": (INT, [TEXT, INT, INT, BUFFER, INT_OUT]),
    "ge_StrArrayGetSized": (INT, [TEXT, INT, INT, BUFFER, INT, INT_OUT, INT_OUT]),
    "ge_StrArrayGetArg": (INT, [INT, INT, INT, INT, BUFFER, INT_OUT]),
    "ge_StrArrayGetArgSized": (INT, [INT, INT, INT, INT, BUFFER, INT, INT_OUT, INT_OUT]),
    "gestrarrayget": (INT, [TEXT, STR_RECORD]),
    "gestrarraygetsized": (INT, [TEXT, STR_RECORD, INT, INT, INT_OUT, INT_OUT]),
    "gestrarraygetarg": (INT, [INT, INT, STR_RECORD]),
    "gestrarraygetargsized": (INT, [INT, INT, STR_RECORD, INT, INT, INT_OUT, INT_OUT]),
    # Symbols
    "ge_GlobalExist": (INT, [TEXT, INT_OUT]),
    "ge_SymGet": (INT, [TEXT, INT_OUT, INT_OUT, INT_OUT, INT_OUT, INT_OUT]),
    "ge_GlobalClear": (INT, [TEXT]),
    "ge_GlobalToGlobal": (INT, [INT, TEXT, INT, TEXT, INT]),
    "ge_GlobalToArg": (INT, [INT, INT, INT, TEXT, INT]),
    "ge_ArgToArg": (INT, [INT, INT, INT, INT, INT]),
    "ge_ArgToGlobal": (INT, [INT, TEXT, INT, INT, INT]),
    # Signal flag
    "ge_SignalSet": (INT, [DOUBLES]),
    "ge_SignalGet": (INT, [DOUBLES]),
    "ge_SignalClear": (INT, [DOUBLES]),
    # Display and the engine's output file; helpers engine code calls
    "ge_Display": (INT, []),
    "ge_BufferShow": (INT, [TEXT]),
    "ge_Output": (INT, [TEXT]),
    "play_sound": (INT, [DOUBLES, TEXT]),
    "show_window": (INT, [DOUBLES, TEXT, DOUBLES]),
    # Clipboard; helpers engine code calls
    "matrix_to_string": (INT, [DOUBLES, BUFFER, TEXT, DOUBLES, DOUBLES]),
    "clear_clipboard": (INT, [DOUBLES]),
    "copy_matrix_to_clipboard": (INT, [DOUBLES, DOUBLES, DOUBLES, DOUBLES]),
    "copy_string_to_clipboard": (INT, [DOUBLES, TEXT]),
    "ge_Clear": (INT, []),
    "ClipboardClear": (INT, []),
    "geclear": (INT, []),
    "ge_Copy": (INT, [TEXT]),
    "gecopy": (INT, [TEXT]),
    "paste_from_clipboard": (INT, [DOUBLES, BUFFER, DOUBLES]),
    "ge_Paste": (INT, [TEXT]),
    "gepaste": (INT, [TEXT]),
    # Record entry points (the overloads of class Vantrel are C++ members,
    # bound by their decorated names where a host needs them)
    "ArgInfo": (INT, [INT, INT, INT_OUT, INT_OUT, INT_OUT, INT_OUT, INT_OUT]),
    "ArgType": (INT, [INT, INT, INT_OUT]),
    "ArgListCreate": (INT, [INT]),
    "ArgListClear": (INT, [INT]),
    "ArgListSet": (INT, [INT]),
    "SymInfo": (INT, [TEXT, INT_OUT, INT_OUT, INT_OUT, INT_OUT, INT_OUT]),
    "SymType": (INT, [TEXT, INT_OUT]),
    "SymClear": (INT, [TEXT]),
    "ExecCode": (INT, [TEXT]),
    "ThreadEnd": (INT, []),
    "ThreadClose": (INT, [INT]),
    "ThreadCloseall": (INT, []),
    "ThreadDetach": (INT, [INT]),
    "ThreadInfo": (INT, [INT, INT_OUT, INT_OUT, INT_OUT]),
    "ThreadSafe": (INT, [INT]),
    "ThreadType": (INT, [INT]),
    "WorkspaceSet": (INT, [INT]),
    "ErrorClear": (INT, []),
    "ErrorMode": (INT, [INT]),
    "ErrorSize": (INT, [INT_OUT]),
    "OutputClear": (INT, []),
    "OutputSize": (INT, [INT_OUT]),
    "OutputSet": (INT, [TEXT]),
    "ClipboardCopy": (INT, [TEXT]),
    "ClipboardPaste": (INT, [TEXT]),
    "PathSet": (INT, [TEXT]),
    "ProcessorInfo": (INT, [INT_OUT]),
    "MissVal": (INT, [DOUBLES]),
    "MissType": (INT, [DOUBLE, INT_OUT]),
    "VantrelVsn": (INT, [BUFFER, INT]),
    "MatVal": (INT, [DOUBLES, Mat2DStruct, INT, INT]),
    "StrArrayString": (INT, [STRING_RECORD, StrStruct, INT, INT]),
    "ErrorGet": (INT, [STRING_RECORD]),
    "OutputGet": (INT, [STRING_RECORD]),
    "PathGet": (INT, [STRING_RECORD]),
    "SignalGet": (INT, [INT_OUT]),
    "SignalSet": (INT, []),
    "SignalClear": (INT, []),
    "RecordFree": (INT, [c_void_p]),
}


def bind(library, exports=EXPORTS):
    """Sets restype and argtypes of every export found in the loaded library
    and gives the names that it lacks."""
    missing = []
    for name, (result, parameters) in exports.items():
        try:
            function = getattr(library, name)
        except AttributeError:
            missing.append(name)
            continue
        function.restype = result
        function.argtypes = list(parameters)
    return missing

