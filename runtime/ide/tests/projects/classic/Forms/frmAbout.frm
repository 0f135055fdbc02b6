VERSION 5.00
Begin VB.Form frmAbout 
   BorderStyle     =   3  'Fixed Dialog
   Caption         =   "Über Ledger"
   ClientHeight    =   1935
   ClientLeft      =   2340
   ClientTop       =   1935
   ClientWidth     =   4245
   ScaleHeight     =   1935
   ScaleWidth      =   4245
   Begin VB.PictureBox picLogo 
      Height          =   540
      Left            =   240
      Picture         =   "frmAbout.frx":0000
      ScaleHeight     =   480
      ScaleWidth      =   480
      TabIndex        =   1
      Top             =   240
      Width           =   540
      Begin VB.Image imgStempel 
         Height          =   255
         Left            =   120
         Top             =   120
         Width           =   255
      End
   End
   Begin VB.CommandButton cmdOK 
      Cancel          =   -1  'True
      Caption         =   "OK"
      Height          =   345
      Left            =   2880
      TabIndex        =   0
      Top             =   1440
      Width           =   1260
   End
End
Attribute VB_Name = "frmAbout"
Attribute VB_GlobalNameSpace = False
Attribute VB_Creatable = False
Attribute VB_PredeclaredId = True
Attribute VB_Exposed = False
Option Explicit

Private Sub cmdOK_Click()
    Unload Me
End Sub
