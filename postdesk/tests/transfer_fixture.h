// What the download and send tests share: a recorder of the control's
// events, and a store in a fresh work directory with one account and
// helpers to fill and read its folders.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/text.h"
#include "postdesk/mail/transfer.h"
#include "postdesk/net/socket_layer.h"
#include "postdesk/store/store.h"
#include "postdesk/tests/store_fixture.h"

namespace postdesk {

// Records each event as one line ("Connecting", "DownloadStart 1/2",
// "WinsockError WSAECONNREFUSED") and hands it to `onEvent` when set.
// InvalidPassword runs `onInvalidPassword`; without one it leaves both
// arguments alone.
class EventLog : public TransferEvents {
  public:
    void WinsockError(const std::u16string& socketError) override {
        Add("WinsockError " + platform::Utf16ToUtf8(socketError));
    }
    void ResponseError(const std::u16string& response) override {
        Add("ResponseError " + platform::Utf16ToUtf8(response));
    }
    void InvalidPassword(std::u16string& password, bool& cancel) override {
        Add("InvalidPassword " + platform::Utf16ToUtf8(password));
        // A handler that never answers would keep the download asking.
        if (++invalidPasswords_ == kMaxInvalidPasswords) {
            ADD_FAILURE() << "InvalidPassword raised without end";
            cancel = true;
            return;
        }
        if (onInvalidPassword) onInvalidPassword(password, cancel);
    }
    void Connecting() override { Add("Connecting"); }
    void Connected() override { Add("Connected"); }
    void Login() override { Add("Login"); }
    void DownloadStart(int16_t index, int16_t total) override {
        Add("DownloadStart " + std::to_string(index) + "/" + std::to_string(total));
    }
    void UploadStart() override { Add("UploadStart"); }
    void Disconnecting() override { Add("Disconnecting"); }
    void Disconnected() override { Add("Disconnected"); }

    std::vector<std::string> events;
    std::function<void(std::u16string& password, bool& cancel)> onInvalidPassword;
    std::function<void(const std::string& event)> onEvent;

  private:
    static constexpr int kMaxInvalidPasswords = 20;
    void Add(std::string event) {
        if (onEvent) onEvent(event);
        events.push_back(std::move(event));
    }
    int invalidPasswords_ = 0;
};

// A started store with the account "home" (number 1) on 127.0.0.1.
class TransferTest : public LoadedStoreTest {
  public:
    host::Status Download(uint16_t port) {
        return DownloadMails(*store_, 1, state_, log_, port, limits_);
    }
    host::Status Send(uint16_t port) { return SendMails(*store_, 1, log_, port, limits_); }

  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(LoadedStoreTest::SetUp());
        ASSERT_TRUE(*StartWinsock());
        account_ = *store_->Accounts()->Add();
        Set(AccountText::AccountName, u"home");
        Set(AccountText::EmailAdress, u"me@example.org");
        Set(AccountText::popServer, u"127.0.0.1");
        Set(AccountText::smtpServer, u"127.0.0.1");
        Set(AccountText::UserName, u"alice");
        Set(AccountText::Password, u"secret");
    }
    void TearDown() override {
        WSACleanup();
        LoadedStoreTest::TearDown();
    }

    void Set(AccountText which, std::u16string value) {
        ASSERT_TRUE(account_->SetText(which, std::move(value)));
    }

    // One field of each message of a folder, in order.
    std::vector<std::string> Column(int16_t folder, host::Result<std::u16string> (Mail::*field)()) {
        std::vector<std::string> values;
        std::shared_ptr<Folder> f = FolderAt(folder);
        for (int32_t i = 1; i <= *f->Count(); ++i)
            values.push_back(platform::Utf16ToUtf8(*((**f->Mail(i)).*field)()));
        return values;
    }
    std::vector<std::string> Texts(int16_t folder) { return Column(folder, &Mail::MailContent); }
    std::vector<std::string> Accounts(int16_t folder) { return Column(folder, &Mail::Account); }
    // Puts a message of `account` into the Outbox.
    void Queue(std::string_view text, std::u16string account = u"home") {
        ASSERT_TRUE(FolderAt(2)->Append({std::move(account), platform::Utf8ToUtf16(text)}));
    }

    std::shared_ptr<Account> account_;
    DownloadState state_;
    EventLog log_;
    MailLimits limits_;
};

// A message of `lines`, each ended by CR LF.
inline std::string Lines(std::initializer_list<std::string_view> lines) {
    std::string text;
    for (std::string_view line : lines) (text += line) += "\r\n";
    return text;
}

}  // namespace postdesk
