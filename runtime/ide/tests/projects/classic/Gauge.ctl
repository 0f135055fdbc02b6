VERSION 5.00
Begin VB.UserControl Gauge 
   ClientHeight    =   480
   ClientLeft      =   0
   ClientTop       =   0
   ClientWidth     =   1920
   ScaleHeight     =   480
   ScaleWidth      =   1920
   Begin VB.Shape shpBar 
      FillStyle       =   0  'Solid
      Height          =   480
      Left            =   0
      Top             =   0
      Width           =   960
   End
End
Attribute VB_Name = "Gauge"
Attribute VB_GlobalNameSpace = False
Attribute VB_Creatable = True
Attribute VB_PredeclaredId = False
Attribute VB_Exposed = True
Option Explicit

Private Sub UserControl_Resize()
    shpBar.Height = UserControl.ScaleHeight
End Sub
