Attribute VB_Name = "VantrelHost"
' A spreadsheet's way into Vantrel GE5: loads the DLLs that lie beside the
' workbook, turns a failed call into a VBA error carrying the library's error
' text, moves worksheet ranges into the engine as matrices and matrices back
' into ranges, and has two smoke tests to run after installing.
' Needs the module VantrelGE (the declarations).
Option Explicit

' The error number VantrelCheck raises; Err.Description holds the library's text.
Public Const VantrelError As Long = vbObjectError + 513

' The error text never exceeds 2047 characters, so a get into 2048 bytes
' cannot overflow, whatever another thread reports in between.
Private Const ErrorTextBytes As Long = 2048

#If VBA7 Then
Private Declare PtrSafe Function LoadLibraryW Lib "kernel32" (ByVal fileName As LongPtr) As LongPtr
Private Declare PtrSafe Sub CopyFromPointer Lib "kernel32" Alias "RtlMoveMemory" ( _
    ByRef destination As Any, ByVal source As LongPtr, ByVal length As LongPtr)
Private engineModule As LongPtr
Private bridgeModule As LongPtr
#Else
Private Declare Function LoadLibraryW Lib "kernel32" (ByVal fileName As Long) As Long
Private Declare Sub CopyFromPointer Lib "kernel32" Alias "RtlMoveMemory" ( _
    ByRef destination As Any, ByVal source As Long, ByVal length As Long)
Private engineModule As Long
Private bridgeModule As Long
#End If

' ---- Loading ----

' Loads mtengrt.dll, then vantrel_ge.dll, from the workbook's folder, once.
' The Declare statements then find the loaded bridge by its name, and the
' bridge finds the engine already loaded, wherever Excel was started from.
' Reports are collected as text (error mode 0), not shown in message boxes.
Public Sub VantrelLoad()
    Dim folder As String
    If bridgeModule <> 0 Then Exit Sub
    folder = ThisWorkbook.Path
    If Len(folder) = 0 Then
        Err.Raise VantrelError, "VantrelLoad", _
            "Save the workbook in the folder that holds vantrel_ge.dll and mtengrt.dll first."
    End If
    If engineModule = 0 Then engineModule = LoadDll(folder & "\mtengrt.dll")
    bridgeModule = LoadDll(folder & "\vantrel_ge.dll")
    ge_ErrorMode 0
End Sub

#If VBA7 Then
Private Function LoadDll(ByVal path As String) As LongPtr
#Else
Private Function LoadDll(ByVal path As String) As Long
#End If
    LoadDll = LoadLibraryW(StrPtr(path))
    If LoadDll = 0 Then
        Err.Raise VantrelError, "VantrelLoad", "Cannot load " & path & _
            " (Windows error " & Err.LastDllError & "). Both DLLs must be the build for " & _
            "this Office's bitness."
    End If
End Function

' ---- Errors ----

' Raises VantrelError with the library's error text when status is 1 (a
' failure the library has reported); any other status passes.
Public Sub VantrelCheck(ByVal status As Long, ByVal caller As String)
    Dim text As String
    If status <> 1 Then Exit Sub
    text = VantrelErrorText()
    If Len(text) = 0 Then text = caller & " failed"
    Err.Raise VantrelError, caller, text
End Sub

' The error text collected so far; the library empties it.
Public Function VantrelErrorText() As String
    Dim buffer As String
    buffer = String$(ErrorTextBytes, vbNullChar)
    ge_ErrorGet buffer
    VantrelErrorText = UntilZero(buffer)
End Function

' ---- Text ----

' The version of the library, e.g. "5.1.5".
Public Function VantrelVersion() As String
    Dim buffer As String
    VantrelLoad
    buffer = String$(16, vbNullChar)
    VantrelCheck ge_Version(buffer, 15), "ge_Version"
    VantrelVersion = UntilZero(buffer)
End Function

' Takes what engine code printed on this thread, with CR LF line ends.
Public Function VantrelOutput() As String
    Dim buffer As String, size As Long, needed As Long
    VantrelCheck ge_OutputBufferSize(size), "ge_OutputBufferSize"
    Do
        buffer = String$(size + 1, vbNullChar)
        VantrelCheck ge_OutputBufferGet(buffer, size + 1, needed), "ge_OutputBufferGet"
        ' more was printed since the size was read: the text stayed, try again
        If needed <= size + 1 Then Exit Do
        size = needed - 1
    Loop
    VantrelOutput = UntilZero(buffer)
End Function

Private Function UntilZero(ByVal text As String) As String
    Dim zero As Long
    zero = InStr(text, vbNullChar)
    If zero = 0 Then UntilZero = text Else UntilZero = Left$(text, zero - 1)
End Function

' ---- Worksheet ranges and matrices ----

' Global name of the current workspace becomes a matrix of the range's shape
' and values, row by row; empty cells become the missing value. A cell that
' holds anything but a number or nothing is refused.
Public Sub RangeToMatrix(ByVal source As Range, ByVal name As String)
    Dim grid As Variant, values() As Double, missing As Double
    Dim rowCount As Long, colCount As Long, r As Long, c As Long
    If source.Areas.Count <> 1 Then
        Err.Raise VantrelError, "RangeToMatrix", "The range must be one block of cells."
    End If
    rowCount = source.Rows.Count
    colCount = source.Columns.Count
    If CDbl(rowCount) * colCount > 2147483647# Then
        Err.Raise VantrelError, "RangeToMatrix", "The range has too many cells."
    End If
    If rowCount = 1 And colCount = 1 Then
        ReDim grid(1 To 1, 1 To 1)
        grid(1, 1) = source.Value2
    Else
        grid = source.Value2
    End If
    VantrelCheck ge_MissVal(missing), "ge_MissVal"
    ReDim values(0 To rowCount * colCount - 1)
    For r = 1 To rowCount
        For c = 1 To colCount
            Select Case VarType(grid(r, c))
            Case vbEmpty
                values((r - 1) * colCount + (c - 1)) = missing
            Case vbDouble, vbSingle, vbLong, vbInteger, vbByte, vbCurrency, vbDecimal
                values((r - 1) * colCount + (c - 1)) = CDbl(grid(r, c))
            Case Else
                Err.Raise VantrelError, "RangeToMatrix", "Cell " & _
                    source.Cells(r, c).Address(False, False) & " holds no number."
            End Select
        Next c
    Next r
    VantrelCheck ge_MatPut(name, rowCount, colCount, values(0)), "ge_MatPut"
End Sub

' Writes matrix global name of the current workspace into the range of its
' shape that starts at topLeft; missing values become empty cells. Returns
' that range, or Nothing for an empty matrix.
Public Function MatrixToRange(ByVal name As String, ByVal topLeft As Range) As Range
    Dim values() As Double, grid() As Variant, target As Range
    Dim rowCount As Long, colCount As Long, r As Long, c As Long, isMissing As Long
    Dim capacity As Long, status As Long, attempt As Long
    VantrelCheck ge_MatSize(name, rowCount, colCount), "ge_MatSize"
    ' The get takes the room it has: a batch thread that enlarged the global
    ' meanwhile makes it refuse and say how much is needed, and it is asked
    ' again with that much.
    For attempt = 1 To 3
        capacity = rowCount * colCount
        If capacity < 1 Then capacity = 1
        ReDim values(0 To capacity - 1)
        status = ge_MatGetSized(name, values(0), capacity, rowCount, colCount)
        If status = 0 Or rowCount * colCount <= capacity Then Exit For
        VantrelErrorText  ' the refusal's report: the next attempt has room
    Next attempt
    VantrelCheck status, "ge_MatGetSized"
    If rowCount = 0 Or colCount = 0 Then
        Set MatrixToRange = Nothing
        Exit Function
    End If
    ReDim grid(1 To rowCount, 1 To colCount)
    For r = 1 To rowCount
        For c = 1 To colCount
            ge_MissType values((r - 1) * colCount + (c - 1)), isMissing
            If isMissing = 0 Then grid(r, c) = values((r - 1) * colCount + (c - 1))
        Next c
    Next r
    Set target = topLeft.Cells(1, 1).Resize(rowCount, colCount)
    target.Value2 = grid
    Set MatrixToRange = target
End Function

' ---- Smoke tests ----

' Creates workspace 1, puts a range with an empty cell into it, runs code,
' reads what the code printed and gets matrices back onto a new sheet.
Public Sub VantrelSmokeTest()
    Dim sheet As Worksheet, back As Range, printed As String
    VantrelLoad
    Set sheet = ThisWorkbook.Worksheets.Add
    sheet.Range("A1:B3").Value2 = Array2x3()
    sheet.Range("B2").ClearContents
    VantrelCheck ge_CreateWorkspace(1, "Workspace#1"), "ge_CreateWorkspace"
    RangeToMatrix sheet.Range("A1:B3"), "x"
    VantrelCheck ge_Exec("z = missrv(x, 0); y = z' * z; w = x; print y;", 0, 0, 1), "ge_Exec"
    printed = VantrelOutput()
    Set back = MatrixToRange("y", sheet.Range("D1"))
    Expect back.Address(False, False) = "D1:E2", "y lands in D1:E2, not " & back.Address(False, False)
    ' z = 1, 2 / 3, 0 / 5, 6: z' * z = 35, 32 / 32, 40
    Expect sheet.Range("D1").Value2 = 35 And sheet.Range("E1").Value2 = 32 And _
        sheet.Range("D2").Value2 = 32 And sheet.Range("E2").Value2 = 40, "y holds z' * z"
    Set back = MatrixToRange("w", sheet.Range("G1"))
    Expect IsEmpty(sheet.Range("H2").Value2), "the missing value comes back as an empty cell"
    Expect sheet.Range("H3").Value2 = 6, "w holds x"
    Expect InStr(printed, vbCrLf) > 0, "the code's printed lines arrive with CR LF"
    sheet.Range("A5").Value2 = printed
    VantrelCheck ge_ClearWorkspace(1), "ge_ClearWorkspace"
    MsgBox "Vantrel GE " & VantrelVersion() & ": smoke test passed." & vbCrLf & printed, _
        vbInformation, "Vantrel GE5"
End Sub

' The record face: a matrix put from a record and got back into one, a
' procedure called with an argument list, a scalar, a text, and the error
' text of a failed call as a record.
Public Sub VantrelRecordSmokeTest()
    Dim values(0 To 5) As Double, m As Mat2DStruct, r As Mat2DStruct
    Dim t As StringStruct, e As StringStruct, v As Double, i As Long
    VantrelLoad
    VantrelCheck WorkspaceCreateId(2), "WorkspaceCreate"
    For i = 0 To 5
        values(i) = i + 1
    Next i
    m.rows = 2
    m.cols = 3
    m.data = VarPtr(values(0))
    VantrelCheck MatPutByName(m, "m"), "MatPut"
    VantrelCheck MatGetByName(r, "m"), "MatGet"
    Expect MatrixRecordName(r) = "NullMatrix", "a got record carries the template's name"
    VantrelCheck MatVal(v, r, 2, 3), "MatVal"
    Expect v = 6 And r.rows = 2 And r.cols = 3, "MatVal reads element (2, 3) of the record"
    VantrelCheck RecordFree(r.data), "RecordFree"

    VantrelCheck ExecCode("proc (1) = twice(a); retp(2 * a); endp;"), "ExecCode"
    VantrelCheck ArgListCreate(1), "ArgListCreate"
    VantrelCheck MatPutByIndex(m, 0), "MatPut"
    VantrelCheck ExecProc("twice"), "ExecProc"
    VantrelCheck MatGetByIndex(r, 0), "MatGet"
    VantrelCheck MatVal(v, r, 1, 2), "MatVal"
    Expect v = 4, "twice doubles its argument"
    VantrelCheck RecordFree(r.data), "RecordFree"

    VantrelCheck ValPutByName(2.5, "s"), "ValPut"
    v = 0
    VantrelCheck ValGetByName(v, "s"), "ValGet"
    Expect v = 2.5, "a scalar comes back"

    VantrelCheck StrPutByName("abc", "t"), "StrPut"
    VantrelCheck StrGetByName(t, "t"), "StrGet"
    Expect t.length = 4 And RecordText(t.text, t.length - 1) = "abc", "a text comes back"
    VantrelCheck RecordFree(t.text), "RecordFree"

    Expect ValGetByName(v, "m") = 1, "a 2 x 3 matrix is no scalar"
    VantrelCheck ErrorGet(e), "ErrorGet"
    Expect InStr(RecordText(e.text, e.length), "Data element is not a scalar.") > 0, _
        "the error text names the failure"
    VantrelCheck RecordFree(e.text), "RecordFree"

    VantrelCheck ArgListClear(1), "ArgListClear"
    VantrelCheck WorkspaceClearId(2), "WorkspaceClear"
    MsgBox "Vantrel GE " & VantrelVersion() & ": record smoke test passed.", vbInformation, _
        "Vantrel GE5"
End Sub

Private Sub Expect(ByVal holds As Boolean, ByVal what As String)
    If Not holds Then Err.Raise VantrelError, "Vantrel smoke test", "Failed: " & what
End Sub

Private Function Array2x3() As Variant
    Dim grid(1 To 3, 1 To 2) As Variant
    grid(1, 1) = 1: grid(1, 2) = 2
    grid(2, 1) = 3: grid(2, 2) = 4
    grid(3, 1) = 5: grid(3, 2) = 6
    Array2x3 = grid
End Function

Private Function MatrixRecordName(ByRef r As Mat2DStruct) As String
    Dim i As Long
    For i = 0 To 79
        If r.name(i) = 0 Then Exit For
        MatrixRecordName = MatrixRecordName & Chr$(r.name(i))
    Next i
End Function

' length characters of the 8-bit text a record points at.
#If VBA7 Then
Private Function RecordText(ByVal text As LongPtr, ByVal length As Long) As String
#Else
Private Function RecordText(ByVal text As Long, ByVal length As Long) As String
#End If
    Dim bytes() As Byte
    If text = 0 Or length <= 0 Then Exit Function
    ReDim bytes(0 To length - 1)
    CopyFromPointer bytes(0), text, length
    RecordText = StrConv(bytes, vbUnicode)
End Function
