/*
 * Keeps the accounts in a vector that the host addresses from 1, and hands them out as shared
 * pointers, so an account taken out of the list lives on while somebody holds it. Refused calls
 * leave list and account unchanged.
 */
#include "postdesk/store/accounts.h"

#include <algorithm>

#include "postdesk/trap.h"

namespace postdesk {

host::Status Account::SetText(AccountText which, std::u16string value) {
    if (value.size() > kMaxFieldLength) return host::RuntimeError(host::kErrInvalidPropertyValue);
    texts_[static_cast<size_t>(which)] = std::move(value);
    return {};
}

host::Result<std::shared_ptr<Account>> AccountList::Item(int16_t index) const {
    if (index < 1 || index > Count()) return host::RuntimeError(host::kErrInvalidCall);
    return accounts_[static_cast<size_t>(index - 1)];
}

int16_t AccountList::CheckedItems() const {
    return static_cast<int16_t>(std::count_if(accounts_.begin(), accounts_.end(),
                                              [](const auto& a) { return a->checked(); }));
}

host::Result<std::shared_ptr<Account>> AccountList::Add() {
    // Count and the indexes are 16-bit, so one more account could not be numbered.
    if (accounts_.size() >= kMaxCount)
        return Trapped(u"Function Accounts.Add failed: ", host::RuntimeError(host::kErrOverflow));
    accounts_.push_back(std::make_shared<Account>());
    return accounts_.back();
}

host::Status AccountList::Remove(int16_t index) {
    if (index < 1 || index > Count()) return host::RuntimeError(host::kErrInvalidCall);
    // Later accounts move down: after removing 2, the former 3 is 2.
    accounts_.erase(accounts_.begin() + (index - 1));
    return {};
}

}  // namespace postdesk
