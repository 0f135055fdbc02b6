VERSION 5.00
Begin VB.Form frmEntry
   BorderStyle     =   3  'Fixed Dialog
   Caption         =   "Entrée"
   ClientHeight    =   2400
   ClientLeft      =   45
   ClientTop       =   330
   ClientWidth     =   3900
   ScaleHeight     =   2400
   ScaleWidth      =   3900
   Begin VB.Frame fraKind
      Caption         =   "Kind"
      Height          =   1095
      Left            =   120
      TabIndex        =   0
      Top             =   120
      Width           =   1935
      Begin VB.OptionButton optKind
         Caption         =   "Credit"
         Height          =   255
         Index           =   0
         Left            =   120
         TabIndex        =   1
         Top             =   300
         Value           =   -1  'True
         Width           =   1455
      End
      Begin VB.OptionButton optKind
         Caption         =   "Débit"
         Height          =   255
         Index           =   1
         Left            =   120
         TabIndex        =   2
         Top             =   660
         Width           =   1455
      End
   End
   Begin VB.TextBox txtAmount
      Height          =   285
      Left            =   2160
      TabIndex        =   3
      Top             =   240
      Width           =   1575
   End
   Begin VB.CommandButton cmdSave
      Caption         =   "&Save"
      Default         =   -1  'True
      Height          =   375
      Left            =   2520
      TabIndex        =   4
      Top             =   1800
      Width           =   1215
   End
End
Attribute VB_Name = "frmEntry"
Attribute VB_GlobalNameSpace = False
Attribute VB_Creatable = False
Attribute VB_PredeclaredId = True
Attribute VB_Exposed = False
Option Explicit

Private Sub cmdSave_Click()
    SaveEntry optKind(1).Value, CCur(txtAmount.Text)
    Unload Me
End Sub

Private Sub Form_Unload(Cancel As Integer)
    ' Leaving without saving loses the entry.
End Sub

Private Sub optKind_Click(Index As Integer)
    txtAmount.SetFocus
End Sub

Private Sub txtAmount_Validate(Cancel As Boolean)
    Cancel = Not IsNumeric(txtAmount.Text)
End Sub

Private Sub Form_Load()
    Caption = "Entrée – " & Format$(Date, "Short Date")
End Sub
