// The mail control's accounts: Account (one mail account's settings) and
// AccountList (the ordered list the host sees as Accounts, numbered from 1).
//
// Every text of an account fits the accounts file's length byte: a text
// that would take more than 255 Windows-1252 characters is refused with
// "Invalid property value" (380) and the account keeps its value, so that a
// later save never has to cut a field short.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/errors.h"

namespace postdesk {

// The texts of an account in the order the accounts file stores them.
enum class AccountText : uint8_t {
    AccountName,
    FriendlyName,
    EmailAdress,
    popServer,
    smtpServer,
    UserName,
    Password,
};
inline constexpr size_t kAccountTexts = 7;
inline constexpr size_t kMaxFieldLength = 255;

class Account {
  public:
    const std::u16string& Text(AccountText which) const {
        return texts_[static_cast<size_t>(which)];
    }
    // Fails with 380 for a text longer than kMaxFieldLength characters.
    host::Status SetText(AccountText which, std::u16string value);

    const std::u16string& AccountName() const { return Text(AccountText::AccountName); }
    const std::u16string& FriendlyName() const { return Text(AccountText::FriendlyName); }
    const std::u16string& EmailAdress() const { return Text(AccountText::EmailAdress); }
    const std::u16string& popServer() const { return Text(AccountText::popServer); }
    const std::u16string& smtpServer() const { return Text(AccountText::smtpServer); }
    const std::u16string& UserName() const { return Text(AccountText::UserName); }
    const std::u16string& Password() const { return Text(AccountText::Password); }

    // The host's selection mark; True for a new account.
    bool checked() const { return checked_; }
    void SetChecked(bool on) { checked_ = on; }
    // Delete each message on the server once stored; False for a new account.
    bool DeleteOnServer() const { return deleteOnServer_; }
    void SetDeleteOnServer(bool on) { deleteOnServer_ = on; }

  private:
    std::array<std::u16string, kAccountTexts> texts_;
    bool checked_ = true;
    bool deleteOnServer_ = false;
};

class AccountList {
  public:
    static constexpr int32_t kMaxCount = 32767;

    int16_t Count() const { return static_cast<int16_t>(accounts_.size()); }
    // The account at Index (1..Count); otherwise "Invalid procedure call or
    // argument" (5).
    host::Result<std::shared_ptr<Account>> Item(int16_t index) const;
    // The number of accounts whose `checked` is True.
    int16_t CheckedItems() const;
    // Appends a new account. Fails ("Function Accounts.Add failed: ",
    // overflow) when the list already holds 32,767.
    host::Result<std::shared_ptr<Account>> Add();
    // Takes the account at Index out of the list (5 outside 1..Count); its
    // messages stay in the folders.
    host::Status Remove(int16_t index);

  private:
    std::vector<std::shared_ptr<Account>> accounts_;
};

}  // namespace postdesk
