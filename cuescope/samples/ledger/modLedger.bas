Attribute VB_Name = "modLedger"
Option Explicit
' Where ledger entries are kept.

Public Sub SaveEntry(ByVal isDebit As Boolean, ByVal amount As Currency)
    Dim f As Integer
    f = FreeFile
    Open App.Path & "\ledger.txt" For Append As #f
    Print #f, IIf(isDebit, -amount, amount)
    Close #f
End Sub

Sub Form_Load()
End Sub
