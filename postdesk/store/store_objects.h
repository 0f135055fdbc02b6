// The store's classes as automation objects, described as the mail
// control's type library declares them (interfaces Account, Accounts,
// Folder, Folders and Mail), so that the control hands them to its host.
// Each object is a thin handle on a core object of accounts.h or
// folders.h: two handles on one account or folder see the same data.
//
// None of these classes is creatable; the control makes them. Objects are
// counted by `module` (the control library's, so that it is not unloaded
// under them); null counts them nowhere.
#pragma once

#include <memory>

#include "host/dispatch.h"
#include "host/module.h"
#include "postdesk/store/accounts.h"
#include "postdesk/store/folders.h"

namespace postdesk {

host::ComPtr<host::IDispatch> AccountObject(std::shared_ptr<Account> account, host::Module* module);
host::ComPtr<host::IDispatch> AccountsObject(std::shared_ptr<AccountList> accounts,
                                             host::Module* module);
host::ComPtr<host::IDispatch> FolderObject(std::shared_ptr<Folder> folder, host::Module* module);
host::ComPtr<host::IDispatch> FoldersObject(std::shared_ptr<FolderList> folders,
                                            host::Module* module);
host::ComPtr<host::IDispatch> MailObject(std::shared_ptr<Mail> mail, host::Module* module);

// The interface descriptions, for the control's type library.
const host::InterfaceInfo& AccountInterface();
const host::InterfaceInfo& AccountsInterface();
const host::InterfaceInfo& FolderInterface();
const host::InterfaceInfo& FoldersInterface();
const host::InterfaceInfo& MailInterface();

}  // namespace postdesk
