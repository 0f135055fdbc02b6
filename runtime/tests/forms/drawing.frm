VERSION 5.00
Begin VB.Form frmDraw 
   Caption         =   "Drawing"
   ClientHeight    =   2400
   ClientLeft      =   60
   ClientTop       =   345
   ClientWidth     =   3600
   LinkTopic       =   "Form1"
   ScaleHeight     =   2400
   ScaleWidth      =   3600
   StartUpPosition =   3  'Windows Default
   Begin VB.HScrollBar hsbZoom 
      Height          =   255
      LargeChange     =   10
      Left            =   120
      Max             =   100
      TabIndex        =   1
      Top             =   2040
      Value           =   25
      Width           =   2895
   End
   Begin VB.VScrollBar vsbPan 
      Height          =   1815
      Left            =   3240
      Max             =   10
      Min             =   -10
      TabIndex        =   0
      Top             =   120
      Width           =   255
   End
   Begin VB.Shape shpFrame 
      BackColor       =   &H00C0FFC0&
      BackStyle       =   1  'Opaque
      BorderWidth     =   2
      FillColor       =   &H00008000&
      FillStyle       =   6  'Cross
      Height          =   1215
      Left            =   120
      Shape           =   4  'Rounded Rectangle
      Top             =   120
      Width           =   1815
   End
   Begin VB.Line linDiagonal 
      BorderColor     =   &H000000FF&
      BorderStyle     =   3  'Dot
      X1              =   2040
      X2              =   3000
      Y1              =   120
      Y2              =   1800
   End
   Begin VB.Label lblZoom 
      AutoSize        =   -1  'True
      Caption         =   "Zoom:"
      Height          =   195
      Left            =   120
      TabIndex        =   2
      Top             =   1680
      Width           =   450
   End
End
Attribute VB_Name = "frmDraw"
Attribute VB_GlobalNameSpace = False
Attribute VB_Creatable = False
Attribute VB_PredeclaredId = True
Attribute VB_Exposed = False
