Attribute VB_Name = "VantrelGE"
' Declarations of every export of vantrel_ge.dll, for spreadsheet macro hosts.
' Written by scripts/macro-declarations.py from include/vantrel_ge.h and
' cmake/overload_exports.cmake: do not edit; run the script again instead.
' The header says what each operation does. Texts are passed ByVal As String
' (the host hands the DLL an ANSI copy); a buffer the DLL fills is a String
' sized beforehand, e.g. String$(2048, vbNullChar). The overloads of class
' Vantrel are bound by their Microsoft-compiler names under an alias each.
' Records passed by value: 64-bit hosts pass a pointer to a copy, so they are
' declared ByRef there; 32-bit hosts cannot pass a record by value, so its
' bytes go as by-value Longs behind a wrapper of the same name and form.
Option Explicit

#If VBA7 Then
#If Win64 Then
' ---- 64-bit hosts: the 64-bit DLL ----

Public Type Mat2DStruct
    name(0 To 79) As Byte
    rows As Long
    cols As Long
    attr As Long
    data As LongPtr
End Type

Public Type StrStruct
    name(0 To 79) As Byte
    rows As Long
    cols As Long
    texts As LongPtr
    block As LongPtr
End Type

Public Type StringStruct
    name(0 To 79) As Byte
    length As Long
    text As LongPtr
End Type

' Library and engine
Public Declare PtrSafe Function ge_Initialize Lib "vantrel_ge.dll" () As Long
Public Declare PtrSafe Function ge_Shutdown Lib "vantrel_ge.dll" () As Long
Public Declare PtrSafe Function ge_Version Lib "vantrel_ge.dll" (ByVal buffer As String, _
    ByVal size As Long) As Long
Public Declare PtrSafe Function ge_PathGet Lib "vantrel_ge.dll" (ByVal buffer As String) As Long
Public Declare PtrSafe Function ge_PathSet Lib "vantrel_ge.dll" (ByVal path As String) As Long
Public Declare PtrSafe Function ge_ProcessorInfo Lib "vantrel_ge.dll" (ByRef count As Long) As Long
Public Declare PtrSafe Function ge_MissVal Lib "vantrel_ge.dll" (ByRef value As Double) As Long
Public Declare PtrSafe Function ge_MissType Lib "vantrel_ge.dll" (ByVal value As Double, _
    ByRef isMissing As Long) As Long

' Errors
Public Declare PtrSafe Function ge_ErrorClear Lib "vantrel_ge.dll" () As Long
Public Declare PtrSafe Function ge_ErrorMode Lib "vantrel_ge.dll" (ByVal mode As Long) As Long
Public Declare PtrSafe Function ge_ErrorGet Lib "vantrel_ge.dll" (ByVal buffer As String) As Long
Public Declare PtrSafe Function ge_ErrorGetSized Lib "vantrel_ge.dll" (ByVal buffer As String, _
    ByVal bufferSize As Long, ByRef neededSize As Long) As Long
Public Declare PtrSafe Function ge_ErrorSize Lib "vantrel_ge.dll" (ByRef size As Long) As Long

' Captured output of the calling thread
Public Declare PtrSafe Function ge_OutputBufferGet Lib "vantrel_ge.dll" (ByVal buffer As String, _
    ByVal bufferSize As Long, ByRef neededSize As Long) As Long
Public Declare PtrSafe Function ge_OutputBufferClear Lib "vantrel_ge.dll" () As Long
Public Declare PtrSafe Function ge_OutputBufferSet Lib "vantrel_ge.dll" (ByVal text As String) As Long
Public Declare PtrSafe Function ge_OutputBufferSize Lib "vantrel_ge.dll" (ByRef size As Long) As Long

' Workspaces
Public Declare PtrSafe Function ge_CreateWorkspace Lib "vantrel_ge.dll" (ByVal id As Long, _
    ByVal name As String) As Long
Public Declare PtrSafe Function ge_ClearWorkspace Lib "vantrel_ge.dll" (ByVal id As Long) As Long
Public Declare PtrSafe Function ge_SetWorkspace Lib "vantrel_ge.dll" (ByVal id As Long) As Long
Public Declare PtrSafe Function gegetworkspacehandle Lib "vantrel_ge.dll" (ByVal id As Long) As LongPtr

' Argument lists
Public Declare PtrSafe Function ge_CreateArgList Lib "vantrel_ge.dll" (ByVal id As Long) As Long
Public Declare PtrSafe Function ge_ClearArgList Lib "vantrel_ge.dll" (ByVal id As Long) As Long
Public Declare PtrSafe Function ge_SetArgList Lib "vantrel_ge.dll" (ByVal id As Long) As Long
Public Declare PtrSafe Function ge_ArgInfo Lib "vantrel_ge.dll" (ByVal id As Long, _
    ByVal index As Long, ByRef kind As Long, ByRef rows As Long, ByRef cols As Long, _
    ByRef size As Long, ByRef attr As Long) As Long

' Running code
Public Declare PtrSafe Function ge_Exec Lib "vantrel_ge.dll" (ByVal text As String, _
    ByVal inputList As Long, ByVal resultList As Long, ByVal execType As Long) As Long
Public Declare PtrSafe Function ge_ExecProc Lib "vantrel_ge.dll" (ByVal procName As String, _
    ByVal inputList As Long, ByVal resultList As Long, ByVal threadSafeFlag As Long, _
    ByVal workspace As Long) As Long

' Batches and thread control
Public Declare PtrSafe Function ge_ThreadSet Lib "vantrel_ge.dll" (ByVal kind As Long, _
    ByVal name As String, ByVal argIndex As Long) As Long
Public Declare PtrSafe Function ge_ThreadClose Lib "vantrel_ge.dll" (ByVal slot As Long) As Long
Public Declare PtrSafe Function ge_ThreadCloseall Lib "vantrel_ge.dll" () As Long
Public Declare PtrSafe Function ge_ThreadDetach Lib "vantrel_ge.dll" (ByVal slot As Long) As Long
Public Declare PtrSafe Function ge_ThreadInfo Lib "vantrel_ge.dll" (ByVal slot As Long, _
    ByRef exists As Long, ByRef detached As Long, ByRef finished As Long) As Long
Public Declare PtrSafe Function ge_ThreadSafe Lib "vantrel_ge.dll" (ByVal flag As Long) As Long
Public Declare PtrSafe Function ge_ThreadType Lib "vantrel_ge.dll" (ByVal flag As Long) As Long

' Keyboard feed
Public Declare PtrSafe Function ge_WorkThread Lib "vantrel_ge.dll" (ByVal mode As Long, _
    ByVal value As Long, ByVal spare As Long) As Long

' Signal flag
Public Declare PtrSafe Function ge_SignalSet Lib "vantrel_ge.dll" (ByRef result As Double) As Long
Public Declare PtrSafe Function ge_SignalGet Lib "vantrel_ge.dll" (ByRef result As Double) As Long
Public Declare PtrSafe Function ge_SignalClear Lib "vantrel_ge.dll" (ByRef result As Double) As Long

' Display and the engine's output file
Public Declare PtrSafe Function ge_Display Lib "vantrel_ge.dll" () As Long
Public Declare PtrSafe Function ge_BufferShow Lib "vantrel_ge.dll" (ByVal text As String) As Long
Public Declare PtrSafe Function ge_Output Lib "vantrel_ge.dll" (ByVal mode As String) As Long
Public Declare PtrSafe Function play_sound Lib "vantrel_ge.dll" (ByRef result As Double, _
    ByVal file As String) As Long
Public Declare PtrSafe Function show_window Lib "vantrel_ge.dll" (ByRef result As Double, _
    ByVal title As String, ByRef command As Double) As Long

' Matrices
Public Declare PtrSafe Function ge_MatPut Lib "vantrel_ge.dll" (ByVal name As String, _
    ByVal rows As Long, ByVal cols As Long, ByRef data As Double) As Long
Public Declare PtrSafe Function ge_MatPutArg Lib "vantrel_ge.dll" (ByVal list As Long, _
    ByVal index As Long, ByVal rows As Long, ByVal cols As Long, ByRef data As Double) As Long
Public Declare PtrSafe Function ge_MatSize Lib "vantrel_ge.dll" (ByVal name As String, _
    ByRef rows As Long, ByRef cols As Long) As Long
Public Declare PtrSafe Function ge_MatGet Lib "vantrel_ge.dll" (ByVal name As String, _
    ByRef data As Double) As Long
Public Declare PtrSafe Function ge_MatGetSized Lib "vantrel_ge.dll" (ByVal name As String, _
    ByRef data As Double, ByVal capacity As Long, ByRef rows As Long, ByRef cols As Long) As Long
Public Declare PtrSafe Function ge_MatGetArg Lib "vantrel_ge.dll" (ByVal list As Long, _
    ByVal index As Long, ByRef data As Double) As Long
Public Declare PtrSafe Function ge_MatGetArgSized Lib "vantrel_ge.dll" (ByVal list As Long, _
    ByVal index As Long, ByRef data As Double, ByVal capacity As Long, ByRef rows As Long, _
    ByRef cols As Long) As Long

' Strings
Public Declare PtrSafe Function ge_StrPut Lib "vantrel_ge.dll" (ByVal name As String, _
    ByVal text As String) As Long
Public Declare PtrSafe Function ge_StrPutArg Lib "vantrel_ge.dll" (ByVal list As Long, _
    ByVal index As Long, ByVal text As String) As Long
Public Declare PtrSafe Function ge_StrSize Lib "vantrel_ge.dll" (ByVal name As String, _
    ByRef size As Long) As Long
Public Declare PtrSafe Function ge_StrGet Lib "vantrel_ge.dll" (ByVal name As String, _
    ByVal buffer As String) As Long
Public Declare PtrSafe Function ge_StrGetSized Lib "vantrel_ge.dll" (ByVal name As String, _
    ByVal buffer As String, ByVal bufferSize As Long, ByRef neededSize As Long) As Long
Public Declare PtrSafe Function ge_StrGetArg Lib "vantrel_ge.dll" (ByVal list As Long, _
    ByVal index As Long, ByVal buffer As String) As Long
Public Declare PtrSafe Function ge_StrGetArgSized Lib "vantrel_ge.dll" (ByVal list As Long, _
    ByVal index As Long, ByVal buffer As String, ByVal bufferSize As Long, ByRef neededSize As Long) As Long

' String arrays
Public Declare PtrSafe Function ge_StrArrayPut Lib "vantrel_ge.dll" (ByVal name As String, _
    ByVal rows As Long, ByVal cols As Long, ByVal block As String, ByRef lengths As Long) As Long
Public Declare PtrSafe Function ge_StrArrayPutArg Lib "vantrel_ge.dll" (ByVal list As Long, _
    ByVal index As Long, ByVal rows As Long, ByVal cols As Long, ByVal block As String, _
    ByRef lengths As Long) As Long
Public Declare PtrSafe Function gestrarrayput Lib "vantrel_ge.dll" (ByVal name As String, _
    ByVal rows As Long, ByVal cols As Long, ByRef texts As LongPtr) As Long
Public Declare PtrSafe Function gestrarrayputarg Lib "vantrel_ge.dll" (ByVal list As Long, _
    ByVal index As Long, ByVal rows As Long, ByVal cols As Long, ByRef texts As LongPtr) As Long
Public Declare PtrSafe Function ge_StrArrayGet Lib "vantrel_ge.dll" (ByVal name As String, _
    ByVal row As Long, ByVal col As Long, ByVal buffer As String, ByRef length As Long) As Long
Public Declare PtrSafe Function ge_StrArrayGetSized Lib "vantrel_ge.dll" (ByVal name As String, _
    ByVal row As Long, ByVal col As Long, ByVal buffer As String, ByVal bufferSize As Long, _
    ByRef length As Long, ByRef neededSize As Long) As Long
Public Declare PtrSafe Function ge_StrArrayGetArg Lib "vantrel_ge.dll" (ByVal list As Long, _
    ByVal index As Long, ByVal row As Long, ByVal col As Long, ByVal buffer As String, _
    ByRef length As Long) As Long
Public Declare PtrSafe Function ge_StrArrayGetArgSized Lib "vantrel_ge.dll" (ByVal list As Long, _
    ByVal index As Long, ByVal row As Long, ByVal col As Long, ByVal buffer As String, _
    ByVal bufferSize As Long, ByRef length As Long, ByRef neededSize As Long) As Long
Public Declare PtrSafe Function gestrarrayget Lib "vantrel_ge.dll" (ByVal name As String, _
    ByRef record As StrStruct) As Long
Public Declare PtrSafe Function gestrarraygetsized Lib "vantrel_ge.dll" (ByVal name As String, _
    ByRef record As StrStruct, ByVal textsCapacity As Long, ByVal blockSize As Long, _
    ByRef neededTexts As Long, ByRef neededBlock As Long) As Long
Public Declare PtrSafe Function gestrarraygetarg Lib "vantrel_ge.dll" (ByVal list As Long, _
    ByVal index As Long, ByRef record As StrStruct) As Long
Public Declare PtrSafe Function gestrarraygetargsized Lib "vantrel_ge.dll" (ByVal list As Long, _
    ByVal index As Long, ByRef record As StrStruct, ByVal textsCapacity As Long, _
    ByVal blockSize As Long, ByRef neededTexts As Long, ByRef neededBlock As Long) As Long

' Symbols
Public Declare PtrSafe Function ge_GlobalExist Lib "vantrel_ge.dll" (ByVal name As String, _
    ByRef kind As Long) As Long
Public Declare PtrSafe Function ge_SymGet Lib "vantrel_ge.dll" (ByVal name As String, _
    ByRef kind As Long, ByRef rows As Long, ByRef cols As Long, ByRef size As Long, _
    ByRef attr As Long) As Long
Public Declare PtrSafe Function ge_GlobalClear Lib "vantrel_ge.dll" (ByVal name As String) As Long
Public Declare PtrSafe Function ge_GlobalToGlobal Lib "vantrel_ge.dll" (ByVal toWorkspace As Long, _
    ByVal toName As String, ByVal fromWorkspace As Long, ByVal fromName As String, _
    ByVal copy As Long) As Long
Public Declare PtrSafe Function ge_GlobalToArg Lib "vantrel_ge.dll" (ByVal list As Long, _
    ByVal index As Long, ByVal workspace As Long, ByVal name As String, ByVal copy As Long) As Long
Public Declare PtrSafe Function ge_ArgToArg Lib "vantrel_ge.dll" (ByVal toList As Long, _
    ByVal toIndex As Long, ByVal fromList As Long, ByVal fromIndex As Long, ByVal copy As Long) As Long
Public Declare PtrSafe Function ge_ArgToGlobal Lib "vantrel_ge.dll" (ByVal workspace As Long, _
    ByVal name As String, ByVal list As Long, ByVal index As Long, ByVal copy As Long) As Long

' Host record entry points
Public Declare PtrSafe Function ArgInfo Lib "vantrel_ge.dll" (ByVal id As Long, _
    ByVal index As Long, ByRef kind As Long, ByRef rows As Long, ByRef cols As Long, _
    ByRef size As Long, ByRef attr As Long) As Long
Public Declare PtrSafe Function ArgType Lib "vantrel_ge.dll" (ByVal id As Long, _
    ByVal index As Long, ByRef kind As Long) As Long
Public Declare PtrSafe Function ArgListCreate Lib "vantrel_ge.dll" (ByVal id As Long) As Long
Public Declare PtrSafe Function ArgListClear Lib "vantrel_ge.dll" (ByVal id As Long) As Long
Public Declare PtrSafe Function ArgListSet Lib "vantrel_ge.dll" (ByVal id As Long) As Long
Public Declare PtrSafe Function SymInfo Lib "vantrel_ge.dll" (ByVal name As String, _
    ByRef kind As Long, ByRef rows As Long, ByRef cols As Long, ByRef size As Long, _
    ByRef attr As Long) As Long
Public Declare PtrSafe Function SymType Lib "vantrel_ge.dll" (ByVal name As String, _
    ByRef kind As Long) As Long
Public Declare PtrSafe Function SymClear Lib "vantrel_ge.dll" (ByVal name As String) As Long
Public Declare PtrSafe Function ExecCode Lib "vantrel_ge.dll" (ByVal code As String) As Long
Public Declare PtrSafe Function ThreadEnd Lib "vantrel_ge.dll" () As Long
Public Declare PtrSafe Function ThreadClose Lib "vantrel_ge.dll" (ByVal slot As Long) As Long
Public Declare PtrSafe Function ThreadCloseall Lib "vantrel_ge.dll" () As Long
Public Declare PtrSafe Function ThreadDetach Lib "vantrel_ge.dll" (ByVal slot As Long) As Long
Public Declare PtrSafe Function ThreadInfo Lib "vantrel_ge.dll" (ByVal slot As Long, _
    ByRef exists As Long, ByRef detached As Long, ByRef finished As Long) As Long
Public Declare PtrSafe Function ThreadSafe Lib "vantrel_ge.dll" (ByVal flag As Long) As Long
Public Declare PtrSafe Function ThreadType Lib "vantrel_ge.dll" (ByVal flag As Long) As Long
Public Declare PtrSafe Function WorkspaceSet Lib "vantrel_ge.dll" (ByVal id As Long) As Long
Public Declare PtrSafe Function ErrorClear Lib "vantrel_ge.dll" () As Long
Public Declare PtrSafe Function ErrorMode Lib "vantrel_ge.dll" (ByVal mode As Long) As Long
Public Declare PtrSafe Function ErrorSize Lib "vantrel_ge.dll" (ByRef size As Long) As Long
Public Declare PtrSafe Function OutputClear Lib "vantrel_ge.dll" () As Long
Public Declare PtrSafe Function OutputSize Lib "vantrel_ge.dll" (ByRef size As Long) As Long
Public Declare PtrSafe Function OutputSet Lib "vantrel_ge.dll" (ByVal text As String) As Long
Public Declare PtrSafe Function ClipboardCopy Lib "vantrel_ge.dll" (ByVal name As String) As Long
Public Declare PtrSafe Function ClipboardPaste Lib "vantrel_ge.dll" (ByVal name As String) As Long
Public Declare PtrSafe Function PathSet Lib "vantrel_ge.dll" (ByVal path As String) As Long
Public Declare PtrSafe Function ProcessorInfo Lib "vantrel_ge.dll" (ByRef count As Long) As Long
Public Declare PtrSafe Function MissVal Lib "vantrel_ge.dll" (ByRef value As Double) As Long
Public Declare PtrSafe Function MissType Lib "vantrel_ge.dll" (ByVal value As Double, _
    ByRef isMissing As Long) As Long
Public Declare PtrSafe Function VantrelVsn Lib "vantrel_ge.dll" (ByVal buffer As String, _
    ByVal size As Long) As Long
Public Declare PtrSafe Function MatVal Lib "vantrel_ge.dll" (ByRef value As Double, _
    ByRef m As Mat2DStruct, ByVal row As Long, ByVal col As Long) As Long
Public Declare PtrSafe Function StrArrayString Lib "vantrel_ge.dll" (ByRef out As StringStruct, _
    ByRef s As StrStruct, ByVal row As Long, ByVal col As Long) As Long
Public Declare PtrSafe Function ErrorGet Lib "vantrel_ge.dll" (ByRef r As StringStruct) As Long
Public Declare PtrSafe Function OutputGet Lib "vantrel_ge.dll" (ByRef r As StringStruct) As Long
Public Declare PtrSafe Function PathGet Lib "vantrel_ge.dll" (ByRef r As StringStruct) As Long
Public Declare PtrSafe Function SignalGet Lib "vantrel_ge.dll" (ByRef isOn As Long) As Long
Public Declare PtrSafe Function SignalSet Lib "vantrel_ge.dll" () As Long
Public Declare PtrSafe Function SignalClear Lib "vantrel_ge.dll" () As Long
Public Declare PtrSafe Function RecordFree Lib "vantrel_ge.dll" (ByVal block As LongPtr) As Long

' Clipboard
Public Declare PtrSafe Function matrix_to_string Lib "vantrel_ge.dll" (ByRef result As Double, _
    ByVal out As String, ByVal format As String, ByRef data As Double, ByRef dims As Double) As Long
Public Declare PtrSafe Function clear_clipboard Lib "vantrel_ge.dll" (ByRef result As Double) As Long
Public Declare PtrSafe Function copy_matrix_to_clipboard Lib "vantrel_ge.dll" ( _
    ByRef result As Double, ByRef data As Double, ByRef rows As Double, ByRef cols As Double) As Long
Public Declare PtrSafe Function copy_string_to_clipboard Lib "vantrel_ge.dll" ( _
    ByRef result As Double, ByVal text As String) As Long
Public Declare PtrSafe Function ge_Clear Lib "vantrel_ge.dll" () As Long
Public Declare PtrSafe Function ClipboardClear Lib "vantrel_ge.dll" () As Long
Public Declare PtrSafe Function geclear Lib "vantrel_ge.dll" () As Long
Public Declare PtrSafe Function ge_Copy Lib "vantrel_ge.dll" (ByVal name As String) As Long
Public Declare PtrSafe Function gecopy Lib "vantrel_ge.dll" (ByVal name As String) As Long
Public Declare PtrSafe Function paste_from_clipboard Lib "vantrel_ge.dll" (ByRef result As Double, _
    ByVal buffer As String, ByRef size As Double) As Long
Public Declare PtrSafe Function ge_Paste Lib "vantrel_ge.dll" (ByVal name As String) As Long
Public Declare PtrSafe Function gepaste Lib "vantrel_ge.dll" (ByVal name As String) As Long

' Overloaded entry points (class Vantrel), by their Microsoft names
Public Declare PtrSafe Function ArgCopyToGlobal Lib "vantrel_ge.dll" Alias "?ArgCopy@Vantrel@@SAHHPEADHH@Z" ( _
    ByVal workspace As Long, ByVal name As String, ByVal list As Long, ByVal index As Long) As Long
Public Declare PtrSafe Function ArgCopyToArg Lib "vantrel_ge.dll" Alias "?ArgCopy@Vantrel@@SAHHHHH@Z" ( _
    ByVal toList As Long, ByVal toIndex As Long, ByVal fromList As Long, ByVal fromIndex As Long) As Long
Public Declare PtrSafe Function ArgMoveToGlobal Lib "vantrel_ge.dll" Alias "?ArgMove@Vantrel@@SAHHPEADHH@Z" ( _
    ByVal workspace As Long, ByVal name As String, ByVal list As Long, ByVal index As Long) As Long
Public Declare PtrSafe Function ArgMoveToArg Lib "vantrel_ge.dll" Alias "?ArgMove@Vantrel@@SAHHHHH@Z" ( _
    ByVal toList As Long, ByVal toIndex As Long, ByVal fromList As Long, ByVal fromIndex As Long) As Long
Public Declare PtrSafe Function SymCopyToGlobal Lib "vantrel_ge.dll" Alias "?SymCopy@Vantrel@@SAHHPEADH0@Z" ( _
    ByVal toWorkspace As Long, ByVal toName As String, ByVal fromWorkspace As Long, _
    ByVal fromName As String) As Long
Public Declare PtrSafe Function SymCopyToArg Lib "vantrel_ge.dll" Alias "?SymCopy@Vantrel@@SAHHHHPEAD@Z" ( _
    ByVal list As Long, ByVal index As Long, ByVal workspace As Long, ByVal name As String) As Long
Public Declare PtrSafe Function SymMoveToGlobal Lib "vantrel_ge.dll" Alias "?SymMove@Vantrel@@SAHHPEADH0@Z" ( _
    ByVal toWorkspace As Long, ByVal toName As String, ByVal fromWorkspace As Long, _
    ByVal fromName As String) As Long
Public Declare PtrSafe Function SymMoveToArg Lib "vantrel_ge.dll" Alias "?SymMove@Vantrel@@SAHHHHPEAD@Z" ( _
    ByVal list As Long, ByVal index As Long, ByVal workspace As Long, ByVal name As String) As Long
Public Declare PtrSafe Function MatPutByName Lib "vantrel_ge.dll" Alias "?MatPut@Vantrel@@SAHUMat2DStruct@@PEAD@Z" ( _
    ByRef m As Mat2DStruct, ByVal name As String) As Long
Public Declare PtrSafe Function MatPutByIndex Lib "vantrel_ge.dll" Alias "?MatPut@Vantrel@@SAHUMat2DStruct@@H@Z" ( _
    ByRef m As Mat2DStruct, ByVal index As Long) As Long
Public Declare PtrSafe Function ValPutByName Lib "vantrel_ge.dll" Alias "?ValPut@Vantrel@@SAHNPEAD@Z" ( _
    ByVal value As Double, ByVal name As String) As Long
Public Declare PtrSafe Function ValPutByIndex Lib "vantrel_ge.dll" Alias "?ValPut@Vantrel@@SAHNH@Z" ( _
    ByVal value As Double, ByVal index As Long) As Long
Public Declare PtrSafe Function StrPutByName Lib "vantrel_ge.dll" Alias "?StrPut@Vantrel@@SAHPEAD0@Z" ( _
    ByVal text As String, ByVal name As String) As Long
Public Declare PtrSafe Function StrPutByIndex Lib "vantrel_ge.dll" Alias "?StrPut@Vantrel@@SAHPEADH@Z" ( _
    ByVal text As String, ByVal index As Long) As Long
Public Declare PtrSafe Function StrArrayPutByName Lib "vantrel_ge.dll" Alias "?StrArrayPut@Vantrel@@SAHUStrStruct@@PEAD@Z" ( _
    ByRef s As StrStruct, ByVal name As String) As Long
Public Declare PtrSafe Function StrArrayPutByIndex Lib "vantrel_ge.dll" Alias "?StrArrayPut@Vantrel@@SAHUStrStruct@@H@Z" ( _
    ByRef s As StrStruct, ByVal index As Long) As Long
Public Declare PtrSafe Function ExecProc Lib "vantrel_ge.dll" Alias "?ExecProc@Vantrel@@SAHPEAD@Z" ( _
    ByVal procName As String) As Long
Public Declare PtrSafe Function ExecProcWithLists Lib "vantrel_ge.dll" Alias "?ExecProc@Vantrel@@SAHPEADHH@Z" ( _
    ByVal procName As String, ByVal inputList As Long, ByVal resultList As Long) As Long
Public Declare PtrSafe Function ThreadBegin Lib "vantrel_ge.dll" Alias "?ThreadBegin@Vantrel@@SAHXZ" () As Long
Public Declare PtrSafe Function ThreadBeginGather Lib "vantrel_ge.dll" Alias "?ThreadBegin@Vantrel@@SAHPEADH@Z" ( _
    ByVal name As String, ByVal argIndex As Long) As Long
Public Declare PtrSafe Function WorkspaceCreate Lib "vantrel_ge.dll" Alias "?WorkspaceCreate@Vantrel@@SAHXZ" () As Long
Public Declare PtrSafe Function WorkspaceCreateId Lib "vantrel_ge.dll" Alias "?WorkspaceCreate@Vantrel@@SAHH@Z" ( _
    ByVal id As Long) As Long
Public Declare PtrSafe Function WorkspaceClear Lib "vantrel_ge.dll" Alias "?WorkspaceClear@Vantrel@@SAHXZ" () As Long
Public Declare PtrSafe Function WorkspaceClearId Lib "vantrel_ge.dll" Alias "?WorkspaceClear@Vantrel@@SAHH@Z" ( _
    ByVal id As Long) As Long
Public Declare PtrSafe Function OutputShow Lib "vantrel_ge.dll" Alias "?OutputShow@Vantrel@@SAHXZ" () As Long
Public Declare PtrSafe Function OutputShowText Lib "vantrel_ge.dll" Alias "?OutputShow@Vantrel@@SAHPEAD@Z" ( _
    ByVal text As String) As Long
Public Declare PtrSafe Function MatGetByName Lib "vantrel_ge.dll" Alias "?MatGet@Vantrel@@SAHPEAUMat2DStruct@@PEAD@Z" ( _
    ByRef r As Mat2DStruct, ByVal name As String) As Long
Public Declare PtrSafe Function MatGetByIndex Lib "vantrel_ge.dll" Alias "?MatGet@Vantrel@@SAHPEAUMat2DStruct@@H@Z" ( _
    ByRef r As Mat2DStruct, ByVal index As Long) As Long
Public Declare PtrSafe Function StrGetByName Lib "vantrel_ge.dll" Alias "?StrGet@Vantrel@@SAHPEAUStringStruct@@PEAD@Z" ( _
    ByRef r As StringStruct, ByVal name As String) As Long
Public Declare PtrSafe Function StrGetByIndex Lib "vantrel_ge.dll" Alias "?StrGet@Vantrel@@SAHPEAUStringStruct@@H@Z" ( _
    ByRef r As StringStruct, ByVal index As Long) As Long
Public Declare PtrSafe Function StrArrayGetByName Lib "vantrel_ge.dll" Alias "?StrArrayGet@Vantrel@@SAHPEAUStrStruct@@PEAD@Z" ( _
    ByRef r As StrStruct, ByVal name As String) As Long
Public Declare PtrSafe Function StrArrayGetByIndex Lib "vantrel_ge.dll" Alias "?StrArrayGet@Vantrel@@SAHPEAUStrStruct@@H@Z" ( _
    ByRef r As StrStruct, ByVal index As Long) As Long
Public Declare PtrSafe Function ValGetByName Lib "vantrel_ge.dll" Alias "?ValGet@Vantrel@@SAHPEANPEAD@Z" ( _
    ByRef value As Double, ByVal name As String) As Long
Public Declare PtrSafe Function ValGetByIndex Lib "vantrel_ge.dll" Alias "?ValGet@Vantrel@@SAHPEANH@Z" ( _
    ByRef value As Double, ByVal index As Long) As Long
Public Declare PtrSafe Function KeyPut Lib "vantrel_ge.dll" Alias "?KeyPut@Vantrel@@SAHPEAD@Z" ( _
    ByVal key As String) As Long
Public Declare PtrSafe Function KeyPutTimed Lib "vantrel_ge.dll" Alias "?KeyPut@Vantrel@@SAHPEADH@Z" ( _
    ByVal key As String, ByVal seconds As Long) As Long

#Else

' ---- 32-bit hosts with VBA7: the 32-bit DLL ----

Public Type Mat2DStruct
    name(0 To 79) As Byte
    rows As Long
    cols As Long
    attr As Long
    data As LongPtr
End Type

Public Type StrStruct
    name(0 To 79) As Byte
    rows As Long
    cols As Long
    texts As LongPtr
    block As LongPtr
End Type

Public Type StringStruct
    name(0 To 79) As Byte
    length As Long
    text As LongPtr
End Type

' Copies a record's bytes into the words that stand for it on the stack.
Private Declare PtrSafe Sub CopyMemory Lib "kernel32" Alias "RtlMoveMemory" (ByRef destination As Any, ByRef source As Any, ByVal length As Long)

' Library and engine
Public Declare PtrSafe Function ge_Initialize Lib "vantrel_ge.dll" () As Long
Public Declare PtrSafe Function ge_Shutdown Lib "vantrel_ge.dll" () As Long
Public Declare PtrSafe Function ge_Version Lib "vantrel_ge.dll" (ByVal buffer As String, _
    ByVal size As Long) As Long
Public Declare PtrSafe Function ge_PathGet Lib "vantrel_ge.dll" (ByVal buffer As String) As Long
Public Declare PtrSafe Function ge_PathSet Lib "vantrel_ge.dll" (ByVal path As String) As Long
Public Declare PtrSafe Function ge_ProcessorInfo Lib "vantrel_ge.dll" (ByRef count As Long) As Long
Public Declare PtrSafe Function ge_MissVal Lib "vantrel_ge.dll" (ByRef value As Double) As Long
Public Declare PtrSafe Function ge_MissType Lib "vantrel_ge.dll" (ByVal value As Double, _
    ByRef isMissing As Long) As Long

' Errors
Public Declare PtrSafe Function ge_ErrorClear Lib "vantrel_ge.dll" () As Long
Public Declare PtrSafe Function ge_ErrorMode Lib "vantrel_ge.dll" (ByVal mode As Long) As Long
Public Declare PtrSafe Function ge_ErrorGet Lib "vantrel_ge.dll" (ByVal buffer As String) As Long
Public Declare PtrSafe Function ge_ErrorGetSized Lib "vantrel_ge.dll" (ByVal buffer As String, _
    ByVal bufferSize As Long, ByRef neededSize As Long) As Long
Public Declare PtrSafe Function ge_ErrorSize Lib "vantrel_ge.dll" (ByRef size As Long) As Long

' Captured output of the calling thread
Public Declare PtrSafe Function ge_OutputBufferGet Lib "vantrel_ge.dll" (ByVal buffer As String, _
    ByVal bufferSize As Long, ByRef neededSize As Long) As Long
Public Declare PtrSafe Function ge_OutputBufferClear Lib "vantrel_ge.dll" () As Long
Public Declare PtrSafe Function ge_OutputBufferSet Lib "vantrel_ge.dll" (ByVal text As String) As Long
Public Declare PtrSafe Function ge_OutputBufferSize Lib "vantrel_ge.dll" (ByRef size As Long) As Long

' Workspaces
Public Declare PtrSafe Function ge_CreateWorkspace Lib "vantrel_ge.dll" (ByVal id As Long, _
    ByVal name As String) As Long
Public Declare PtrSafe Function ge_ClearWorkspace Lib "vantrel_ge.dll" (ByVal id As Long) As Long
Public Declare PtrSafe Function ge_SetWorkspace Lib "vantrel_ge.dll" (ByVal id As Long) As Long
Public Declare PtrSafe Function gegetworkspacehandle Lib "vantrel_ge.dll" (ByVal id As Long) As LongPtr

' Argument lists
Public Declare PtrSafe Function ge_CreateArgList Lib "vantrel_ge.dll" (ByVal id As Long) As Long
Public Declare PtrSafe Function ge_ClearArgList Lib "vantrel_ge.dll" (ByVal id As Long) As Long
Public Declare PtrSafe Function ge_SetArgList Lib "vantrel_ge.dll" (ByVal id As Long) As Long
Public Declare PtrSafe Function ge_ArgInfo Lib "vantrel_ge.dll" (ByVal id As Long, _
    ByVal index As Long, ByRef kind As Long, ByRef rows As Long, ByRef cols As Long, _
    ByRef size As Long, ByRef attr As Long) As Long

' Running code
Public Declare PtrSafe Function ge_Exec Lib "vantrel_ge.dll" (ByVal text As String, _
    ByVal inputList As Long, ByVal resultList As Long, ByVal execType As Long) As Long
Public Declare PtrSafe Function ge_ExecProc Lib "vantrel_ge.dll" (ByVal procName As String, _
    ByVal inputList As Long, ByVal resultList As Long, ByVal threadSafeFlag As Long, _
    ByVal workspace As Long) As Long

' Batches and thread control
Public Declare PtrSafe Function ge_ThreadSet Lib "vantrel_ge.dll" (ByVal kind As Long, _
    ByVal name As String, ByVal argIndex As Long) As Long
Public Declare PtrSafe Function ge_ThreadClose Lib "vantrel_ge.dll" (ByVal slot As Long) As Long
Public Declare PtrSafe Function ge_ThreadCloseall Lib "vantrel_ge.dll" () As Long
Public Declare PtrSafe Function ge_ThreadDetach Lib "vantrel_ge.dll" (ByVal slot As Long) As Long
Public Declare PtrSafe Function ge_ThreadInfo Lib "vantrel_ge.dll" (ByVal slot As Long, _
    ByRef exists As Long, ByRef detached As Long, ByRef finished As Long) As Long
Public Declare PtrSafe Function ge_ThreadSafe Lib "vantrel_ge.dll" (ByVal flag As Long) As Long
Public Declare PtrSafe Function ge_ThreadType Lib "vantrel_ge.dll" (ByVal flag As Long) As Long

' Keyboard feed
Public Declare PtrSafe Function ge_WorkThread Lib "vantrel_ge.dll" (ByVal mode As Long, _
    ByVal value As Long, ByVal spare As Long) As Long

' Signal flag
Public Declare PtrSafe Function ge_SignalSet Lib "vantrel_ge.dll" (ByRef result As Double) As Long
Public Declare PtrSafe Function ge_SignalGet Lib "vantrel_ge.dll" (ByRef result As Double) As Long
Public Declare PtrSafe Function ge_SignalClear Lib "vantrel_ge.dll" (ByRef result As Double) As Long

' Display and the engine's output file
Public Declare PtrSafe Function ge_Display Lib "vantrel_ge.dll" () As Long
Public Declare PtrSafe Function ge_BufferShow Lib "vantrel_ge.dll" (ByVal text As String) As Long
Public Declare PtrSafe Function ge_Output Lib "vantrel_ge.dll" (ByVal mode As String) As Long
Public Declare PtrSafe Function play_sound Lib "vantrel_ge.dll" (ByRef result As Double, _
    ByVal file As String) As Long
Public Declare PtrSafe Function show_window Lib "vantrel_ge.dll" (ByRef result As Double, _
    ByVal title As String, ByRef command As Double) As Long

' Matrices
Public Declare PtrSafe Function ge_MatPut Lib "vantrel_ge.dll" (ByVal name As String, _
    ByVal rows As Long, ByVal cols As Long, ByRef data As Double) As Long
Public Declare PtrSafe Function ge_MatPutArg Lib "vantrel_ge.dll" (ByVal list As Long, _
    ByVal index As Long, ByVal rows As Long, ByVal cols As Long, ByRef data As Double) As Long
Public Declare PtrSafe Function ge_MatSize Lib "vantrel_ge.dll" (ByVal name As String, _
    ByRef rows As Long, ByRef cols As Long) As Long
Public Declare PtrSafe Function ge_MatGet Lib "vantrel_ge.dll" (ByVal name As String, _
    ByRef data As Double) As Long
Public Declare PtrSafe Function ge_MatGetSized Lib "vantrel_ge.dll" (ByVal name As String, _
    ByRef data As Double, ByVal capacity As Long, ByRef rows As Long, ByRef cols As Long) As Long
Public Declare PtrSafe Function ge_MatGetArg Lib "vantrel_ge.dll" (ByVal list As Long, _
    ByVal index As Long, ByRef data As Double) As Long
Public Declare PtrSafe Function ge_MatGetArgSized Lib "vantrel_ge.dll" (ByVal list As Long, _
    ByVal index As Long, ByRef data As Double, ByVal capacity As Long, ByRef rows As Long, _
    ByRef cols As Long) As Long

' Strings
Public Declare PtrSafe Function ge_StrPut Lib "vantrel_ge.dll" (ByVal name As String, _
    ByVal text As String) As Long
Public Declare PtrSafe Function ge_StrPutArg Lib "vantrel_ge.dll" (ByVal list As Long, _
    ByVal index As Long, ByVal text As String) As Long
Public Declare PtrSafe Function ge_StrSize Lib "vantrel_ge.dll" (ByVal name As String, _
    ByRef size As Long) As Long
Public Declare PtrSafe Function ge_StrGet Lib "vantrel_ge.dll" (ByVal name As String, _
    ByVal buffer As String) As Long
Public Declare PtrSafe Function ge_StrGetSized Lib "vantrel_ge.dll" (ByVal name As String, _
    ByVal buffer As String, ByVal bufferSize As Long, ByRef neededSize As Long) As Long
Public Declare PtrSafe Function ge_StrGetArg Lib "vantrel_ge.dll" (ByVal list As Long, _
    ByVal index As Long, ByVal buffer As String) As Long
Public Declare PtrSafe Function ge_StrGetArgSized Lib "vantrel_ge.dll" (ByVal list As Long, _
    ByVal index As Long, ByVal buffer As String, ByVal bufferSize As Long, ByRef neededSize As Long) As Long

' String arrays
Public Declare PtrSafe Function ge_StrArrayPut Lib "vantrel_ge.dll" (ByVal name As String, _
    ByVal rows As Long, ByVal cols As Long, ByVal block As String, ByRef lengths As Long) As Long
Public Declare PtrSafe Function ge_StrArrayPutArg Lib "vantrel_ge.dll" (ByVal list As Long, _
    ByVal index As Long, ByVal rows As Long, ByVal cols As Long, ByVal block As String, _
    ByRef lengths As Long) As Long
Public Declare PtrSafe Function gestrarrayput Lib "vantrel_ge.dll" (ByVal name As String, _
    ByVal rows As Long, ByVal cols As Long, ByRef texts As LongPtr) As Long
Public Declare PtrSafe Function gestrarrayputarg Lib "vantrel_ge.dll" (ByVal list As Long, _
    ByVal index As Long, ByVal rows As Long, ByVal cols As Long, ByRef texts As LongPtr) As Long
Public Declare PtrSafe Function ge_StrArrayGet Lib "vantrel_ge.dll" (ByVal name As String, _
    ByVal row As Long, ByVal col As Long, ByVal buffer As String, ByRef length As Long) As Long
Public Declare PtrSafe Function ge_StrArrayGetSized Lib "vantrel_ge.dll" (ByVal name As String, _
    ByVal row As Long, ByVal col As Long, ByVal buffer As String, ByVal bufferSize As Long, _
    ByRef length As Long, ByRef neededSize As Long) As Long
Public Declare PtrSafe Function ge_StrArrayGetArg Lib "vantrel_ge.dll" (ByVal list As Long, _
    ByVal index As Long, ByVal row As Long, ByVal col As Long, ByVal buffer As String, _
    ByRef length As Long) As Long
Public Declare PtrSafe Function ge_StrArrayGetArgSized Lib "vantrel_ge.dll" (ByVal list As Long, _
    ByVal index As Long, ByVal row As Long, ByVal col As Long, ByVal buffer As String, _
    ByVal bufferSize As Long, ByRef length As Long, ByRef neededSize As Long) As Long
Public Declare PtrSafe Function gestrarrayget Lib "vantrel_ge.dll" (ByVal name As String, _
    ByRef record As StrStruct) As Long
Public Declare PtrSafe Function gestrarraygetsized Lib "vantrel_ge.dll" (ByVal name As String, _
    ByRef record As StrStruct, ByVal textsCapacity As Long, ByVal blockSize As Long, _
    ByRef neededTexts As Long, ByRef neededBlock As Long) As Long
Public Declare PtrSafe Function gestrarraygetarg Lib "vantrel_ge.dll" (ByVal list As Long, _
    ByVal index As Long, ByRef record As StrStruct) As Long
Public Declare PtrSafe Function gestrarraygetargsized Lib "vantrel_ge.dll" (ByVal list As Long, _
    ByVal index As Long, ByRef record As StrStruct, ByVal textsCapacity As Long, _
    ByVal blockSize As Long, ByRef neededTexts As Long, ByRef neededBlock As Long) As Long

' Symbols
Public Declare PtrSafe Function ge_GlobalExist Lib "vantrel_ge.dll" (ByVal name As String, _
    ByRef kind As Long) As Long
Public Declare PtrSafe Function ge_SymGet Lib "vantrel_ge.dll" (ByVal name As String, _
    ByRef kind As Long, ByRef rows As Long, ByRef cols As Long, ByRef size As Long, _
    ByRef attr As Long) As Long
Public Declare PtrSafe Function ge_GlobalClear Lib "vantrel_ge.dll" (ByVal name As String) As Long
Public Declare PtrSafe Function ge_GlobalToGlobal Lib "vantrel_ge.dll" (ByVal toWorkspace As Long, _
    ByVal toName As String, ByVal fromWorkspace As Long, ByVal fromName As String, _
    ByVal copy As Long) As Long
Public Declare PtrSafe Function ge_GlobalToArg Lib "vantrel_ge.dll" (ByVal list As Long, _
    ByVal index As Long, ByVal workspace As Long, ByVal name As String, ByVal copy As Long) As Long
Public Declare PtrSafe Function ge_ArgToArg Lib "vantrel_ge.dll" (ByVal toList As Long, _
    ByVal toIndex As Long, ByVal fromList As Long, ByVal fromIndex As Long, ByVal copy As Long) As Long
Public Declare PtrSafe Function ge_ArgToGlobal Lib "vantrel_ge.dll" (ByVal workspace As Long, _
    ByVal name As String, ByVal list As Long, ByVal index As Long, ByVal copy As Long) As Long

' Host record entry points
Public Declare PtrSafe Function ArgInfo Lib "vantrel_ge.dll" (ByVal id As Long, _
    ByVal index As Long, ByRef kind As Long, ByRef rows As Long, ByRef cols As Long, _
    ByRef size As Long, ByRef attr As Long) As Long
Public Declare PtrSafe Function ArgType Lib "vantrel_ge.dll" (ByVal id As Long, _
    ByVal index As Long, ByRef kind As Long) As Long
Public Declare PtrSafe Function ArgListCreate Lib "vantrel_ge.dll" (ByVal id As Long) As Long
Public Declare PtrSafe Function ArgListClear Lib "vantrel_ge.dll" (ByVal id As Long) As Long
Public Declare PtrSafe Function ArgListSet Lib "vantrel_ge.dll" (ByVal id As Long) As Long
Public Declare PtrSafe Function SymInfo Lib "vantrel_ge.dll" (ByVal name As String, _
    ByRef kind As Long, ByRef rows As Long, ByRef cols As Long, ByRef size As Long, _
    ByRef attr As Long) As Long
Public Declare PtrSafe Function SymType Lib "vantrel_ge.dll" (ByVal name As String, _
    ByRef kind As Long) As Long
Public Declare PtrSafe Function SymClear Lib "vantrel_ge.dll" (ByVal name As String) As Long
Public Declare PtrSafe Function ExecCode Lib "vantrel_ge.dll" (ByVal code As String) As Long
Public Declare PtrSafe Function ThreadEnd Lib "vantrel_ge.dll" () As Long
Public Declare PtrSafe Function ThreadClose Lib "vantrel_ge.dll" (ByVal slot As Long) As Long
Public Declare PtrSafe Function ThreadCloseall Lib "vantrel_ge.dll" () As Long
Public Declare PtrSafe Function ThreadDetach Lib "vantrel_ge.dll" (ByVal slot As Long) As Long
Public Declare PtrSafe Function ThreadInfo Lib "vantrel_ge.dll" (ByVal slot As Long, _
    ByRef exists As Long, ByRef detached As Long, ByRef finished As Long) As Long
Public Declare PtrSafe Function ThreadSafe Lib "vantrel_ge.dll" (ByVal flag As Long) As Long
Public Declare PtrSafe Function ThreadType Lib "vantrel_ge.dll" (ByVal flag As Long) As Long
Public Declare PtrSafe Function WorkspaceSet Lib "vantrel_ge.dll" (ByVal id As Long) As Long
Public Declare PtrSafe Function ErrorClear Lib "vantrel_ge.dll" () As Long
Public Declare PtrSafe Function ErrorMode Lib "vantrel_ge.dll" (ByVal mode As Long) As Long
Public Declare PtrSafe Function ErrorSize Lib "vantrel_ge.dll" (ByRef size As Long) As Long
Public Declare PtrSafe Function OutputClear Lib "vantrel_ge.dll" () As Long
Public Declare PtrSafe Function OutputSize Lib "vantrel_ge.dll" (ByRef size As Long) As Long
Public Declare PtrSafe Function OutputSet Lib "vantrel_ge.dll" (ByVal text As String) As Long
Public Declare PtrSafe Function ClipboardCopy Lib "vantrel_ge.dll" (ByVal name As String) As Long
Public Declare PtrSafe Function ClipboardPaste Lib "vantrel_ge.dll" (ByVal name As String) As Long
Public Declare PtrSafe Function PathSet Lib "vantrel_ge.dll" (ByVal path As String) As Long
Public Declare PtrSafe Function ProcessorInfo Lib "vantrel_ge.dll" (ByRef count As Long) As Long
Public Declare PtrSafe Function MissVal Lib "vantrel_ge.dll" (ByRef value As Double) As Long
Public Declare PtrSafe Function MissType Lib "vantrel_ge.dll" (ByVal value As Double, _
    ByRef isMissing As Long) As Long
Public Declare PtrSafe Function VantrelVsn Lib "vantrel_ge.dll" (ByVal buffer As String, _
    ByVal size As Long) As Long
Private Declare PtrSafe Function RawMatVal Lib "vantrel_ge.dll" Alias "MatVal" ( _
    ByRef value As Double, ByVal m0 As Long, ByVal m1 As Long, ByVal m2 As Long, ByVal m3 As Long, _
    ByVal m4 As Long, ByVal m5 As Long, ByVal m6 As Long, ByVal m7 As Long, ByVal m8 As Long, _
    ByVal m9 As Long, ByVal m10 As Long, ByVal m11 As Long, ByVal m12 As Long, ByVal m13 As Long, _
    ByVal m14 As Long, ByVal m15 As Long, ByVal m16 As Long, ByVal m17 As Long, ByVal m18 As Long, _
    ByVal m19 As Long, ByVal m20 As Long, ByVal m21 As Long, ByVal m22 As Long, ByVal m23 As Long, _
    ByVal row As Long, ByVal col As Long) As Long
Private Declare PtrSafe Function RawStrArrayString Lib "vantrel_ge.dll" Alias "StrArrayString" ( _
    ByRef out As StringStruct, ByVal s0 As Long, ByVal s1 As Long, ByVal s2 As Long, _
    ByVal s3 As Long, ByVal s4 As Long, ByVal s5 As Long, ByVal s6 As Long, ByVal s7 As Long, _
    ByVal s8 As Long, ByVal s9 As Long, ByVal s10 As Long, ByVal s11 As Long, ByVal s12 As Long, _
    ByVal s13 As Long, ByVal s14 As Long, ByVal s15 As Long, ByVal s16 As Long, ByVal s17 As Long, _
    ByVal s18 As Long, ByVal s19 As Long, ByVal s20 As Long, ByVal s21 As Long, ByVal s22 As Long, _
    ByVal s23 As Long, ByVal row As Long, ByVal col As Long) As Long
Public Declare PtrSafe Function ErrorGet Lib "vantrel_ge.dll" (ByRef r As StringStruct) As Long
Public Declare PtrSafe Function OutputGet Lib "vantrel_ge.dll" (ByRef r As StringStruct) As Long
Public Declare PtrSafe Function PathGet Lib "vantrel_ge.dll" (ByRef r As StringStruct) As Long
Public Declare PtrSafe Function SignalGet Lib "vantrel_ge.dll" (ByRef isOn As Long) As Long
Public Declare PtrSafe Function SignalSet Lib "vantrel_ge.dll" () As Long
Public Declare PtrSafe Function SignalClear Lib "vantrel_ge.dll" () As Long
Public Declare PtrSafe Function RecordFree Lib "vantrel_ge.dll" (ByVal block As LongPtr) As Long

' Clipboard
Public Declare PtrSafe Function matrix_to_string Lib "vantrel_ge.dll" (ByRef result As Double, _
    ByVal out As String, ByVal format As String, ByRef data As Double, ByRef dims As Double) As Long
Public Declare PtrSafe Function clear_clipboard Lib "vantrel_ge.dll" (ByRef result As Double) As Long
Public Declare PtrSafe Function copy_matrix_to_clipboard Lib "vantrel_ge.dll" ( _
    ByRef result As Double, ByRef data As Double, ByRef rows As Double, ByRef cols As Double) As Long
Public Declare PtrSafe Function copy_string_to_clipboard Lib "vantrel_ge.dll" ( _
    ByRef result As Double, ByVal text As String) As Long
Public Declare PtrSafe Function ge_Clear Lib "vantrel_ge.dll" () As Long
Public Declare PtrSafe Function ClipboardClear Lib "vantrel_ge.dll" () As Long
Public Declare PtrSafe Function geclear Lib "vantrel_ge.dll" () As Long
Public Declare PtrSafe Function ge_Copy Lib "vantrel_ge.dll" (ByVal name As String) As Long
Public Declare PtrSafe Function gecopy Lib "vantrel_ge.dll" (ByVal name As String) As Long
Public Declare PtrSafe Function paste_from_clipboard Lib "vantrel_ge.dll" (ByRef result As Double, _
    ByVal buffer As String, ByRef size As Double) As Long
Public Declare PtrSafe Function ge_Paste Lib "vantrel_ge.dll" (ByVal name As String) As Long
Public Declare PtrSafe Function gepaste Lib "vantrel_ge.dll" (ByVal name As String) As Long

' Overloaded entry points (class Vantrel), by their Microsoft names
Public Declare PtrSafe Function ArgCopyToGlobal Lib "vantrel_ge.dll" Alias "?ArgCopy@Vantrel@@QAEHHPADHH@Z" ( _
    ByVal workspace As Long, ByVal name As String, ByVal list As Long, ByVal index As Long) As Long
Public Declare PtrSafe Function ArgCopyToArg Lib "vantrel_ge.dll" Alias "?ArgCopy@Vantrel@@QAEHHHHH@Z" ( _
    ByVal toList As Long, ByVal toIndex As Long, ByVal fromList As Long, ByVal fromIndex As Long) As Long
Public Declare PtrSafe Function ArgMoveToGlobal Lib "vantrel_ge.dll" Alias "?ArgMove@Vantrel@@QAEHHPADHH@Z" ( _
    ByVal workspace As Long, ByVal name As String, ByVal list As Long, ByVal index As Long) As Long
Public Declare PtrSafe Function ArgMoveToArg Lib "vantrel_ge.dll" Alias "?ArgMove@Vantrel@@QAEHHHHH@Z" ( _
    ByVal toList As Long, ByVal toIndex As Long, ByVal fromList As Long, ByVal fromIndex As Long) As Long
Public Declare PtrSafe Function SymCopyToGlobal Lib "vantrel_ge.dll" Alias "?SymCopy@Vantrel@@QAEHHPADH0@Z" ( _
    ByVal toWorkspace As Long, ByVal toName As String, ByVal fromWorkspace As Long, _
    ByVal fromName As String) As Long
Public Declare PtrSafe Function SymCopyToArg Lib "vantrel_ge.dll" Alias "?SymCopy@Vantrel@@QAEHHHHPAD@Z" ( _
    ByVal list As Long, ByVal index As Long, ByVal workspace As Long, ByVal name As String) As Long
Public Declare PtrSafe Function SymMoveToGlobal Lib "vantrel_ge.dll" Alias "?SymMove@Vantrel@@QAEHHPADH0@Z" ( _
    ByVal toWorkspace As Long, ByVal toName As String, ByVal fromWorkspace As Long, _
    ByVal fromName As String) As Long
Public Declare PtrSafe Function SymMoveToArg Lib "vantrel_ge.dll" Alias "?SymMove@Vantrel@@QAEHHHHPAD@Z" ( _
    ByVal list As Long, ByVal index As Long, ByVal workspace As Long, ByVal name As String) As Long
Private Declare PtrSafe Function RawMatPutByName Lib "vantrel_ge.dll" Alias "?MatPut@Vantrel@@QAEHUMat2DStruct@@PAD@Z" ( _
    ByVal m0 As Long, ByVal m1 As Long, ByVal m2 As Long, ByVal m3 As Long, ByVal m4 As Long, _
    ByVal m5 As Long, ByVal m6 As Long, ByVal m7 As Long, ByVal m8 As Long, ByVal m9 As Long, _
    ByVal m10 As Long, ByVal m11 As Long, ByVal m12 As Long, ByVal m13 As Long, ByVal m14 As Long, _
    ByVal m15 As Long, ByVal m16 As Long, ByVal m17 As Long, ByVal m18 As Long, ByVal m19 As Long, _
    ByVal m20 As Long, ByVal m21 As Long, ByVal m22 As Long, ByVal m23 As Long, ByVal name As String) As Long
Private Declare PtrSafe Function RawMatPutByIndex Lib "vantrel_ge.dll" Alias "?MatPut@Vantrel@@QAEHUMat2DStruct@@H@Z" ( _
    ByVal m0 As Long, ByVal m1 As Long, ByVal m2 As Long, ByVal m3 As Long, ByVal m4 As Long, _
    ByVal m5 As Long, ByVal m6 As Long, ByVal m7 As Long, ByVal m8 As Long, ByVal m9 As Long, _
    ByVal m10 As Long, ByVal m11 As Long, ByVal m12 As Long, ByVal m13 As Long, ByVal m14 As Long, _
    ByVal m15 As Long, ByVal m16 As Long, ByVal m17 As Long, ByVal m18 As Long, ByVal m19 As Long, _
    ByVal m20 As Long, ByVal m21 As Long, ByVal m22 As Long, ByVal m23 As Long, ByVal index As Long) As Long
Public Declare PtrSafe Function ValPutByName Lib "vantrel_ge.dll" Alias "?ValPut@Vantrel@@QAEHNPAD@Z" ( _
    ByVal value As Double, ByVal name As String) As Long
Public Declare PtrSafe Function ValPutByIndex Lib "vantrel_ge.dll" Alias "?ValPut@Vantrel@@QAEHNH@Z" ( _
    ByVal value As Double, ByVal index As Long) As Long
Public Declare PtrSafe Function StrPutByName Lib "vantrel_ge.dll" Alias "?StrPut@Vantrel@@QAEHPAD0@Z" ( _
    ByVal text As String, ByVal name As String) As Long
Public Declare PtrSafe Function StrPutByIndex Lib "vantrel_ge.dll" Alias "?StrPut@Vantrel@@QAEHPADH@Z" ( _
    ByVal text As String, ByVal index As Long) As Long
Private Declare PtrSafe Function RawStrArrayPutByName Lib "vantrel_ge.dll" Alias "?StrArrayPut@Vantrel@@QAEHUStrStruct@@PAD@Z" ( _
    ByVal s0 As Long, ByVal s1 As Long, ByVal s2 As Long, ByVal s3 As Long, ByVal s4 As Long, _
    ByVal s5 As Long, ByVal s6 As Long, ByVal s7 As Long, ByVal s8 As Long, ByVal s9 As Long, _
    ByVal s10 As Long, ByVal s11 As Long, ByVal s12 As Long, ByVal s13 As Long, ByVal s14 As Long, _
    ByVal s15 As Long, ByVal s16 As Long, ByVal s17 As Long, ByVal s18 As Long, ByVal s19 As Long, _
    ByVal s20 As Long, ByVal s21 As Long, ByVal s22 As Long, ByVal s23 As Long, ByVal name As String) As Long
Private Declare PtrSafe Function RawStrArrayPutByIndex Lib "vantrel_ge.dll" Alias "?StrArrayPut@Vantrel@@QAEHUStrStruct@@H@Z" ( _
    ByVal s0 As Long, ByVal s1 As Long, ByVal s2 As Long, ByVal s3 As Long, ByVal s4 As Long, _
    ByVal s5 As Long, ByVal s6 As Long, ByVal s7 As Long, ByVal s8 As Long, ByVal s9 As Long, _
    ByVal s10 As Long, ByVal s11 As Long, ByVal s12 As Long, ByVal s13 As Long, ByVal s14 As Long, _
    ByVal s15 As Long, ByVal s16 As Long, ByVal s17 As Long, ByVal s18 As Long, ByVal s19 As Long, _
    ByVal s20 As Long, ByVal s21 As Long, ByVal s22 As Long, ByVal s23 As Long, ByVal index As Long) As Long
Public Declare PtrSafe Function ExecProc Lib "vantrel_ge.dll" Alias "?ExecProc@Vantrel@@QAEHPAD@Z" ( _
    ByVal procName As String) As Long
Public Declare PtrSafe Function ExecProcWithLists Lib "vantrel_ge.dll" Alias "?ExecProc@Vantrel@@QAEHPADHH@Z" ( _
    ByVal procName As String, ByVal inputList As Long, ByVal resultList As Long) As Long
Public Declare PtrSafe Function ThreadBegin Lib "vantrel_ge.dll" Alias "?ThreadBegin@Vantrel@@QAEHXZ" () As Long
Public Declare PtrSafe Function ThreadBeginGather Lib "vantrel_ge.dll" Alias "?ThreadBegin@Vantrel@@QAEHPADH@Z" ( _
    ByVal name As String, ByVal argIndex As Long) As Long
Public Declare PtrSafe Function WorkspaceCreate Lib "vantrel_ge.dll" Alias "?WorkspaceCreate@Vantrel@@QAEHXZ" () As Long
Public Declare PtrSafe Function WorkspaceCreateId Lib "vantrel_ge.dll" Alias "?WorkspaceCreate@Vantrel@@QAEHH@Z" ( _
    ByVal id As Long) As Long
Public Declare PtrSafe Function WorkspaceClear Lib "vantrel_ge.dll" Alias "?WorkspaceClear@Vantrel@@QAEHXZ" () As Long
Public Declare PtrSafe Function WorkspaceClearId Lib "vantrel_ge.dll" Alias "?WorkspaceClear@Vantrel@@QAEHH@Z" ( _
    ByVal id As Long) As Long
Public Declare PtrSafe Function OutputShow Lib "vantrel_ge.dll" Alias "?OutputShow@Vantrel@@QAEHXZ" () As Long
Public Declare PtrSafe Function OutputShowText Lib "vantrel_ge.dll" Alias "?OutputShow@Vantrel@@QAEHPAD@Z" ( _
    ByVal text As String) As Long
Public Declare PtrSafe Function MatGetByName Lib "vantrel_ge.dll" Alias "?MatGet@Vantrel@@QAEHPAUMat2DStruct@@PAD@Z" ( _
    ByRef r As Mat2DStruct, ByVal name As String) As Long
Public Declare PtrSafe Function MatGetByIndex Lib "vantrel_ge.dll" Alias "?MatGet@Vantrel@@QAEHPAUMat2DStruct@@H@Z" ( _
    ByRef r As Mat2DStruct, ByVal index As Long) As Long
Public Declare PtrSafe Function StrGetByName Lib "vantrel_ge.dll" Alias "?StrGet@Vantrel@@QAEHPAUStringStruct@@PAD@Z" ( _
    ByRef r As StringStruct, ByVal name As String) As Long
Public Declare PtrSafe Function StrGetByIndex Lib "vantrel_ge.dll" Alias "?StrGet@Vantrel@@QAEHPAUStringStruct@@H@Z" ( _
    ByRef r As StringStruct, ByVal index As Long) As Long
Public Declare PtrSafe Function StrArrayGetByName Lib "vantrel_ge.dll" Alias "?StrArrayGet@Vantrel@@QAEHPAUStrStruct@@PAD@Z" ( _
    ByRef r As StrStruct, ByVal name As String) As Long
Public Declare PtrSafe Function StrArrayGetByIndex Lib "vantrel_ge.dll" Alias "?StrArrayGet@Vantrel@@QAEHPAUStrStruct@@H@Z" ( _
    ByRef r As StrStruct, ByVal index As Long) As Long
Public Declare PtrSafe Function ValGetByName Lib "vantrel_ge.dll" Alias "?ValGet@Vantrel@@QAEHPANPAD@Z" ( _
    ByRef value As Double, ByVal name As String) As Long
Public Declare PtrSafe Function ValGetByIndex Lib "vantrel_ge.dll" Alias "?ValGet@Vantrel@@QAEHPANH@Z" ( _
    ByRef value As Double, ByVal index As Long) As Long
Public Declare PtrSafe Function KeyPut Lib "vantrel_ge.dll" Alias "?KeyPut@Vantrel@@QAEHPAD@Z" ( _
    ByVal key As String) As Long
Public Declare PtrSafe Function KeyPutTimed Lib "vantrel_ge.dll" Alias "?KeyPut@Vantrel@@QAEHPADH@Z" ( _
    ByVal key As String, ByVal seconds As Long) As Long

' The entry points that take a record by value, as macro code calls them.

Public Function MatVal(ByRef value As Double, ByRef m As Mat2DStruct, ByVal row As Long, _
    ByVal col As Long) As Long
    Dim mWords(0 To 23) As Long
    CopyMemory mWords(0), m, 96
    MatVal = RawMatVal(value, mWords(0), mWords(1), mWords(2), mWords(3), mWords(4), mWords(5), _
        mWords(6), mWords(7), mWords(8), mWords(9), mWords(10), mWords(11), mWords(12), mWords(13), _
        mWords(14), mWords(15), mWords(16), mWords(17), mWords(18), mWords(19), mWords(20), _
        mWords(21), mWords(22), mWords(23), row, col)
End Function

Public Function StrArrayString(ByRef out As StringStruct, ByRef s As StrStruct, ByVal row As Long, _
    ByVal col As Long) As Long
    Dim sWords(0 To 23) As Long
    CopyMemory sWords(0), s, 96
    StrArrayString = RawStrArrayString(out, sWords(0), sWords(1), sWords(2), sWords(3), sWords(4), _
        sWords(5), sWords(6), sWords(7), sWords(8), sWords(9), sWords(10), sWords(11), sWords(12), _
        sWords(13), sWords(14), sWords(15), sWords(16), sWords(17), sWords(18), sWords(19), _
        sWords(20), sWords(21), sWords(22), sWords(23), row, col)
End Function

Public Function MatPutByName(ByRef m As Mat2DStruct, ByVal name As String) As Long
    Dim mWords(0 To 23) As Long
    CopyMemory mWords(0), m, 96
    MatPutByName = RawMatPutByName(mWords(0), mWords(1), mWords(2), mWords(3), mWords(4), _
        mWords(5), mWords(6), mWords(7), mWords(8), mWords(9), mWords(10), mWords(11), mWords(12), _
        mWords(13), mWords(14), mWords(15), mWords(16), mWords(17), mWords(18), mWords(19), _
        mWords(20), mWords(21), mWords(22), mWords(23), name)
End Function

Public Function MatPutByIndex(ByRef m As Mat2DStruct, ByVal index As Long) As Long
    Dim mWords(0 To 23) As Long
    CopyMemory mWords(0), m, 96
    MatPutByIndex = RawMatPutByIndex(mWords(0), mWords(1), mWords(2), mWords(3), mWords(4), _
        mWords(5), mWords(6), mWords(7), mWords(8), mWords(9), mWords(10), mWords(11), mWords(12), _
        mWords(13), mWords(14), mWords(15), mWords(16), mWords(17), mWords(18), mWords(19), _
        mWords(20), mWords(21), mWords(22), mWords(23), index)
End Function

Public Function StrArrayPutByName(ByRef s As StrStruct, ByVal name As String) As Long
    Dim sWords(0 To 23) As Long
    CopyMemory sWords(0), s, 96
    StrArrayPutByName = RawStrArrayPutByName(sWords(0), sWords(1), sWords(2), sWords(3), sWords(4), _
        sWords(5), sWords(6), sWords(7), sWords(8), sWords(9), sWords(10), sWords(11), sWords(12), _
        sWords(13), sWords(14), sWords(15), sWords(16), sWords(17), sWords(18), sWords(19), _
        sWords(20), sWords(21), sWords(22), sWords(23), name)
End Function

Public Function StrArrayPutByIndex(ByRef s As StrStruct, ByVal index As Long) As Long
    Dim sWords(0 To 23) As Long
    CopyMemory sWords(0), s, 96
    StrArrayPutByIndex = RawStrArrayPutByIndex(sWords(0), sWords(1), sWords(2), sWords(3), _
        sWords(4), sWords(5), sWords(6), sWords(7), sWords(8), sWords(9), sWords(10), sWords(11), _
        sWords(12), sWords(13), sWords(14), sWords(15), sWords(16), sWords(17), sWords(18), _
        sWords(19), sWords(20), sWords(21), sWords(22), sWords(23), index)
End Function

#End If
#Else

' ---- older 32-bit hosts: the 32-bit DLL ----

Public Type Mat2DStruct
    name(0 To 79) As Byte
    rows As Long
    cols As Long
    attr As Long
    data As Long
End Type

Public Type StrStruct
    name(0 To 79) As Byte
    rows As Long
    cols As Long
    texts As Long
    block As Long
End Type

Public Type StringStruct
    name(0 To 79) As Byte
    length As Long
    text As Long
End Type

' Copies a record's bytes into the words that stand for it on the stack.
Private Declare Sub CopyMemory Lib "kernel32" Alias "RtlMoveMemory" (ByRef destination As Any, ByRef source As Any, ByVal length As Long)

' Library and engine
Public Declare Function ge_Initialize Lib "vantrel_ge.dll" () As Long
Public Declare Function ge_Shutdown Lib "vantrel_ge.dll" () As Long
Public Declare Function ge_Version Lib "vantrel_ge.dll" (ByVal buffer As String, ByVal size As Long) As Long
Public Declare Function ge_PathGet Lib "vantrel_ge.dll" (ByVal buffer As String) As Long
Public Declare Function ge_PathSet Lib "vantrel_ge.dll" (ByVal path As String) As Long
Public Declare Function ge_ProcessorInfo Lib "vantrel_ge.dll" (ByRef count As Long) As Long
Public Declare Function ge_MissVal Lib "vantrel_ge.dll" (ByRef value As Double) As Long
Public Declare Function ge_MissType Lib "vantrel_ge.dll" (ByVal value As Double, _
    ByRef isMissing As Long) As Long

' Errors
Public Declare Function ge_ErrorClear Lib "vantrel_ge.dll" () As Long
Public Declare Function ge_ErrorMode Lib "vantrel_ge.dll" (ByVal mode As Long) As Long
Public Declare Function ge_ErrorGet Lib "vantrel_ge.dll" (ByVal buffer As String) As Long
Public Declare Function ge_ErrorGetSized Lib "vantrel_ge.dll" (ByVal buffer As String, _
    ByVal bufferSize As Long, ByRef neededSize As Long) As Long
Public Declare Function ge_ErrorSize Lib "vantrel_ge.dll" (ByRef size As Long) As Long

' Captured output of the calling thread
Public Declare Function ge_OutputBufferGet Lib "vantrel_ge.dll" (ByVal buffer As String, _
    ByVal bufferSize As Long, ByRef neededSize As Long) As Long
Public Declare Function ge_OutputBufferClear Lib "vantrel_ge.dll" () As Long
Public Declare Function ge_OutputBufferSet Lib "vantrel_ge.dll" (ByVal text As String) As Long
Public Declare Function ge_OutputBufferSize Lib "vantrel_ge.dll" (ByRef size As Long) As Long

' Workspaces
Public Declare Function ge_CreateWorkspace Lib "vantrel_ge.dll" (ByVal id As Long, _
    ByVal name As String) As Long
Public Declare Function ge_ClearWorkspace Lib "vantrel_ge.dll" (ByVal id As Long) As Long
Public Declare Function ge_SetWorkspace Lib "vantrel_ge.dll" (ByVal id As Long) As Long
Public Declare Function gegetworkspacehandle Lib "vantrel_ge.dll" (ByVal id As Long) As Long

' Argument lists
Public Declare Function ge_CreateArgList Lib "vantrel_ge.dll" (ByVal id As Long) As Long
Public Declare Function ge_ClearArgList Lib "vantrel_ge.dll" (ByVal id As Long) As Long
Public Declare Function ge_SetArgList Lib "vantrel_ge.dll" (ByVal id As Long) As Long
Public Declare Function ge_ArgInfo Lib "vantrel_ge.dll" (ByVal id As Long, ByVal index As Long, _
    ByRef kind As Long, ByRef rows As Long, ByRef cols As Long, ByRef size As Long, _
    ByRef attr As Long) As Long

' Running code
Public Declare Function ge_Exec Lib "vantrel_ge.dll" (ByVal text As String, _
    ByVal inputList As Long, ByVal resultList As Long, ByVal execType As Long) As Long
Public Declare Function ge_ExecProc Lib "vantrel_ge.dll" (ByVal procName As String, _
    ByVal inputList As Long, ByVal resultList As Long, ByVal threadSafeFlag As Long, _
    ByVal workspace As Long) As Long

' Batches and thread control
Public Declare Function ge_ThreadSet Lib "vantrel_ge.dll" (ByVal kind As Long, _
    ByVal name As String, ByVal argIndex As Long) As Long
Public Declare Function ge_ThreadClose Lib "vantrel_ge.dll" (ByVal slot As Long) As Long
Public Declare Function ge_ThreadCloseall Lib "vantrel_ge.dll" () As Long
Public Declare Function ge_ThreadDetach Lib "vantrel_ge.dll" (ByVal slot As Long) As Long
Public Declare Function ge_ThreadInfo Lib "vantrel_ge.dll" (ByVal slot As Long, _
    ByRef exists As Long, ByRef detached As Long, ByRef finished As Long) As Long
Public Declare Function ge_ThreadSafe Lib "vantrel_ge.dll" (ByVal flag As Long) As Long
Public Declare Function ge_ThreadType Lib "vantrel_ge.dll" (ByVal flag As Long) As Long

' Keyboard feed
Public Declare Function ge_WorkThread Lib "vantrel_ge.dll" (ByVal mode As Long, _
    ByVal value As Long, ByVal spare As Long) As Long

' Signal flag
Public Declare Function ge_SignalSet Lib "vantrel_ge.dll" (ByRef result As Double) As Long
Public Declare Function ge_SignalGet Lib "vantrel_ge.dll" (ByRef result As Double) As Long
Public Declare Function ge_SignalClear Lib "vantrel_ge.dll" (ByRef result As Double) As Long

' Display and the engine's output file
Public Declare Function ge_Display Lib "vantrel_ge.dll" () As Long
Public Declare Function ge_BufferShow Lib "vantrel_ge.dll" (ByVal text As String) As Long
Public Declare Function ge_Output Lib "vantrel_ge.dll" (ByVal mode As String) As Long
Public Declare Function play_sound Lib "vantrel_ge.dll" (ByRef result As Double, _
    ByVal file As String) As Long
Public Declare Function show_window Lib "vantrel_ge.dll" (ByRef result As Double, _
    ByVal title As String, ByRef command As Double) As Long

' Matrices
Public Declare Function ge_MatPut Lib "vantrel_ge.dll" (ByVal name As String, ByVal rows As Long, _
    ByVal cols As Long, ByRef data As Double) As Long
Public Declare Function ge_MatPutArg Lib "vantrel_ge.dll" (ByVal list As Long, ByVal index As Long, _
    ByVal rows As Long, ByVal cols As Long, ByRef data As Double) As Long
Public Declare Function ge_MatSize Lib "vantrel_ge.dll" (ByVal name As String, ByRef rows As Long, _
    ByRef cols As Long) As Long
Public Declare Function ge_MatGet Lib "vantrel_ge.dll" (ByVal name As String, ByRef data As Double) As Long
Public Declare Function ge_MatGetSized Lib "vantrel_ge.dll" (ByVal name As String, _
    ByRef data As Double, ByVal capacity As Long, ByRef rows As Long, ByRef cols As Long) As Long
Public Declare Function ge_MatGetArg Lib "vantrel_ge.dll" (ByVal list As Long, ByVal index As Long, _
    ByRef data As Double) As Long
Public Declare Function ge_MatGetArgSized Lib "vantrel_ge.dll" (ByVal list As Long, _
    ByVal index As Long, ByRef data As Double, ByVal capacity As Long, ByRef rows As Long, _
    ByRef cols As Long) As Long

' Strings
Public Declare Function ge_StrPut Lib "vantrel_ge.dll" (ByVal name As String, ByVal text As String) As Long
Public Declare Function ge_StrPutArg Lib "vantrel_ge.dll" (ByVal list As Long, ByVal index As Long, _
    ByVal text As String) As Long
Public Declare Function ge_StrSize Lib "vantrel_ge.dll" (ByVal name As String, ByRef size As Long) As Long
Public Declare Function ge_StrGet Lib "vantrel_ge.dll" (ByVal name As String, ByVal buffer As String) As Long
Public Declare Function ge_StrGetSized Lib "vantrel_ge.dll" (ByVal name As String, _
    ByVal buffer As String, ByVal bufferSize As Long, ByRef neededSize As Long) As Long
Public Declare Function ge_StrGetArg Lib "vantrel_ge.dll" (ByVal list As Long, ByVal index As Long, _
    ByVal buffer As String) As Long
Public Declare Function ge_StrGetArgSized Lib "vantrel_ge.dll" (ByVal list As Long, _
    ByVal index As Long, ByVal buffer As String, ByVal bufferSize As Long, ByRef neededSize As Long) As Long

' String arrays
Public Declare Function ge_StrArrayPut Lib "vantrel_ge.dll" (ByVal name As String, _
    ByVal rows As Long, ByVal cols As Long, ByVal block As String, ByRef lengths As Long) As Long
Public Declare Function ge_StrArrayPutArg Lib "vantrel_ge.dll" (ByVal list As Long, _
    ByVal index As Long, ByVal rows As Long, ByVal cols As Long, ByVal block As String, _
    ByRef lengths As Long) As Long
Public Declare Function gestrarrayput Lib "vantrel_ge.dll" (ByVal name As String, _
    ByVal rows As Long, ByVal cols As Long, ByRef texts As Long) As Long
Public Declare Function gestrarrayputarg Lib "vantrel_ge.dll" (ByVal list As Long, _
    ByVal index As Long, ByVal rows As Long, ByVal cols As Long, ByRef texts As Long) As Long
Public Declare Function ge_StrArrayGet Lib "vantrel_ge.dll" (ByVal name As String, _
    ByVal row As Long, ByVal col As Long, ByVal buffer As String, ByRef length As Long) As Long
Public Declare Function ge_StrArrayGetSized Lib "vantrel_ge.dll" (ByVal name As String, _
    ByVal row As Long, ByVal col As Long, ByVal buffer As String, ByVal bufferSize As Long, _
    ByRef length As Long, ByRef neededSize As Long) As Long
Public Declare Function ge_StrArrayGetArg Lib "vantrel_ge.dll" (ByVal list As Long, _
    ByVal index As Long, ByVal row As Long, ByVal col As Long, ByVal buffer As String, _
    ByRef length As Long) As Long
Public Declare Function ge_StrArrayGetArgSized Lib "vantrel_ge.dll" (ByVal list As Long, _
    ByVal index As Long, ByVal row As Long, ByVal col As Long, ByVal buffer As String, _
    ByVal bufferSize As Long, ByRef length As Long, ByRef neededSize As Long) As Long
Public Declare Function gestrarrayget Lib "vantrel_ge.dll" (ByVal name As String, _
    ByRef record As StrStruct) As Long
Public Declare Function gestrarraygetsized Lib "vantrel_ge.dll" (ByVal name As String, _
    ByRef record As StrStruct, ByVal textsCapacity As Long, ByVal blockSize As Long, _
    ByRef neededTexts As Long, ByRef neededBlock As Long) As Long
Public Declare Function gestrarraygetarg Lib "vantrel_ge.dll" (ByVal list As Long, _
    ByVal index As Long, ByRef record As StrStruct) As Long
Public Declare Function gestrarraygetargsized Lib "vantrel_ge.dll" (ByVal list As Long, _
    ByVal index As Long, ByRef record As StrStruct, ByVal textsCapacity As Long, _
    ByVal blockSize As Long, ByRef neededTexts As Long, ByRef neededBlock As Long) As Long

' Symbols
Public Declare Function ge_GlobalExist Lib "vantrel_ge.dll" (ByVal name As String, _
    ByRef kind As Long) As Long
Public Declare Function ge_SymGet Lib "vantrel_ge.dll" (ByVal name As String, ByRef kind As Long, _
    ByRef rows As Long, ByRef cols As Long, ByRef size As Long, ByRef attr As Long) As Long
Public Declare Function ge_GlobalClear Lib "vantrel_ge.dll" (ByVal name As String) As Long
Public Declare Function ge_GlobalToGlobal Lib "vantrel_ge.dll" (ByVal toWorkspace As Long, _
    ByVal toName As String, ByVal fromWorkspace As Long, ByVal fromName As String, _
    ByVal copy As Long) As Long
Public Declare Function ge_GlobalToArg Lib "vantrel_ge.dll" (ByVal list As Long, _
    ByVal index As Long, ByVal workspace As Long, ByVal name As String, ByVal copy As Long) As Long
Public Declare Function ge_ArgToArg Lib "vantrel_ge.dll" (ByVal toList As Long, _
    ByVal toIndex As Long, ByVal fromList As Long, ByVal fromIndex As Long, ByVal copy As Long) As Long
Public Declare Function ge_ArgToGlobal Lib "vantrel_ge.dll" (ByVal workspace As Long, _
    ByVal name As String, ByVal list As Long, ByVal index As Long, ByVal copy As Long) As Long

' Host record entry points
Public Declare Function ArgInfo Lib "vantrel_ge.dll" (ByVal id As Long, ByVal index As Long, _
    ByRef kind As Long, ByRef rows As Long, ByRef cols As Long, ByRef size As Long, _
    ByRef attr As Long) As Long
Public Declare Function ArgType Lib "vantrel_ge.dll" (ByVal id As Long, ByVal index As Long, _
    ByRef kind As Long) As Long
Public Declare Function ArgListCreate Lib "vantrel_ge.dll" (ByVal id As Long) As Long
Public Declare Function ArgListClear Lib "vantrel_ge.dll" (ByVal id As Long) As Long
Public Declare Function ArgListSet Lib "vantrel_ge.dll" (ByVal id As Long) As Long
Public Declare Function SymInfo Lib "vantrel_ge.dll" (ByVal name As String, ByRef kind As Long, _
    ByRef rows As Long, ByRef cols As Long, ByRef size As Long, ByRef attr As Long) As Long
Public Declare Function SymType Lib "vantrel_ge.dll" (ByVal name As String, ByRef kind As Long) As Long
Public Declare Function SymClear Lib "vantrel_ge.dll" (ByVal name As String) As Long
Public Declare Function ExecCode Lib "vantrel_ge.dll" (ByVal code As String) As Long
Public Declare Function ThreadEnd Lib "vantrel_ge.dll" () As Long
Public Declare Function ThreadClose Lib "vantrel_ge.dll" (ByVal slot As Long) As Long
Public Declare Function ThreadCloseall Lib "vantrel_ge.dll" () As Long
Public Declare Function ThreadDetach Lib "vantrel_ge.dll" (ByVal slot As Long) As Long
Public Declare Function ThreadInfo Lib "vantrel_ge.dll" (ByVal slot As Long, ByRef exists As Long, _
    ByRef detached As Long, ByRef finished As Long) As Long
Public Declare Function ThreadSafe Lib "vantrel_ge.dll" (ByVal flag As Long) As Long
Public Declare Function ThreadType Lib "vantrel_ge.dll" (ByVal flag As Long) As Long
Public Declare Function WorkspaceSet Lib "vantrel_ge.dll" (ByVal id As Long) As Long
Public Declare Function ErrorClear Lib "vantrel_ge.dll" () As Long
Public Declare Function ErrorMode Lib "vantrel_ge.dll" (ByVal mode As Long) As Long
Public Declare Function ErrorSize Lib "vantrel_ge.dll" (ByRef size As Long) As Long
Public Declare Function OutputClear Lib "vantrel_ge.dll" () As Long
Public Declare Function OutputSize Lib "vantrel_ge.dll" (ByRef size As Long) As Long
Public Declare Function OutputSet Lib "vantrel_ge.dll" (ByVal text As String) As Long
Public Declare Function ClipboardCopy Lib "vantrel_ge.dll" (ByVal name As String) As Long
Public Declare Function ClipboardPaste Lib "vantrel_ge.dll" (ByVal name As String) As Long
Public Declare Function PathSet Lib "vantrel_ge.dll" (ByVal path As String) As Long
Public Declare Function ProcessorInfo Lib "vantrel_ge.dll" (ByRef count As Long) As Long
Public Declare Function MissVal Lib "vantrel_ge.dll" (ByRef value As Double) As Long
Public Declare Function MissType Lib "vantrel_ge.dll" (ByVal value As Double, _
    ByRef isMissing As Long) As Long
Public Declare Function VantrelVsn Lib "vantrel_ge.dll" (ByVal buffer As String, ByVal size As Long) As Long
Private Declare Function RawMatVal Lib "vantrel_ge.dll" Alias "MatVal" (ByRef value As Double, _
    ByVal m0 As Long, ByVal m1 As Long, ByVal m2 As Long, ByVal m3 As Long, ByVal m4 As Long, _
    ByVal m5 As Long, ByVal m6 As Long, ByVal m7 As Long, ByVal m8 As Long, ByVal m9 As Long, _
    ByVal m10 As Long, ByVal m11 As Long, ByVal m12 As Long, ByVal m13 As Long, ByVal m14 As Long, _
    ByVal m15 As Long, ByVal m16 As Long, ByVal m17 As Long, ByVal m18 As Long, ByVal m19 As Long, _
    ByVal m20 As Long, ByVal m21 As Long, ByVal m22 As Long, ByVal m23 As Long, ByVal row As Long, _
    ByVal col As Long) As Long
Private Declare Function RawStrArrayString Lib "vantrel_ge.dll" Alias "StrArrayString" ( _
    ByRef out As StringStruct, ByVal s0 As Long, ByVal s1 As Long, ByVal s2 As Long, _
    ByVal s3 As Long, ByVal s4 As Long, ByVal s5 As Long, ByVal s6 As Long, ByVal s7 As Long, _
    ByVal s8 As Long, ByVal s9 As Long, ByVal s10 As Long, ByVal s11 As Long, ByVal s12 As Long, _
    ByVal s13 As Long, ByVal s14 As Long, ByVal s15 As Long, ByVal s16 As Long, ByVal s17 As Long, _
    ByVal s18 As Long, ByVal s19 As Long, ByVal s20 As Long, ByVal s21 As Long, ByVal s22 As Long, _
    ByVal s23 As Long, ByVal row As Long, ByVal col As Long) As Long
Public Declare Function ErrorGet Lib "vantrel_ge.dll" (ByRef r As StringStruct) As Long
Public Declare Function OutputGet Lib "vantrel_ge.dll" (ByRef r As StringStruct) As Long
Public Declare Function PathGet Lib "vantrel_ge.dll" (ByRef r As StringStruct) As Long
Public Declare Function SignalGet Lib "vantrel_ge.dll" (ByRef isOn As Long) As Long
Public Declare Function SignalSet Lib "vantrel_ge.dll" () As Long
Public Declare Function SignalClear Lib "vantrel_ge.dll" () As Long
Public Declare Function RecordFree Lib "vantrel_ge.dll" (ByVal block As Long) As Long

' Clipboard
Public Declare Function matrix_to_string Lib "vantrel_ge.dll" (ByRef result As Double, _
    ByVal out As String, ByVal format As String, ByRef data As Double, ByRef dims As Double) As Long
Public Declare Function clear_clipboard Lib "vantrel_ge.dll" (ByRef result As Double) As Long
Public Declare Function copy_matrix_to_clipboard Lib "vantrel_ge.dll" (ByRef result As Double, _
    ByRef data As Double, ByRef rows As Double, ByRef cols As Double) As Long
Public Declare Function copy_string_to_clipboard Lib "vantrel_ge.dll" (ByRef result As Double, _
    ByVal text As String) As Long
Public Declare Function ge_Clear Lib "vantrel_ge.dll" () As Long
Public Declare Function ClipboardClear Lib "vantrel_ge.dll" () As Long
Public Declare Function geclear Lib "vantrel_ge.dll" () As Long
Public Declare Function ge_Copy Lib "vantrel_ge.dll" (ByVal name As String) As Long
Public Declare Function gecopy Lib "vantrel_ge.dll" (ByVal name As String) As Long
Public Declare Function paste_from_clipboard Lib "vantrel_ge.dll" (ByRef result As Double, _
    ByVal buffer As String, ByRef size As Double) As Long
Public Declare Function ge_Paste Lib "vantrel_ge.dll" (ByVal name As String) As Long
Public Declare Function gepaste Lib "vantrel_ge.dll" (ByVal name As String) As Long

' Overloaded entry points (class Vantrel), by their Microsoft names
Public Declare Function ArgCopyToGlobal Lib "vantrel_ge.dll" Alias "?ArgCopy@Vantrel@@QAEHHPADHH@Z" ( _
    ByVal workspace As Long, ByVal name As String, ByVal list As Long, ByVal index As Long) As Long
Public Declare Function ArgCopyToArg Lib "vantrel_ge.dll" Alias "?ArgCopy@Vantrel@@QAEHHHHH@Z" ( _
    ByVal toList As Long, ByVal toIndex As Long, ByVal fromList As Long, ByVal fromIndex As Long) As Long
Public Declare Function ArgMoveToGlobal Lib "vantrel_ge.dll" Alias "?ArgMove@Vantrel@@QAEHHPADHH@Z" ( _
    ByVal workspace As Long, ByVal name As String, ByVal list As Long, ByVal index As Long) As Long
Public Declare Function ArgMoveToArg Lib "vantrel_ge.dll" Alias "?ArgMove@Vantrel@@QAEHHHHH@Z" ( _
    ByVal toList As Long, ByVal toIndex As Long, ByVal fromList As Long, ByVal fromIndex As Long) As Long
Public Declare Function SymCopyToGlobal Lib "vantrel_ge.dll" Alias "?SymCopy@Vantrel@@QAEHHPADH0@Z" ( _
    ByVal toWorkspace As Long, ByVal toName As String, ByVal fromWorkspace As Long, _
    ByVal fromName As String) As Long
Public Declare Function SymCopyToArg Lib "vantrel_ge.dll" Alias "?SymCopy@Vantrel@@QAEHHHHPAD@Z" ( _
    ByVal list As Long, ByVal index As Long, ByVal workspace As Long, ByVal name As String) As Long
Public Declare Function SymMoveToGlobal Lib "vantrel_ge.dll" Alias "?SymMove@Vantrel@@QAEHHPADH0@Z" ( _
    ByVal toWorkspace As Long, ByVal toName As String, ByVal fromWorkspace As Long, _
    ByVal fromName As String) As Long
Public Declare Function SymMoveToArg Lib "vantrel_ge.dll" Alias "?SymMove@Vantrel@@QAEHHHHPAD@Z" ( _
    ByVal list As Long, ByVal index As Long, ByVal workspace As Long, ByVal name As String) As Long
Private Declare Function RawMatPutByName Lib "vantrel_ge.dll" Alias "?MatPut@Vantrel@@QAEHUMat2DStruct@@PAD@Z" ( _
    ByVal m0 As Long, ByVal m1 As Long, ByVal m2 As Long, ByVal m3 As Long, ByVal m4 As Long, _
    ByVal m5 As Long, ByVal m6 As Long, ByVal m7 As Long, ByVal m8 As Long, ByVal m9 As Long, _
    ByVal m10 As Long, ByVal m11 As Long, ByVal m12 As Long, ByVal m13 As Long, ByVal m14 As Long, _
    ByVal m15 As Long, ByVal m16 As Long, ByVal m17 As Long, ByVal m18 As Long, ByVal m19 As Long, _
    ByVal m20 As Long, ByVal m21 As Long, ByVal m22 As Long, ByVal m23 As Long, ByVal name As String) As Long
Private Declare Function RawMatPutByIndex Lib "vantrel_ge.dll" Alias "?MatPut@Vantrel@@QAEHUMat2DStruct@@H@Z" ( _
    ByVal m0 As Long, ByVal m1 As Long, ByVal m2 As Long, ByVal m3 As Long, ByVal m4 As Long, _
    ByVal m5 As Long, ByVal m6 As Long, ByVal m7 As Long, ByVal m8 As Long, ByVal m9 As Long, _
    ByVal m10 As Long, ByVal m11 As Long, ByVal m12 As Long, ByVal m13 As Long, ByVal m14 As Long, _
    ByVal m15 As Long, ByVal m16 As Long, ByVal m17 As Long, ByVal m18 As Long, ByVal m19 As Long, _
    ByVal m20 As Long, ByVal m21 As Long, ByVal m22 As Long, ByVal m23 As Long, ByVal index As Long) As Long
Public Declare Function ValPutByName Lib "vantrel_ge.dll" Alias "?ValPut@Vantrel@@QAEHNPAD@Z" ( _
    ByVal value As Double, ByVal name As String) As Long
Public Declare Function ValPutByIndex Lib "vantrel_ge.dll" Alias "?ValPut@Vantrel@@QAEHNH@Z" ( _
    ByVal value As Double, ByVal index As Long) As Long
Public Declare Function StrPutByName Lib "vantrel_ge.dll" Alias "?StrPut@Vantrel@@QAEHPAD0@Z" ( _
    ByVal text As String, ByVal name As String) As Long
Public Declare Function StrPutByIndex Lib "vantrel_ge.dll" Alias "?StrPut@Vantrel@@QAEHPADH@Z" ( _
    ByVal text As String, ByVal index As Long) As Long
Private Declare Function RawStrArrayPutByName Lib "vantrel_ge.dll" Alias "?StrArrayPut@Vantrel@@QAEHUStrStruct@@PAD@Z" ( _
    ByVal s0 As Long, ByVal s1 As Long, ByVal s2 As Long, ByVal s3 As Long, ByVal s4 As Long, _
    ByVal s5 As Long, ByVal s6 As Long, ByVal s7 As Long, ByVal s8 As Long, ByVal s9 As Long, _
    ByVal s10 As Long, ByVal s11 As Long, ByVal s12 As Long, ByVal s13 As Long, ByVal s14 As Long, _
    ByVal s15 As Long, ByVal s16 As Long, ByVal s17 As Long, ByVal s18 As Long, ByVal s19 As Long, _
    ByVal s20 As Long, ByVal s21 As Long, ByVal s22 As Long, ByVal s23 As Long, ByVal name As String) As Long
Private Declare Function RawStrArrayPutByIndex Lib "vantrel_ge.dll" Alias "?StrArrayPut@Vantrel@@QAEHUStrStruct@@H@Z" ( _
    ByVal s0 As Long, ByVal s1 As Long, ByVal s2 As Long, ByVal s3 As Long, ByVal s4 As Long, _
    ByVal s5 As Long, ByVal s6 As Long, ByVal s7 As Long, ByVal s8 As Long, ByVal s9 As Long, _
    ByVal s10 As Long, ByVal s11 As Long, ByVal s12 As Long, ByVal s13 As Long, ByVal s14 As Long, _
    ByVal s15 As Long, ByVal s16 As Long, ByVal s17 As Long, ByVal s18 As Long, ByVal s19 As Long, _
    ByVal s20 As Long, ByVal s21 As Long, ByVal s22 As Long, ByVal s23 As Long, ByVal index As Long) As Long
Public Declare Function ExecProc Lib "vantrel_ge.dll" Alias "?ExecProc@Vantrel@@QAEHPAD@Z" ( _
    ByVal procName As String) As Long
Public Declare Function ExecProcWithLists Lib "vantrel_ge.dll" Alias "?ExecProc@Vantrel@@QAEHPADHH@Z" ( _
    ByVal procName As String, ByVal inputList As Long, ByVal resultList As Long) As Long
Public Declare Function ThreadBegin Lib "vantrel_ge.dll" Alias "?ThreadBegin@Vantrel@@QAEHXZ" () As Long
Public Declare Function ThreadBeginGather Lib "vantrel_ge.dll" Alias "?ThreadBegin@Vantrel@@QAEHPADH@Z" ( _
    ByVal name As String, ByVal argIndex As Long) As Long
Public Declare Function WorkspaceCreate Lib "vantrel_ge.dll" Alias "?WorkspaceCreate@Vantrel@@QAEHXZ" () As Long
Public Declare Function WorkspaceCreateId Lib "vantrel_ge.dll" Alias "?WorkspaceCreate@Vantrel@@QAEHH@Z" ( _
    ByVal id As Long) As Long
Public Declare Function WorkspaceClear Lib "vantrel_ge.dll" Alias "?WorkspaceClear@Vantrel@@QAEHXZ" () As Long
Public Declare Function WorkspaceClearId Lib "vantrel_ge.dll" Alias "?WorkspaceClear@Vantrel@@QAEHH@Z" ( _
    ByVal id As Long) As Long
Public Declare Function OutputShow Lib "vantrel_ge.dll" Alias "?OutputShow@Vantrel@@QAEHXZ" () As Long
Public Declare Function OutputShowText Lib "vantrel_ge.dll" Alias "?OutputShow@Vantrel@@QAEHPAD@Z" ( _
    ByVal text As String) As Long
Public Declare Function MatGetByName Lib "vantrel_ge.dll" Alias "?MatGet@Vantrel@@QAEHPAUMat2DStruct@@PAD@Z" ( _
    ByRef r As Mat2DStruct, ByVal name As String) As Long
Public Declare Function MatGetByIndex Lib "vantrel_ge.dll" Alias "?MatGet@Vantrel@@QAEHPAUMat2DStruct@@H@Z" ( _
    ByRef r As Mat2DStruct, ByVal index As Long) As Long
Public Declare Function StrGetByName Lib "vantrel_ge.dll" Alias "?StrGet@Vantrel@@QAEHPAUStringStruct@@PAD@Z" ( _
    ByRef r As StringStruct, ByVal name As String) As Long
Public Declare Function StrGetByIndex Lib "vantrel_ge.dll" Alias "?StrGet@Vantrel@@QAEHPAUStringStruct@@H@Z" ( _
    ByRef r As StringStruct, ByVal index As Long) As Long
Public Declare Function StrArrayGetByName Lib "vantrel_ge.dll" Alias "?StrArrayGet@Vantrel@@QAEHPAUStrStruct@@PAD@Z" ( _
    ByRef r As StrStruct, ByVal name As String) As Long
Public Declare Function StrArrayGetByIndex Lib "vantrel_ge.dll" Alias "?StrArrayGet@Vantrel@@QAEHPAUStrStruct@@H@Z" ( _
    ByRef r As StrStruct, ByVal index As Long) As Long
Public Declare Function ValGetByName Lib "vantrel_ge.dll" Alias "?ValGet@Vantrel@@QAEHPANPAD@Z" ( _
    ByRef value As Double, ByVal name As String) As Long
Public Declare Function ValGetByIndex Lib "vantrel_ge.dll" Alias "?ValGet@Vantrel@@QAEHPANH@Z" ( _
    ByRef value As Double, ByVal index As Long) As Long
Public Declare Function KeyPut Lib "vantrel_ge.dll" Alias "?KeyPut@Vantrel@@QAEHPAD@Z" ( _
    ByVal key As String) As Long
Public Declare Function KeyPutTimed Lib "vantrel_ge.dll" Alias "?KeyPut@Vantrel@@QAEHPADH@Z" ( _
    ByVal key As String, ByVal seconds As Long) As Long

' The entry points that take a record by value, as macro code calls them.

Public Function MatVal(ByRef value As Double, ByRef m As Mat2DStruct, ByVal row As Long, _
    ByVal col As Long) As Long
    Dim mWords(0 To 23) As Long
    CopyMemory mWords(0), m, 96
    MatVal = RawMatVal(value, mWords(0), mWords(1), mWords(2), mWords(3), mWords(4), mWords(5), _
        mWords(6), mWords(7), mWords(8), mWords(9), mWords(10), mWords(11), mWords(12), mWords(13), _
        mWords(14), mWords(15), mWords(16), mWords(17), mWords(18), mWords(19), mWords(20), _
        mWords(21), mWords(22), mWords(23), row, col)
End Function

Public Function StrArrayString(ByRef out As StringStruct, ByRef s As StrStruct, ByVal row As Long, _
    ByVal col As Long) As Long
    Dim sWords(0 To 23) As Long
    CopyMemory sWords(0), s, 96
    StrArrayString = RawStrArrayString(out, sWords(0), sWords(1), sWords(2), sWords(3), sWords(4), _
        sWords(5), sWords(6), sWords(7), sWords(8), sWords(9), sWords(10), sWords(11), sWords(12), _
        sWords(13), sWords(14), sWords(15), sWords(16), sWords(17), sWords(18), sWords(19), _
        sWords(20), sWords(21), sWords(22), sWords(23), row, col)
End Function

Public Function MatPutByName(ByRef m As Mat2DStruct, ByVal name As String) As Long
    Dim mWords(0 To 23) As Long
    CopyMemory mWords(0), m, 96
    MatPutByName = RawMatPutByName(mWords(0), mWords(1), mWords(2), mWords(3), mWords(4), _
        mWords(5), mWords(6), mWords(7), mWords(8), mWords(9), mWords(10), mWords(11), mWords(12), _
        mWords(13), mWords(14), mWords(15), mWords(16), mWords(17), mWords(18), mWords(19), _
        mWords(20), mWords(21), mWords(22), mWords(23), name)
End Function

Public Function MatPutByIndex(ByRef m As Mat2DStruct, ByVal index As Long) As Long
    Dim mWords(0 To 23) As Long
    CopyMemory mWords(0), m, 96
    MatPutByIndex = RawMatPutByIndex(mWords(0), mWords(1), mWords(2), mWords(3), mWords(4), _
        mWords(5), mWords(6), mWords(7), mWords(8), mWords(9), mWords(10), mWords(11), mWords(12), _
        mWords(13), mWords(14), mWords(15), mWords(16), mWords(17), mWords(18), mWords(19), _
        mWords(20), mWords(21), mWords(22), mWords(23), index)
End Function

Public Function StrArrayPutByName(ByRef s As StrStruct, ByVal name As String) As Long
    Dim sWords(0 To 23) As Long
    CopyMemory sWords(0), s, 96
    StrArrayPutByName = RawStrArrayPutByName(sWords(0), sWords(1), sWords(2), sWords(3), sWords(4), _
        sWords(5), sWords(6), sWords(7), sWords(8), sWords(9), sWords(10), sWords(11), sWords(12), _
        sWords(13), sWords(14), sWords(15), sWords(16), sWords(17), sWords(18), sWords(19), _
        sWords(20), sWords(21), sWords(22), sWords(23), name)
End Function

Public Function StrArrayPutByIndex(ByRef s As StrStruct, ByVal index As Long) As Long
    Dim sWords(0 To 23) As Long
    CopyMemory sWords(0), s, 96
    StrArrayPutByIndex = RawStrArrayPutByIndex(sWords(0), sWords(1), sWords(2), sWords(3), _
        sWords(4), sWords(5), sWords(6), sWords(7), sWords(8), sWords(9), sWords(10), sWords(11), _
        sWords(12), sWords(13), sWords(14), sWords(15), sWords(16), sWords(17), sWords(18), _
        sWords(19), sWords(20), sWords(21), sWords(22), sWords(23), index)
End Function

#End If
