# ADODB.Connection and ADODB.Recordset from Python: created by their
# programmatic names over a database file that Python's own sqlite3 module
# makes and reads back.
import sqlite3

import pytest

import automation
from conftest import register


@pytest.fixture
def database(tmp_path):
    register("lib/adodb.dll")
    path = tmp_path / "shop.db"
    with sqlite3.connect(path) as db:
        db.executescript("""
            CREATE TABLE Items (id INTEGER PRIMARY KEY, title TEXT NOT NULL UNIQUE, price REAL);
            INSERT INTO Items (title, price) VALUES ('Pen', 1.5), ('Ink', 4), ('Pad', 2.25);
        """)
    db.close()
    return path


@pytest.fixture
def recordset(database):
    conn = automation.Dispatch("ADODB.Connection")
    conn.Open("Data Source=%s" % database)
    rs = automation.Dispatch("ADODB.Recordset")
    rs.ActiveConnection = conn
    rs.Open("Items")
    return rs


def titles(path):
    with sqlite3.connect(path) as db:
        return [t for (t,) in db.execute("SELECT title FROM Items ORDER BY id")]


def test_moves_fields_and_bookmarks(recordset):
    seen = []
    while not recordset.EOF:
        seen.append((recordset.Fields("title").Value, recordset.Fields(2).Value))
        recordset.MoveNext()
    assert seen == [("Pen", 1.5), ("Ink", 4.0), ("Pad", 2.25)]
    recordset.MoveFirst()
    recordset.MoveNext()
    mark = recordset.Bookmark
    recordset.MoveLast()
    recordset.Bookmark = mark
    assert recordset.Fields.Item("title").Value == "Ink"
    assert [recordset.Fields(i).Name for i in range(recordset.Fields.Count)] == ["id", "title", "price"]
    assert recordset.Fields("title").Type == 202


def test_changes_are_written_and_read_back_by_sqlite(database, recordset):
    conn = recordset.ActiveConnection
    assert conn.BeginTrans() == 1
    recordset.AddNew()
    recordset.Fields("title").Value = "Clip"
    recordset.Fields("price").Value = 0.25
    recordset.Update()
    recordset.MoveFirst()
    recordset.Delete()
    assert titles(database) == ["Pen", "Ink", "Pad"]   # not committed yet
    conn.CommitTrans()
    assert titles(database) == ["Ink", "Pad", "Clip"]


def test_errors_carry_their_classic_numbers(database, recordset):
    recordset.MoveLast()
    recordset.MoveNext()
    with pytest.raises(automation.AutomationError) as e:
        recordset.Fields("title").Value
    assert e.value.number == 3021

    recordset.MoveFirst()
    recordset.Fields("title").Value = None
    with pytest.raises(automation.AutomationError) as e:
        recordset.Update()
    assert e.value.number == 3314
    recordset.CancelUpdate()

    other = sqlite3.connect(database, isolation_level=None)
    other.execute("BEGIN IMMEDIATE")
    other.execute("INSERT INTO Items (title) VALUES ('theirs')")
    recordset.Fields("title").Value = "Quill"
    with pytest.raises(automation.AutomationError) as e:
        recordset.Update()
    assert (e.value.number, e.value.description) == (3218, "Could not update; currently locked.")
    other.execute("ROLLBACK")
    other.close()
    recordset.Update()                                # the edit was kept for the retry
    assert titles(database) == ["Quill", "Ink", "Pad"]
