VERSION 5.00
Object = "{5B1E3C4D-7A2F-4E1B-9C3D-2F4A6B8C0D1E}#1.0#0"; "GRIDLIB.OCX"
Begin VB.Form frmCatalog 
   Caption         =   "Catalogue"
   ClientHeight    =   3600
   ClientLeft      =   60
   ClientTop       =   345
   ClientWidth     =   5400
   ScaleHeight     =   3600
   ScaleWidth      =   5400
   Begin GridLib.DataGrid grdItems 
      Height          =   1815
      Left            =   120
      TabIndex        =   3
      Top             =   1680
      Width           =   5175
      _ExtentX        =   9128
      _ExtentY        =   3201
      _Version        =   393216
      AllowUpdate     =   0   'False
      HeadLines       =   1
      BeginProperty Columns {0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9} 
         BeginProperty Column00 
            DataField       =   "Name"
            Caption         =   "Name"
         EndProperty
         BeginProperty Column01 
            DataField       =   "Price"
            Caption         =   "Price"
         EndProperty
      EndProperty
      Notes           =   $"frmCatalog.frx":0000
   End
   Begin VB.Timer tmrRefresh 
      Interval        =   500
      Left            =   4800
      Top             =   120
   End
   Begin VB.ComboBox cmbKind 
      Height          =   315
      ItemData        =   "frmCatalog.frx":0046
      Left            =   120
      List            =   "frmCatalog.frx":0050
      Style           =   2  'Dropdown List
      TabIndex        =   0
      Top             =   120
      Width           =   2415
   End
   Begin VB.ListBox lstItems 
      Height          =   1035
      Left            =   120
      TabIndex        =   1
      Top             =   540
      Width           =   2415
   End
   Begin VB.Image imgLogo 
      Height          =   480
      Left            =   2760
      Stretch         =   -1  'True
      Top             =   120
      Width           =   480
   End
End
Attribute VB_Name = "frmCatalog"
Attribute VB_GlobalNameSpace = False
Attribute VB_Creatable = False
Attribute VB_PredeclaredId = True
Attribute VB_Exposed = False
Option Explicit

Private Sub tmrRefresh_Timer()
	lstItems.Refresh
End Sub
