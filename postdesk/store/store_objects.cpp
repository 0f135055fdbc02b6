/*
 * The mail store's accounts, folders and mails are wrapped here as automation objects that a host
 * can call by name or dispatch id. Each wrapper shares ownership of one core object and forwards
 * its calls to it, passing the core's errors back unchanged. A call enters through the member
 * table that the class's Interface() builds, reaches the wrapper method, and goes on to the core
 * object. Where the core hands back another core object, one of the factory functions at the end
 * wraps it in turn. The module pointer travels along that chain, so objects reached through a
 * collection are made the same way as the collection itself.
 */
#include "postdesk/store/store_objects.h"

#include "host/collection.h"

namespace postdesk {

namespace {

using host::Arg;
using host::ComPtr;
using host::DISPID;
using host::IDispatch;
using host::Variant;

// The ids are written as unsigned hex and dispatch ids are signed. The ids in these tables are
// below 0x80000000, so the cast keeps their value.
constexpr DISPID Id(uint32_t id) {
    return static_cast<DISPID>(id);
}

// Creates a wrapper of class T through the module when there is one and through the host's free
// function when it is null. Only one branch of the conditional runs, so forwarding the arguments
// in both does not move them twice.
template <class T, class... A>
ComPtr<IDispatch> Make(host::Module* module, A&&... args) {
    ComPtr<T> object = module ? module->Make<T>(std::forward<A>(args)...)
                              : host::MakeObject<T>(std::forward<A>(args)...);
    // The concrete class ends here. Callers get only the dispatch interface, which is why the
    // wrapper classes can stay private to this file.
    return ComPtr<IDispatch>(object->AsDispatch());
}

class AccountImpl : public host::DispatchObject<AccountImpl> {
  public:
    // The module is accepted but not kept, since an account hands out no further objects. The
    // parameter is there so that the factory can pass the same arguments as for the other
    // wrappers.
    AccountImpl(std::shared_ptr<Account> account, host::Module*) : account_(std::move(account)) {}
    static const host::InterfaceInfo& Interface();

    // One template serves the seven text properties. Each instantiation, such as
    // GetText<T::Password>, is a separate member function without parameters, which is the shape
    // the property table takes as a getter.
    template <AccountText Which>
    std::u16string GetText() const {
        return account_->Text(Which);
    }
    template <AccountText Which>
    host::Status PutText(std::u16string& value) {
        // A refusal by the account goes back to the caller as a status. The two Boolean setters
        // below have nothing to report.
        return account_->SetText(Which, value);
    }
    bool GetChecked() const { return account_->checked(); }
    void PutChecked(bool& on) { account_->SetChecked(on); }
    bool GetDeleteOnServer() const { return account_->DeleteOnServer(); }
    void PutDeleteOnServer(bool on) { account_->SetDeleteOnServer(on); }

  private:
    // Shared ownership keeps the account alive for as long as a script holds this object, even if
    // the list has let go of it.
    std::shared_ptr<Account> account_;
};

const host::InterfaceInfo& AccountImpl::Interface() {
    using A = AccountImpl;
    using T = AccountText;
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Names and ids are what callers bind to: a renamed or renumbered entry breaks them
    // even though the C++ still compiles.
    static const host::InterfaceInfo info =
        host::InterfaceBuilder<A>(u"Account", host::Guid("{824DC199-5FC6-4904-AED9-8C4892834BB0}"))
            .Property(u"checked", Id(0x68030000), &A::GetChecked, &A::PutChecked)
            .Property(u"Password", Id(0x68030001), &A::GetText<T::Password>,
                      &A::PutText<T::Password>)
            .Property(u"UserName", Id(0x68030002), &A::GetText<T::UserName>,
                      &A::PutText<T::UserName>)
            .Property(u"smtpServer", Id(0x68030003), &A::GetText<T::smtpServer>,
                      &A::PutText<T::smtpServer>)
            .Property(u"popServer", Id(0x68030004), &A::GetText<T::popServer>,
                      &A::PutText<T::popServer>)
            .Property(u"EmailAdress", Id(0x68030005), &A::GetText<T::EmailAdress>,
                      &A::PutText<T::EmailAdress>)
            .Property(u"AccountName", Id(0x68030006), &A::GetText<T::AccountName>,
                      &A::PutText<T::AccountName>)
            .Property(u"FriendlyName", Id(0x68030007), &A::GetText<T::FriendlyName>,
                      &A::PutText<T::FriendlyName>)
            .Property(u"DeleteOnServer", Id(0x68030008), &A::GetDeleteOnServer,
                      &A::PutDeleteOnServer)
            .Build();
    return info;
}

class AccountsImpl : public host::DispatchObject<AccountsImpl> {
  public:
    AccountsImpl(std::shared_ptr<AccountList> accounts, host::Module* module)
        : accounts_(std::move(accounts)), module_(module) {}
    static const host::InterfaceInfo& Interface();

    // Makes a new wrapper on each call. Asking twice for the same index gives two objects that
    // share one Account. The error has to be tested first, because a failed result holds no
    // account to wrap.
    host::Result<ComPtr<IDispatch>> Item(int16_t index) {
        host::Result<std::shared_ptr<Account>> account = accounts_->Item(index);
        if (!account) return account.error();
        return AccountObject(*account, module_);
    }
    int16_t CheckedItems() { return accounts_->CheckedItems(); }
    int16_t Count() { return accounts_->Count(); }
    host::Result<ComPtr<IDispatch>> Add() {
        host::Result<std::shared_ptr<Account>> account = accounts_->Add();
        if (!account) return account.error();
        return AccountObject(*account, module_);
    }
    host::Status Remove(int16_t index) { return accounts_->Remove(index); }

  private:
    std::shared_ptr<AccountList> accounts_;
    // Not owned. It may be null, and otherwise must outlive this object, because Item and Add use
    // it to make account objects.
    host::Module* module_;
};

const host::InterfaceInfo& AccountsImpl::Interface() {
    using A = AccountsImpl;
    // DISPID_VALUE makes Item the default member, so Accounts(1) in a script means
    // Accounts.Item(1). CheckedItems and Count are registered with Get alone and are therefore
    // read-only. Add and Remove are methods, with ids from the 0x6003 range instead of 0x6803.
    static const host::InterfaceInfo info =
        host::InterfaceBuilder<A>(u"Accounts", host::Guid("{DA02E87B-BCBA-43F3-B994-45903EF80600}"))
            .Get(u"Item", host::DISPID_VALUE, &A::Item, {Arg(u"Index")})
            .Get(u"CheckedItems", Id(0x68030000), &A::CheckedItems)
            .Get(u"Count", Id(0x68030001), &A::Count)
            .Method(u"Add", Id(0x60030002), &A::Add)
            .Method(u"Remove", Id(0x60030003), &A::Remove, {Arg(u"Index")})
            .Build();
    return info;
}

class MailImpl : public host::DispatchObject<MailImpl> {
  public:
    MailImpl(std::shared_ptr<Mail> mail, host::Module* module)
        : mail_(std::move(mail)), module_(module) {}
    static const host::InterfaceInfo& Interface();

    host::Result<std::u16string> Subject() { return mail_->Subject(); }
    host::Result<std::u16string> MailTo(int16_t what) { return mail_->MailTo(what); }
    host::Result<std::u16string> MailFrom(int16_t what) { return mail_->MailFrom(what); }
    // Returns a snapshot: the strings go into a new host collection that has no link back to the
    // mail, so changing the collection does not change the mail.
    host::Result<ComPtr<IDispatch>> Recipients(int16_t what) {
        host::Result<std::vector<std::u16string>> items = mail_->Recipients(what);
        if (!items) return items.error();
        ComPtr<host::Collection> list =
            module_ ? module_->Make<host::Collection>() : host::MakeObject<host::Collection>();
        // The vector belongs to this call alone, so its strings can be moved out instead of
        // copied.
        for (std::u16string& item : *items) list->Add(Variant(std::move(item)));
        return ComPtr<IDispatch>(list->AsDispatch());
    }
    host::Result<std::u16string> MailContent() { return mail_->MailContent(); }
    host::Result<std::u16string> Account() { return mail_->Account(); }
    host::Status WriteToFile(std::u16string fileName) { return mail_->WriteToFile(fileName); }

  private:
    std::shared_ptr<Mail> mail_;
    host::Module* module_;
};

const host::InterfaceInfo& MailImpl::Interface() {
    using M = MailImpl;
    // The argument `what` is optional and defaults to a 16-bit 0, matching the int16_t parameter:
    // Mail.MailTo and Mail.MailTo(0) are the same call. The ids need not be consecutive;
    // WriteToFile keeps the one ending in 7 although the properties stop at 5.
    static const host::InterfaceInfo info =
        host::InterfaceBuilder<M>(u"Mail", host::Guid("{90843055-C6A7-4A07-94D0-9C68CFDBDAFA}"))
            .Get(u"Subject", Id(0x68030000), &M::Subject)
            .Get(u"MailTo", Id(0x68030001), &M::MailTo, {Arg(u"what", Variant(int16_t{0}))})
            .Get(u"MailFrom", Id(0x68030002), &M::MailFrom, {Arg(u"what", Variant(int16_t{0}))})
            .Get(u"Recipients", Id(0x68030003), &M::Recipients, {Arg(u"what", Variant(int16_t{0}))})
            .Get(u"MailContent", Id(0x68030004), &M::MailContent)
            .Get(u"Account", Id(0x68030005), &M::Account)
            .Method(u"WriteToFile", Id(0x60030007), &M::WriteToFile, {Arg(u"Filename")})
            .Build();
    return info;
}

class FolderImpl : public host::DispatchObject<FolderImpl> {
  public:
    FolderImpl(std::shared_ptr<Folder> folder, host::Module* module)
        : folder_(std::move(folder)), module_(module) {}
    static const host::InterfaceInfo& Interface();

    // Mails are numbered with 32 bits, while folders and accounts use 16. Scripts see this method
    // as Mail, the default member, so Folder(3) gives the mail at index 3.
    host::Result<ComPtr<IDispatch>> GetMail(int32_t index) {
        host::Result<std::shared_ptr<postdesk::Mail>> mail = folder_->Mail(index);
        if (!mail) return mail.error();
        return MailObject(*mail, module_);
    }
    std::u16string GetFoldername() { return folder_->Foldername(); }
    host::Status PutFoldername(std::u16string name) { return folder_->SetFoldername(name); }
    // Unlike the Count of the two lists, this one can fail, and the error reaches the caller.
    host::Result<int16_t> Count() { return folder_->Count(); }
    host::Status Delete(int32_t index) { return folder_->Delete(index); }
    // The target is given by its index, not as an object. This wrapper knows only its own folder,
    // so finding the target is left to the core.
    host::Status MoveMail(int32_t index, int16_t folderIndex) {
        return folder_->MoveMail(index, folderIndex);
    }

  private:
    std::shared_ptr<Folder> folder_;
    host::Module* module_;
};

const host::InterfaceInfo& FolderImpl::Interface() {
    using F = FolderImpl;
    static const host::InterfaceInfo info =
        host::InterfaceBuilder<F>(u"Folder", host::Guid("{CFD1D354-77AC-45BA-951C-5C44E8089450}"))
            .Get(u"Mail", host::DISPID_VALUE, &F::GetMail, {Arg(u"Index")})
            .Property(u"Foldername", Id(0x68030000), &F::GetFoldername, &F::PutFoldername)
            .Get(u"Count", Id(0x68030001), &F::Count)
            .Method(u"Delete", Id(0x60030002), &F::Delete, {Arg(u"Index")})
            .Method(u"MoveMail", Id(0x60030003), &F::MoveMail, {Arg(u"Index"), Arg(u"FolderIndex")})
            .Build();
    return info;
}

class FoldersImpl : public host::DispatchObject<FoldersImpl> {
  public:
    FoldersImpl(std::shared_ptr<FolderList> folders, host::Module* module)
        : folders_(std::move(folders)), module_(module) {}
    static const host::InterfaceInfo& Interface();

    host::Result<ComPtr<IDispatch>> Item(int16_t index) {
        host::Result<std::shared_ptr<Folder>> folder = folders_->Item(index);
        if (!folder) return folder.error();
        return FolderObject(*folder, module_);
    }
    int16_t Count() { return folders_->Count(); }
    host::Result<ComPtr<IDispatch>> Add(std::u16string name) {
        host::Result<std::shared_ptr<Folder>> folder = folders_->Add(name);
        if (!folder) return folder.error();
        // Add can succeed without giving a folder. The caller then gets a null object (Nothing in
        // Basic) and no error; without this test a wrapper would be built around a null pointer
        // and fail on its first use.
        if (!*folder) return ComPtr<IDispatch>();
        return FolderObject(*folder, module_);
    }
    host::Status Remove(int16_t index) { return folders_->Remove(index); }

  private:
    std::shared_ptr<FolderList> folders_;
    host::Module* module_;
};

const host::InterfaceInfo& FoldersImpl::Interface() {
    using F = FoldersImpl;
    // Item is the default member here too, so Folders(2) and Folders.Item(2) are the same call.
    static const host::InterfaceInfo info =
        host::InterfaceBuilder<F>(u"Folders", host::Guid("{2C62485F-243A-47BD-8BD7-FB97D0428E35}"))
            .Get(u"Item", host::DISPID_VALUE, &F::Item, {Arg(u"Index")})
            .Get(u"Count", Id(0x68030000), &F::Count)
            .Method(u"Add", Id(0x60030001), &F::Add, {Arg(u"Foldername")})
            .Method(u"Remove", Id(0x60030002), &F::Remove, {Arg(u"Index")})
            .Build();
    return info;
}

}  // namespace

ComPtr<IDispatch> AccountObject(std::shared_ptr<Account> account, host::Module* module) {
    // The module is passed twice: first to choose how the object is created, then as a constructor
    // argument for the wrapper to keep. The four factories below follow the same pattern.
    return Make<AccountImpl>(module, std::move(account), module);
}
ComPtr<IDispatch> AccountsObject(std::shared_ptr<AccountList> accounts, host::Module* module) {
    return Make<AccountsImpl>(module, std::move(accounts), module);
}
ComPtr<IDispatch> FolderObject(std::shared_ptr<Folder> folder, host::Module* module) {
    return Make<FolderImpl>(module, std::move(folder), module);
}
ComPtr<IDispatch> FoldersObject(std::shared_ptr<FolderList> folders, host::Module* module) {
    return Make<FoldersImpl>(module, std::move(folders), module);
}
ComPtr<IDispatch> MailObject(std::shared_ptr<Mail> mail, host::Module* module) {
    return Make<MailImpl>(module, std::move(mail), module);
}

// These accessors are the way out for the descriptions, since the wrapper classes are in the
// unnamed namespace. No object has to exist for a description to be read.
const host::InterfaceInfo& AccountInterface() {
    return AccountImpl::Interface();
}
const host::InterfaceInfo& AccountsInterface() {
    return AccountsImpl::Interface();
}
const host::InterfaceInfo& FolderInterface() {
    return FolderImpl::Interface();
}
const host::InterfaceInfo& FoldersInterface() {
    return FoldersImpl::Interface();
}
const host::InterfaceInfo& MailInterface() {
    return MailImpl::Interface();
}

}  // namespace postdesk
