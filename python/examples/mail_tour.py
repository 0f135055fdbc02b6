# mail_tour.py FOLDER: the mail control's step of the suite's tour. It
# starts Dovecot and OpenSMTPD on 127.0.0.1, places a PostDesk on a form,
# composes a message with a base64 and a quoted-printable attachment into
# the Outbox, sends it, downloads it back into the Inbox, printing every
# event as it comes, and stops the servers. Left in FOLDER: postdesk.png
# (the control on its form) and the work folder postdesk-work. Needs
# PostDesk.ocx and deskform.dll registered.
import os
import pathlib
import shutil
import sys

import automation

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "postdesk" / "tests"))
import mailservers  # noqa: E402


class Events:
    def OnInvalidPassword(self, Password, CANCEL):
        print("PostDesk: event InvalidPassword")

    def OnDownloadStart(self, Index, total):
        print("PostDesk: event DownloadStart(%d, %d)" % (Index, total))

    def OnWinsockError(self, SocketError):
        print("PostDesk: event WinsockError(%s)" % SocketError)

    def OnResponseError(self, Response):
        print("PostDesk: event ResponseError(%s)" % Response)


for _name in ("Connecting", "Connected", "Login", "UploadStart", "Disconnecting", "Disconnected"):
    setattr(Events, "On" + _name, lambda self, _n=_name: print("PostDesk: event " + _n))


def main(folder):
    # The work folder, where the control's error log would go too, is made
    # afresh under FOLDER and left there to look at.
    folder = folder.resolve()
    work = folder / "postdesk-work"
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    os.chdir(work)
    form = automation.Dispatch("Desk.Form")
    form.Caption = "PostDesk"
    desk = form.Controls.Add("PostDesk1.PostDesk", "PostDesk1")
    desk.Left, desk.Top = 240, 240
    events = automation.WithEvents(desk, Events)
    desk.Start(str(work / "mail"))
    print("PostDesk: started in", desk.WorkDirectory)
    account = desk.Accounts.Add()
    account.AccountName, account.FriendlyName = "tour", "Tour Guide"
    account.EmailAdress, account.UserName, account.Password = "guide@example.org", "guide", "tour"
    account.popServer = account.smtpServer = "127.0.0.1"
    account.DeleteOnServer = True

    (work / "photo.bin").write_bytes(bytes(range(256)) * 4)
    (work / "notes.txt").write_bytes(b"Price = 12\x80 \r\nCaf\xe9 at noon\t\r\n")
    creator = desk.MailCreator
    creator.AccountIndex = 1
    creator.Recipient = "Tour Guide <guide@example.org>"
    creator.Subject = "Two attachments"
    creator.Body = "A picture in base64 and notes in quoted-printable."
    creator.AddAttachment(str(work / "photo.bin"), 1)
    creator.AddAttachment(str(work / "notes.txt"), 2)
    creator.Compose()
    outbox, inbox = desk.Folders.Item(2), desk.Folders.Item(1)
    print("PostDesk: composed into the Outbox (%d message)" % outbox.Count)

    form.Show()
    picture = folder / "postdesk.png"
    form.SaveAsPng(str(picture))
    print("PostDesk: the control on its form ->", picture)

    why = mailservers.why_not()
    if why:
        print("PostDesk: no send or download:", why)
        return 0
    with mailservers.running("guide:tour") as servers:
        os.environ["POSTDESK_SMTP_PORT"] = str(servers["SMTP_PORT"])
        os.environ["POSTDESK_POP3_PORT"] = str(servers["POP3_PORT"])
        desk.SendMails(1)
        print("PostDesk: Outbox %d, Sent mails %d" % (outbox.Count, desk.Folders.Item(3).Count))
        if not mailservers.wait_for_delivery(servers["MAILDIR"], "guide", 1):
            print("PostDesk: the server did not deliver the message", file=sys.stderr)
            return 1
        desk.DownloadMails(1)
        print("PostDesk: Inbox %d: \"%s\" from %s" %
              (inbox.Count, inbox.Mail(1).Subject, inbox.Mail(1).MailFrom))
    del events
    return 0 if inbox.Count == 1 else 1


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print("usage: mail_tour.py FOLDER", file=sys.stderr)
        sys.exit(2)
    sys.exit(main(pathlib.Path(sys.argv[1])))
