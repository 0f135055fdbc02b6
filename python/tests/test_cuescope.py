# The add-in's classes from Python, outside the development environment:
# the add-in object as the environment creates it, and the document's
# list-entry splitter with its by-reference results.
import automation
import pytest
from conftest import register


def test_the_add_in_starts_non_modal_and_listens_to_nothing():
    register("lib/CueScope.dll")
    connect = automation.Dispatch("CueScope.Connect")
    assert connect.NonModalApp is True
    assert connect.PrjHandler is None and connect.MenuHandler is None
    connect.NonModalApp = False
    assert connect.NonModalApp is False


def test_the_document_splits_list_entries_by_reference():
    register("lib/CueScope.dll")
    document = automation.Dispatch("CueScope.docListEvents")
    assert document.GetNameAndIndex("Text1(3) TextBox", "", 0) == ("Text1(3) TextBox", "Text1", 3)
    assert document.GetNameAndIndex("Command1", "", 0) == ("Command1", "Command1", -1)
    with pytest.raises(automation.AutomationError) as refused:  # beyond 16 bits
        document.GetNameAndIndex("Text1(70000)", "", 0)
    assert refused.value.number == 6
