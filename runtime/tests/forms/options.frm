VERSION 5.00
' Options dialog, edited by hand
Begin VB.Form frmOptions
	Caption	=	"Options"
	ClientHeight	=	3000
	ClientWidth	=	4500
	BackColor = &H8000000F&
	KeyPreview = -1 'True
	Begin VB.Frame fraStyle
		Caption = "&Style"
		Height = 1455
		Left = 120
		Top = 120
		Width = 2055
		TabIndex = 0
		' the option buttons of the style group
		Begin VB.OptionButton optStyle
			Caption = "&Flat"
			Index = 0
			Value = -1 'True
			Left = 120
			Top = 300
			Width = 1695
			Height = 315
			TabIndex = 1
		End
		Begin VB.OptionButton optStyle
			Caption = "&Raised"
			Index = 1
			Left = 120
			Top = 720
			Width = 1695
			Height = 315
			TabIndex = 2
		End
	End
	Begin VB.CheckBox chkSound
		Caption = "Play &sounds"
		Value = 1 'Checked
		Left = 2400
		Top = 240
		Width = 1935
		Height = 315
		TabIndex = 3
	End
	Begin VB.TextBox txtName
		Text = "Guest"
		Left = 2400
		Top = 720
		Width = 1935
		Height = 315
		TabIndex = 4
	End
	Begin VB.CommandButton cmdOK
		Caption = "OK"
		Default = -1 'True
		Left = 2040
		Top = 2400
		Width = 1095
		Height = 375
		TabIndex = 5
	End
	Begin VB.CommandButton cmdCancel
		Cancel = -1 'True
		Caption = "Cancel"
		Left = 3240
		Top = 2400
		Width = 1095
		Height = 375
		TabIndex = 6
	End
	Begin VB.Menu mnuFile
		Caption = "&File"
		Begin VB.Menu mnuFileExit
			Caption = "E&xit"
		End
	End
End
Attribute VB_Name = "frmOptions"
