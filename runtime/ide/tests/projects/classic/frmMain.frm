VERSION 5.00
Object = "{5A1B2C3D-1111-4A2B-9C3D-0123456789AB}#1.0#0"; "GRIDLITE.OCX"
Begin VB.Form frmMain 
   BorderStyle     =   1  'Fixed Single
   Caption         =   "Kassenbuch – Größe"
   ClientHeight    =   4590
   ClientLeft      =   45
   ClientTop       =   330
   ClientWidth     =   6870
   Icon            =   "frmMain.frx":0000
   LinkTopic       =   "Form1"
   ScaleHeight     =   4590
   ScaleWidth      =   6870
   StartUpPosition =   3  'Windows Default
   Begin VB.CommandButton Command1 
      Caption         =   "&Buchen"
      Default         =   -1  'True
      Height          =   375
      Left            =   5400
      TabIndex        =   4
      Top             =   4080
      Width           =   1335
   End
   Begin VB.TextBox Text1 
      Height          =   285
      Index           =   0
      Left            =   1320
      TabIndex        =   0
      Text            =   "0,00 €"
      Top             =   120
      Width           =   1455
   End
   Begin VB.TextBox Text1 
      Height          =   285
      Index           =   1
      Left            =   1320
      TabIndex        =   1
      Top             =   480
      Width           =   1455
   End
   Begin VB.TextBox Text1 
      Height          =   285
      Index           =   2
      Left            =   1320
      TabIndex        =   2
      Top             =   840
      Width           =   1455
   End
   Begin VB.TextBox Text10 
      Height          =   285
      Left            =   1320
      MultiLine       =   -1  'True
      TabIndex        =   3
      Text            =   $"frmMain.frx":0442
      Top             =   1200
      Width           =   3255
   End
   Begin VB.Frame Frame1 
      Caption         =   "Buchungsart"
      Height          =   1695
      Left            =   120
      TabIndex        =   5
      Top             =   1680
      Width           =   4455
      Begin VB.Frame Frame2 
         Caption         =   "Konto"
         Height          =   1095
         Left            =   2280
         TabIndex        =   8
         Top             =   360
         Width           =   2055
         Begin VB.OptionButton optKonto 
            Caption         =   "Kasse"
            Height          =   255
            Index           =   0
            Left            =   120
            TabIndex        =   9
            Top             =   240
            Value           =   -1  'True
            Width           =   1695
         End
         Begin VB.OptionButton optKonto 
            Caption         =   "Bank"
            Height          =   255
            Index           =   1
            Left            =   120
            TabIndex        =   10
            Top             =   600
            Width           =   1695
         End
      End
      Begin VB.CheckBox chkStorno 
         Caption         =   "Storno"
         Height          =   255
         Left            =   120
         TabIndex        =   6
         Top             =   360
         Width           =   1815
      End
   End
   Begin GridLite.Grid grdBuchungen 
      Height          =   615
      Left            =   120
      TabIndex        =   7
      Top             =   3420
      Width           =   6615
      _ExtentX        =   11668
      _ExtentY        =   1085
      BackColor       =   &H80000005&
      BeginProperty Font {0BE35203-8F91-11CE-9DE3-00AA004BB851} 
         Name            =   "MS Sans Serif"
         Size            =   8.25
         Charset         =   0
         Weight          =   400
         Underline       =   0   'False
         Italic          =   0   'False
         Strikethrough   =   0   'False
      EndProperty
   End
   Begin VB.Label lblBetrag 
      Caption         =   "Betrag:"
      Height          =   255
      Left            =   120
      TabIndex        =   11
      Top             =   150
      Width           =   1095
   End
   Begin VB.Menu mnuDatei 
      Caption         =   "&Datei"
      Begin VB.Menu mnuDateiOeffnen 
         Caption         =   "Ö&ffnen..."
         Shortcut        =   ^O
      End
      Begin VB.Menu mnuDateiSep 
         Caption         =   "-"
      End
      Begin VB.Menu mnuDateiEnde 
         Caption         =   "&Beenden"
      End
   End
End
Attribute VB_Name = "frmMain"
Attribute VB_GlobalNameSpace = False
Attribute VB_Creatable = False
Attribute VB_PredeclaredId = True
Attribute VB_Exposed = False
Option Explicit

' Summe der Buchungen (in Cent)
Private mSumme As Currency

Private Sub Command1_Click()
    mSumme = mSumme + CCur(Text1(0).Text)
    lblBetrag.Caption = Format$(mSumme, "0.00 €")
End Sub

Private Sub Command1_GotFocus()
    Text1(0).SelStart = 0
End Sub

Private Sub Form_Load()
    Text1(0).Text = "0,00 €"
End Sub

Private Sub Form_Unload(Cancel As Integer)
    Cancel = (mSumme <> 0) And (MsgBox("Verwerfen?", vbYesNo) = vbNo)
End Sub

Private Sub Text1_Change(Index As Integer)
    Command1.Enabled = Len(Text1(Index).Text) > 0
End Sub

Private Sub mnuDateiEnde_Click()
    Unload Me
End Sub
