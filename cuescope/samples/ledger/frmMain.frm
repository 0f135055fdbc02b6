VERSION 5.00
Begin VB.Form frmMain
   Caption         =   "Ledger"
   ClientHeight    =   3195
   ClientLeft      =   60
   ClientTop       =   345
   ClientWidth     =   4680
   LinkTopic       =   "Form1"
   ScaleHeight     =   3195
   ScaleWidth      =   4680
   StartUpPosition =   3  'Windows Default
   Begin VB.CommandButton Command1
      Caption         =   "&Add up"
      Height          =   375
      Left            =   3240
      TabIndex        =   4
      Top             =   2640
      Width           =   1215
   End
   Begin VB.TextBox Text1
      Height          =   285
      Index           =   0
      Left            =   240
      TabIndex        =   0
      Top             =   240
      Width           =   1935
   End
   Begin VB.TextBox Text1
      Height          =   285
      Index           =   1
      Left            =   240
      TabIndex        =   1
      Top             =   600
      Width           =   1935
   End
   Begin VB.TextBox Text1
      Height          =   285
      Index           =   2
      Left            =   240
      TabIndex        =   2
      Top             =   960
      Width           =   1935
   End
   Begin VB.TextBox Text10
      Height          =   285
      Left            =   240
      Locked          =   -1  'True
      TabIndex        =   3
      Top             =   1440
      Width           =   1935
   End
   Begin VB.Label Label1
      Caption         =   "Total:"
      Height          =   255
      Left            =   2400
      TabIndex        =   5
      Top             =   1470
      Width           =   735
   End
   Begin VB.Menu mnuFile
      Caption         =   "&File"
      Begin VB.Menu mnuFileExit
         Caption         =   "E&xit"
      End
   End
End
Attribute VB_Name = "frmMain"
Attribute VB_GlobalNameSpace = False
Attribute VB_Creatable = False
Attribute VB_PredeclaredId = True
Attribute VB_Exposed = False
Option Explicit
' The three amounts of a ledger line and their total.

Private Sub Command1_Click()
    Text10.Text = Format$(Total(), "0.00")
End Sub

Private Sub Command1_GotFocus()
    Command1.Caption = "&Add up"
End Sub

Private Sub Form_Load()
    Text1(0).Text = "0"
End Sub

Private Function Total() As Double
    Dim i As Integer
    For i = 0 To 2
        Total = Total + Val(Text1(i).Text)
    Next
End Function

Private Sub mnuFileExit_Click()
    Unload Me
End Sub

Private Sub Text1_Change(Index As Integer)
    Text10.Text = ""
End Sub

Sub Text10_KeyPress(KeyAscii As Integer)
    If KeyAscii = vbKeyReturn Then Command1_Click
End Sub

Private Sub Text1_GotFocus(Index As Integer)
    Text1(Index).SelStart = 0
    Text1(Index).SelLength = Len(Text1(Index).Text)
End Sub
