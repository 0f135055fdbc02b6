# The mail control from Python: placed on a Desk.Form by its programmatic
# name, started, its events received by a handler, a message composed with
# a base64 and a quoted-printable attachment (read back with the email
# package), sent through OpenSMTPD and downloaded from Dovecot, both real
# servers on 127.0.0.1 started for this module and stopped by process id.
import email
import email.policy
import pathlib
import re
import sys

import pytest

import automation
from conftest import register

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "postdesk" / "tests"))
import mailservers  # noqa: E402

ATTACHMENT = bytes(range(256)) * 3 + b"\x00\xff"
NOTES = b"total = 3\xe9\r\n\tindented\r\nlast line \r\n"


@pytest.fixture(scope="module")
def servers():
    why = mailservers.why_not()
    if why:
        pytest.skip(why)
    with mailservers.running("alice:secret") as env:
        yield env


class Events:
    def __init__(self):
        self.seen = []
        self.on_password = None

    def OnWinsockError(self, SocketError):
        self.seen.append("WinsockError " + SocketError)

    def OnResponseError(self, Response):
        self.seen.append("ResponseError " + Response)

    def OnInvalidPassword(self, Password, CANCEL):
        self.seen.append("InvalidPassword")
        return self.on_password(Password, CANCEL)

    def OnDownloadStart(self, Index, total):
        self.seen.append("DownloadStart %d/%d" % (Index, total))


for _name in ("Connecting", "Connected", "Login", "UploadStart", "Disconnecting", "Disconnected"):
    setattr(Events, "On" + _name, lambda self, _n=_name: self.seen.append(_n))


@pytest.fixture
def desk(servers, tmp_path, monkeypatch):
    """A started control on a form, its events in handler.seen, with the
    account "home" (alice on the test servers, password not yet given)."""
    register("lib/deskform.dll")
    register("lib/PostDesk.ocx")
    monkeypatch.chdir(tmp_path)                     # where log.txt would go
    monkeypatch.setenv("POSTDESK_POP3_PORT", str(servers["POP3_PORT"]))
    monkeypatch.setenv("POSTDESK_SMTP_PORT", str(servers["SMTP_PORT"]))
    form = automation.Dispatch("Desk.Form")
    control = form.Controls.Add("PostDesk1.PostDesk", "PostDesk1")
    handler = automation.WithEvents(control, Events)
    control.Start(str(tmp_path / "work"))
    account = control.Accounts.Add()
    account.AccountName, account.FriendlyName = "home", "Alice Liddell"
    account.EmailAdress, account.UserName = "alice@example.org", "alice"
    account.popServer = account.smtpServer = "127.0.0.1"
    account.DeleteOnServer = True
    yield control, handler, account
    assert not (tmp_path / "log.txt").exists(), (tmp_path / "log.txt").read_bytes()
    del handler, control
    form.Unload()


def compose(control, tmp_path):
    (tmp_path / "data.bin").write_bytes(ATTACHMENT)
    (tmp_path / "notes.txt").write_bytes(NOTES)
    creator = control.MailCreator
    creator.AccountIndex = 1
    creator.Recipient = "Alice <alice@example.org>"
    creator.Subject = "Both encodings"
    creator.Body = "See the two files."
    creator.AddAttachment(str(tmp_path / "data.bin"), 1)
    creator.AddAttachment(str(tmp_path / "notes.txt"), 2)
    creator.Compose()


def check_message(text):
    message = email.message_from_string(text, policy=email.policy.compat32)
    boundary = message.get_boundary()
    assert re.fullmatch(r"--Boundary\.\d+\.\d+--", boundary)
    assert message["From"] == "Alice Liddell <alice@example.org>"
    body, data, notes = message.get_payload()
    assert body.get_payload().strip() == "See the two files."
    assert data.get_filename() == "data.bin"
    assert data["Content-Transfer-Encoding"] == "base64"
    assert data.get_payload(decode=True) == ATTACHMENT
    assert all(len(line) <= 76 for line in data.get_payload().splitlines())
    assert notes.get_filename() == "notes.txt"
    encoded = notes.get_payload()
    assert "total =3D 3=E9" in encoded and "\tindented" in encoded
    assert "last line=20" in encoded                 # the blank at the end survives transport
    assert notes.get_payload(decode=True).replace(b"\r\n", b"\n") == NOTES.replace(b"\r\n", b"\n")


def test_compose_send_and_download_against_real_servers(desk, servers, tmp_path):
    control, handler, account = desk
    compose(control, tmp_path)
    outbox = control.Folders.Item(2)
    assert outbox.Count == 1
    check_message(outbox.Mail(1).MailContent)

    control.SendMails(1)
    assert handler.seen == ["Connecting", "Connected", "UploadStart", "Disconnecting",
                            "Disconnected"]
    assert (outbox.Count, control.Folders.Item(3).Count) == (0, 1)
    assert mailservers.wait_for_delivery(servers["MAILDIR"], "alice", 1)

    # No password yet: the handler gives the account one and the download
    # goes on with it.
    def give_password(Password, CANCEL):
        account.Password = "secret"
    handler.on_password = give_password
    handler.seen.clear()
    control.DownloadMails(1)
    assert handler.seen == ["Connecting", "Connected", "Login", "InvalidPassword", "Connected",
                            "DownloadStart 1/1", "Disconnecting", "Disconnected"]
    inbox = control.Folders.Item(1)
    assert inbox.Count == 1 and inbox.Mail(1).Account == "home"
    check_message(inbox.Mail(1).MailContent)

    handler.seen.clear()
    control.DownloadMails(1)                         # deleted on the server: nothing left
    assert handler.seen == ["Connecting", "Connected", "Login", "Connected", "Disconnecting",
                            "Disconnected"]


def test_a_handler_cancels_the_login_through_its_by_reference_argument(desk):
    control, handler, account = desk
    handler.on_password = lambda Password, CANCEL: ("", True)
    control.DownloadMails(1)
    assert handler.seen == ["Connecting", "Connected", "Login", "InvalidPassword",
                            "Disconnecting", "Disconnected"]
    assert control.Folders.Item(1).Count == 0
