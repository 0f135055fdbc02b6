# A data-entry form from Python: the record bar and bound controls added to a
# Desk.Form by programmatic name over a database made with Python's sqlite3,
# moved through by clicks on the bar's buttons and by its hot keys, an edit
# saved and read back with sqlite3, an undone one dropped, and the bar's
# events received by a handler.
import sqlite3

import pytest

import automation
from conftest import client_origin, register

vbKeyEnd = 35
BUTTONS = ["cmdAddNew", "cmdEdit", "cmdSave", "cmdUndo", "cmdDelete",
           "cmdTop", "cmdPrev", "cmdNext", "cmdLast", "cmdExit"]


@pytest.fixture
def database(tmp_path):
    for library in ("lib/deskform.dll", "lib/adodb.dll", "lib/Rowpilot.ocx"):
        register(library)
    path = tmp_path / "branches.db"
    with sqlite3.connect(path) as db:
        db.executescript("""
            CREATE TABLE Branches (id INTEGER PRIMARY KEY, BranchName TEXT NOT NULL,
                                   City TEXT, IsOpen INTEGER);
            INSERT INTO Branches (BranchName, City, IsOpen)
                VALUES ('North', 'Aston', 1), ('South', 'Brill', 0), ('West', 'Cley', 1);
        """)
    db.close()
    return path


def stored(path, id):
    with sqlite3.connect(path) as db:
        return db.execute("SELECT BranchName, IsOpen FROM Branches WHERE id = ?", (id,)).fetchone()


def bound(form, progid, name, field, top):
    control = form.Controls.Add(progid, name)
    control.Left, control.Top, control.Width, control.Height = 120, top, 2400, 315
    control.DataSource, control.DataField = "NavBar1", field
    return control


def click_button(form, bar, name):
    """Clicks the bar's button as a person does: at its middle, in pixels of
    the form's window (frame and caption included)."""
    button = bar.Controls(BUTTONS.index(name))
    left, top = client_origin(form)
    x = left + (bar.Left + button.Left + button.Width // 2) // 15
    y = top + (bar.Top + button.Top + button.Height // 2) // 15
    assert form.ClickAt(x, y)


def test_bound_controls_follow_the_bar_and_save_an_edit(database):
    log = []

    class BarEvents:
        def __getattr__(self, name):
            if not name.startswith("On"):
                raise AttributeError(name)
            return lambda *args: log.append(name[2:])

    form = automation.Dispatch("Desk.Form")
    name = bound(form, "VB.TextBox", "txtName", "BranchName", 120)
    city = bound(form, "VB.Label", "lblCity", "City", 540)
    open_ = bound(form, "VB.CheckBox", "chkOpen", "IsOpen", 960)
    bar = form.Controls.Add("Rowpilot.AdvBar", "NavBar1")
    bar.Left, bar.Top, bar.Width, bar.Height = 0, 1500, 4200, 400
    handler = automation.WithEvents(bar, BarEvents)
    form.Show()
    assert name.Text == "", "the bar has no recordset yet"

    conn = automation.Dispatch("ADODB.Connection")
    conn.Open("Data Source=%s" % database)
    rs = automation.Dispatch("ADODB.Recordset")
    rs.Open("Branches", conn)
    bar.RecSet = rs
    assert (name.Text, city.Caption, open_.Value) == ("North", "Aston", 1)

    shown = []
    for button in ("cmdNext", "cmdLast", "cmdTop"):
        click_button(form, bar, button)
        shown.append((name.Text, city.Caption, open_.Value))
    assert shown == [("South", "Brill", 0), ("West", "Cley", 1), ("North", "Aston", 1)]
    assert log == ["RecMoveBefore", "RecMoveAfter"] * 3

    log.clear()
    assert form.PressAccessKey("e")                   # Alt+E: the bar's Edit
    assert name.Enabled
    form.Click(name)
    form.PressKey(vbKeyEnd)
    form.Type("gate")
    form.Click(open_)
    assert name.DataChanged
    click_button(form, bar, "cmdSave")
    assert stored(database, 1) == ("Northgate", 0)
    assert not name.DataChanged
    assert log == ["EditRecClickBefore", "EditRecClickAfter", "SaveRecBefore", "SaveRecAfter"]

    form.PressAccessKey("e")
    form.Click(name)
    form.PressKey(vbKeyEnd)
    form.Type("!")
    form.PressAccessKey("u")                          # Alt+U: Undo drops the edit
    assert name.Text == "Northgate"
    assert stored(database, 1) == ("Northgate", 0)
    del handler


def test_a_field_the_recordset_lacks_is_error_545(database):
    form = automation.Dispatch("Desk.Form")
    name = bound(form, "VB.TextBox", "txtName", "BranchName", 120)
    bar = form.Controls.Add("Rowpilot.AdvBar", "NavBar1")
    form.Show()
    conn = automation.Dispatch("ADODB.Connection")
    conn.Open("Data Source=%s" % database)
    rs = automation.Dispatch("ADODB.Recordset")
    rs.Open("Branches", conn)
    bar.RecSet = rs
    with pytest.raises(automation.AutomationError) as e:
        name.DataField = "Nmae"
    assert (e.value.number, e.value.description) == (
        545, "Unable to bind to field or DataMember: 'Nmae'")
    assert name.DataField == "BranchName"
    with pytest.raises(automation.AutomationError) as e:
        name.DataSource = "NavBar9"
    assert e.value.number == 380
    assert name.Text == "North"
