# The folder picker from Python: its text and owner, and BrowseFld answered
# without a display from DESKSUITE_BROWSE_FOLDER (names with blanks and
# accented letters come back whole; no answer is Cancel, an empty text).
import pytest

import automation
from conftest import register


@pytest.fixture
def picker():
    register("lib/FolderPick.ocx")
    return automation.Dispatch("prjFolderPick.FolderPick")


@pytest.mark.parametrize("name", ["Windows", "My Documents", "Café Müller"])
def test_the_chosen_folder_comes_back_whole(picker, tmp_path, monkeypatch, capfd, name):
    folder = tmp_path / name
    folder.mkdir()
    monkeypatch.setenv("DESKSUITE_BROWSE_FOLDER", str(folder))
    picker.Comments = "Pick a folder"
    assert picker.BrowseFld() == str(folder)
    assert picker() == str(folder)          # BrowseFld is the default member
    assert "[browse for folder] Pick a folder" in capfd.readouterr().err


def test_cancel_gives_an_empty_text(picker, monkeypatch):
    monkeypatch.delenv("DESKSUITE_BROWSE_FOLDER", raising=False)
    assert picker.BrowseFld() == ""


def test_owner_is_kept_as_a_number(picker):
    assert picker.hWndOwner == 0
    picker.hWndOwner = 65552
    assert picker.hWndOwner == 65552
    assert picker.Comments == ""
    assert picker.hWnd == 0                  # no window until it is on a shown form


def test_on_a_form_the_form_owns_the_dialog(tmp_path, monkeypatch, capfd):
    register("lib/FolderPick.ocx")
    register("lib/deskform.dll")
    form = automation.Dispatch("Desk.Form")
    picker = form.Controls.Add("prjFolderPick.FolderPick", "FolderPick1")

    class Events:                              # the control raises none
        pass

    handler = automation.WithEvents(picker, Events)
    form.Show()
    assert picker.Name == "FolderPick1" and picker.hWnd != 0
    picker.hWndOwner = form.hWnd
    picker.Comments = "Where shall the photos go?"
    folder = tmp_path / "Photos 2026"
    folder.mkdir()
    monkeypatch.setenv("DESKSUITE_BROWSE_FOLDER", str(folder))
    assert picker.BrowseFld() == str(folder)
    assert "[browse for folder] Where shall the photos go?" in capfd.readouterr().err
    monkeypatch.delenv("DESKSUITE_BROWSE_FOLDER")
    assert picker.BrowseFld() == ""
    del handler
