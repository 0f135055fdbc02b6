# The resize helpers' step of `make run`: a form with a list, a text box and
# two buttons that follow the form by their ratios, and a minimum size the
# form keeps. Saves a picture after each resize into the folder given and
# prints what it did. Expects deskform.dll and fitkit.dll to be registered.
import pathlib
import sys

import automation


def main(folder):
    folder = pathlib.Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    form = automation.Dispatch("Desk.Form")
    form.Caption = "FitKit"
    form.Width, form.Height = 4800, 3600
    layout = automation.Dispatch("FitKit.ResizableControls")
    layout.Reference = form
    # name, class, left, top, width, height, then the ratios of left, top, width, height
    for name, progid, box, ratios in [
            ("lstItems", "VB.ListBox", (120, 120, 2400, 2400), (0, 0, 1, 1)),
            ("txtNote", "VB.TextBox", (2640, 120, 1800, 315), (1, 0, 0, 0)),
            ("cmdOk", "VB.CommandButton", (2640, 2640, 855, 375), (1, 1, 0, 0)),
            ("cmdCancel", "VB.CommandButton", (3600, 2640, 855, 375), (1, 1, 0, 0))]:
        control = form.Controls.Add(progid, name)
        control.Left, control.Top, control.Width, control.Height = box
        layout.Add(control, *ratios)
    form.Controls("txtNote").Text = "moves right"
    form.Controls("cmdOk").Caption = "OK"
    form.Controls("cmdCancel").Caption = "Cancel"
    form.Controls("lstItems").AddItem("grows with the form")
    form.Show()
    limits = automation.Dispatch("FitKit.TrackSizeObject")
    limits.Capture(form.hWnd)
    limits.MinWidth, limits.MinHeight = 4800, 3600
    for step, (width, height) in enumerate([(4800, 3600), (7200, 4800), (2000, 1000)], 1):
        form.Width, form.Height = width, height
        layout.Resize()
        path = folder / ("fitkit_%d.png" % step)
        form.SaveAsPng(str(path))
        print("fitkit: asked for %d x %d twips, the form is %d x %d (%s)"
              % (width, height, form.Width, form.Height, path))


if __name__ == "__main__":
    main(sys.argv[1])
