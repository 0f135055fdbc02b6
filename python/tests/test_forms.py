# Forms from Python through "Desk.Form": the same picture as the same form
# built in C++, events in the classic order, Cancel keeping the form loaded,
# errors 727 and 711, form files, a component control, and many forms made
# and dropped in a loop.
import pathlib
import subprocess

import pytest

import automation
from conftest import BUILD, client_origin, pixel, read_png, register

vbKeyTab = 9
SAMPLES = pathlib.Path(__file__).resolve().parents[2] / "runtime" / "tests" / "forms"


@pytest.fixture
def forms_registered():
    register("lib/deskform.dll")


def assert_same_picture(got_path, want_path):
    gw, gh, got = read_png(got_path)
    ww, wh, want = read_png(want_path)
    assert (gw, gh) == (ww, wh), "size %dx%d instead of %dx%d" % (gw, gh, ww, wh)
    if got != want:
        i = next(i for i in range(len(got)) if got[i] != want[i]) // 3
        raise AssertionError("first wrong pixel (%d, %d): %s instead of %s" % (
            i % gw, i // gw, got[i * 3:i * 3 + 3].hex(), want[i * 3:i * 3 + 3].hex()))


def add(form, progid, name, left, top, width, height):
    ctl = form.Controls.Add(progid, name)
    ctl.Left, ctl.Top, ctl.Width, ctl.Height = left, top, width, height
    return ctl


def test_every_standard_kind_gives_the_picture_of_the_same_form_built_in_cpp(forms_registered, tmp_path):
    folder = tmp_path / "files"
    (folder / "Sub").mkdir(parents=True)
    (folder / "notes.txt").write_text("x")
    form = automation.Dispatch("Desk.Form")
    form.Caption = "Parity"
    form.Width = 7200 + (form.Width - form.ScaleWidth)
    form.Height = 4800 + (form.Height - form.ScaleHeight)
    add(form, "VB.CommandButton", "cmdOK", 120, 120, 1215, 375).Caption = "&OK"
    add(form, "VB.Label", "lblName", 1440, 165, 975, 255).Caption = "Name:"
    text = add(form, "VB.TextBox", "txtName", 2520, 120, 1815, 315)
    items = add(form, "VB.ListBox", "lstItems", 120, 600, 1815, 1035)
    for item in ("Red", "Green", "Blue"):
        items.AddItem(item)
    kinds = add(form, "VB.ComboBox", "cmbKind", 2040, 600, 1815, 315)
    kinds.AddItem("Small")
    kinds.AddItem("Large")
    bold = add(form, "VB.CheckBox", "chkBold", 4440, 120, 1335, 255)
    bold.Caption = "Bold"
    option = add(form, "VB.OptionButton", "optA", 4440, 480, 1335, 255)
    option.Caption = "Option A"
    add(form, "VB.Frame", "fraBox", 4080, 900, 2895, 1215).Caption = "Frame"
    add(form, "VB.PictureBox", "picBox", 2040, 1080, 975, 735)
    add(form, "VB.Image", "imgLogo", 3120, 1080, 495, 495)
    add(form, "VB.Timer", "tmrTick", 6600, 120, 420, 420)
    shape = add(form, "VB.Shape", "shpBox", 120, 1800, 1215, 735)
    shape.Shape, shape.FillStyle, shape.FillColor = 2, 0, 0xFF0000
    line = form.Controls.Add("VB.Line", "linDiag")
    line.X1, line.Y1, line.X2, line.Y2 = 1440, 1800, 2640, 2520
    zoom = add(form, "VB.HScrollBar", "hsbZoom", 120, 2640, 2895, 255)
    zoom.Max, zoom.Value = 100, 40
    add(form, "VB.VScrollBar", "vsbPan", 6720, 2280, 255, 1815)
    add(form, "VB.DriveListBox", "drvDisk", 3240, 2280, 1815, 315)
    add(form, "VB.DirListBox", "dirTree", 3240, 2700, 1815, 1335).Path = str(folder)
    add(form, "VB.FileListBox", "filList", 5160, 2280, 1455, 1335).Path = str(folder)
    assert form.Controls.Count == 18
    form.Show()
    form.Click(text)
    form.Type("Lumidex")
    form.Click(bold)
    form.Click(option)
    items.ListIndex = 1
    form.PressKey(vbKeyTab)
    assert (text.Text, bold.Value, option.Value) == ("Lumidex", 1, True)
    assert form.Controls("txtName").Text == "Lumidex" and form.Controls[2].Name == "txtName"
    ours, theirs = tmp_path / "python.png", tmp_path / "cpp.png"
    form.SaveAsPng(str(ours))
    subprocess.run([str(BUILD / "bin" / "form_parity"), str(theirs), str(folder)], check=True, timeout=60)
    assert_same_picture(ours, theirs)


def test_events_arrive_in_the_classic_order_and_cancel_keeps_the_form(forms_registered):
    log = []

    class FormEvents:
        cancel = True

        def OnLoad(self):
            log.append("Load")

        def OnActivate(self):
            log.append("Activate")

        def OnQueryUnload(self, Cancel, UnloadMode):
            log.append("QueryUnload")
            return 0

        def OnUnload(self, Cancel):
            log.append("Unload")
            return 1 if self.cancel else 0

    class ButtonEvents:
        def OnGotFocus(self):
            log.append("GotFocus")

        def OnClick(self):
            log.append("Click")

    form = automation.DispatchWithEvents("Desk.Form", FormEvents)
    first = form.Controls.Add("VB.TextBox", "txtFirst")
    button = form.Controls.Add("VB.CommandButton", "cmdGo")
    handler = automation.WithEvents(button, ButtonEvents)
    form.Show()
    assert form.ActiveControl.Name == "txtFirst"
    form.Click(button)
    form.Unload()
    assert form.Visible, "Unload cancelled"
    form.cancel = False
    form.Unload()
    assert not form.Visible
    assert log == ["Load", "Activate", "GotFocus", "Click", "QueryUnload", "Unload",
                   "QueryUnload", "Unload"]
    del handler, first


def test_duplicate_names_and_unknown_classes_are_errors_727_and_711(forms_registered):
    form = automation.Dispatch("Desk.Form")
    form.Controls.Add("VB.Label", "Label1")
    with pytest.raises(automation.AutomationError) as dup:
        form.Controls.Add("VB.TextBox", "label1")
    assert dup.value.number == 727 and "label1" in dup.value.description
    with pytest.raises(automation.AutomationError) as unknown:
        form.Controls.Add("VB.Gadget", "Gadget1")
    assert unknown.value.number == 711 and "VB.Gadget" in unknown.value.description
    form.Controls.Remove("Label1")
    assert form.Controls.Count == 0


def test_form_files_load_save_and_load_again(forms_registered, tmp_path):
    form = automation.LoadForm(str(SAMPLES / "options.frm"))
    assert form.Caption == "Options"
    assert form.Controls("optStyle").Caption == "&Flat"
    saved = tmp_path / "again.frm"
    form.SaveFile(str(saved))
    again = automation.Dispatch("Desk.Form")
    again.LoadFile(str(saved))
    assert [c.Name for c in again.Controls] == [c.Name for c in form.Controls]
    assert again.Controls("chkSound").Value == 1


def test_a_registered_component_control_paints_into_the_form(forms_registered, tmp_path):
    register("lib/glowPlate.ocx")
    form = automation.Dispatch("Desk.Form")
    plate = add(form, "glowPlate.glowPlate.1", "plate1", 120, 120, 3000, 900)
    plate.Left = 240
    assert plate.Name == "plate1" and plate.Left == 240
    form.Show()
    shown = tmp_path / "plate.png"
    form.SaveAsPng(str(shown))
    face = pixel(read_png(shown), 100, 60)
    assert face != bytes.fromhex("c0c0c0"), "the control painted its face"


def test_forms_made_and_dropped_in_a_loop(forms_registered):
    for i in range(50):
        form = automation.Dispatch("Desk.Form")
        ctl = form.Controls.Add("VB.TextBox", "txt%d" % i)
        form.Show()
        form.Type("abc")
        assert ctl.Text == "abc"
        del form, ctl


def test_a_control_s_parent_is_the_form_object_itself(forms_registered):
    form = automation.Dispatch("Desk.Form")
    button = form.Controls.Add("VB.CommandButton", "cmdGo")
    assert button.Parent == form
    assert button.Parent.Controls("cmdGo").Name == "cmdGo" and button.Parent.Name == "Form1"


def test_mouse_input_raises_the_form_s_mouse_events(forms_registered):
    log = []

    class FormEvents:
        def OnMouseDown(self, Button, Shift, X, Y):
            log.append(("down", Button, Shift, X, Y))

        def OnMouseUp(self, Button, Shift, X, Y):
            log.append(("up", Button, Shift, X, Y))

        def OnMouseMove(self, Button, Shift, X, Y):
            log.append(("move", Button, Shift, X, Y))

        def OnClick(self):
            log.append("click")

    form = automation.DispatchWithEvents("Desk.Form", FormEvents)
    button = add(form, "VB.CommandButton", "cmdGo", 0, 0, 1500, 600)   # 100 x 40 pixels
    form.Show()
    left, top = client_origin(form)
    assert form.MouseMove(left + 120, top + 50, 1 | 4, 2)
    assert form.MouseDown(left + 120, top + 50, 2, 1)
    assert form.MouseUp(left + 120, top + 50, 2)
    assert form.MouseDown(left + 121, top + 51) and form.MouseUp(left + 121, top + 51)
    assert log == [("move", 5, 2, 1800.0, 750.0), ("down", 2, 1, 1800.0, 750.0),
                   ("up", 2, 0, 1800.0, 750.0), ("down", 1, 0, 1815.0, 765.0),
                   ("up", 1, 0, 1815.0, 765.0), "click"]
    del log[:]
    assert form.MouseDown(left + 10, top + 10), "a control takes the point"
    assert not form.MouseMove(0, 0), "the caption bar is no client area"
    for x, y in ((-2**31, 0), (0, -2**31), (2**31 - 1, 0)):
        assert not form.ClickAt(x, y) and not form.MouseMove(x, y), "(%d, %d) is outside" % (x, y)
    assert log == []
    for bad in (0, 3, 8):
        with pytest.raises(automation.AutomationError) as refused:
            form.MouseDown(left + 120, top + 50, bad)
        assert refused.value.number == 5
    del button


def test_a_control_lists_the_container_s_members_and_its_own(forms_registered):
    register("lib/fillGauge.ocx")
    form = automation.Dispatch("Desk.Form")
    gauge = form.Controls.Add("fillGauge.fillGauge", "Level")
    items = form.Controls.Add("VB.ListBox", "lstItems")
    assert {"Left", "Parent", "SetFocus", "CurrentValue", "BarStyle", "Font"} <= set(dir(gauge))
    assert {"Name", "Tag", "Sorted", "ListCount", "AddItem", "RemoveItem"} <= set(dir(items))
    assert "CurrentValue" not in dir(items)
    items.AddItem("Red")
    items.AddItem("Blue", 0)
    assert (items.ListCount, items.List(0)) == (2, "Blue")
    gauge.Left, gauge.CurrentValue = 360, 30
    assert (gauge.Left, gauge.CurrentValue) == (360, 30)
