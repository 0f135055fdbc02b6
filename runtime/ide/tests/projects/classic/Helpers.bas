Attribute VB_Name = "Helpers"
Option Explicit

Public Function Runden(ByVal Betrag As Currency) As Currency
    Runden = Int(Betrag * 100 + 0.5) / 100
End Function
