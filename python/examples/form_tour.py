# The forms step of `make run`: builds a form from Python through
# "Desk.Form" with two controls, handles a click, types into the text box,
# saves the form's picture and its form file into the folder given, and
# prints what it did. Expects deskform.dll to be registered.
import pathlib
import sys

import automation


class ButtonEvents:
    def OnClick(self):
        print("  Click on cmdHello")


def main(folder):
    folder = pathlib.Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    form = automation.Dispatch("Desk.Form")
    form.Caption = "Hello from Python"
    name = form.Controls.Add("VB.TextBox", "txtName")
    name.Left, name.Top, name.Width, name.Height = 120, 120, 2400, 315
    button = form.Controls.Add("VB.CommandButton", "cmdHello")
    button.Left, button.Top, button.Width, button.Height = 2640, 120, 1215, 375
    button.Caption = "&Hello"
    events = automation.WithEvents(button, ButtonEvents)
    print("forms: a form with %d controls" % form.Controls.Count)
    form.Show()
    form.Click(name)
    form.Type("Lumidex")
    print("  typed into txtName: %s" % name.Text)
    form.PressAccessKey("H")
    form.SaveAsPng(str(folder / "form_hello.png"))
    form.SaveFile(str(folder / "form_hello.frm"))
    print("  saved %s and %s" % (folder / "form_hello.png", folder / "form_hello.frm"))
    del events


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "tour")
