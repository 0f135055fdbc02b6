// PostDesk.ocx: the type library PostDesk1 with its one creatable class,
// the control PostDesk (desk.h), and the objects the host reaches through
// it: the store's Account, Accounts, Folder, Folders and Mail, and the
// composer MailCreator (composer.h). The control raises the events of
// __PostDesk from its download and send, and shows a 32 x 32 picture of
// an envelope on the window colour, always at that size.
//
// Threads: the host's user-interface thread, as every control; the
// download and the send block it and raise their events on it.
#include "host/module.h"
#include "platform/gfx/gdi.h"
#include "postdesk/desk.h"
#include "postdesk/mail/composer.h"
#include "postdesk/store/store_objects.h"
#include "runtime/event_source.h"
#include "runtime/user_control.h"

namespace postdesk {

namespace {

using host::Arg;
using host::ComPtr;
using host::DISPID;
using host::GUID;
using host::IDispatch;
using host::Variant;

// Hosts bind to the library, the class and the interfaces by these ids, so a changed value would
// leave a host built against the old one unable to find them.
const GUID kLibId = host::Guid("{08F9DA44-DDC3-43E8-A628-6CAE3D6DE92A}");
const GUID kClsid = host::Guid("{D3F1CCA2-787C-492A-BEDE-3B359B1BD9A6}");
const GUID kIid = host::Guid("{2504C35B-B00A-4631-BEF0-CFE75D8520EC}");
const GUID kEventsIid = host::Guid("{BACB8E59-C095-4C01-B76C-E2DADED608B7}");
const GUID kMailCreatorIid = host::Guid("{2A336AE5-B0CF-4F2C-BDF7-4B0DD47B65D5}");

constexpr DISPID Id(uint32_t id) {
    return static_cast<DISPID>(id);
}

// The picture's side in twips: 32 pixels at 15 twips a pixel.
constexpr int32_t kPictureTwips = 480;

// The values run on from kWinsockError, 1, to kDisconnected, 10, and are used twice: Events()
// declares them and Fire names them. A new event belongs at the end, since one put in the middle
// would renumber those after it for hosts bound by number.
enum EventId : DISPID {
    kWinsockError = 1,
    kResponseError,
    kInvalidPassword,
    kConnecting,
    kConnected,
    kLogin,
    kDownloadStart,
    kUploadStart,
    kDisconnecting,
    kDisconnected,
};

// Declared ahead because the control's methods need the module, while the module is built from
// Library(), which in turn needs the finished PostDesk class.
host::Module& TheModule();

const host::InterfaceInfo& Events() {
    using host::VT_BYREF;
    // Built on the first call and kept until the program ends, so the references handed out stay
    // valid. The arguments stand in the order in which the Fire calls below fill their arrays; the
    // two must change together.
    static const host::InterfaceInfo info =
        host::InterfaceBuilder<void>(u"__PostDesk", kEventsIid, host::kSource)
            .Event(u"WinsockError", kWinsockError, {{Arg(u"SocketError"), host::VT_BSTR}})
            .Event(u"ResponseError", kResponseError, {{Arg(u"Response"), host::VT_BSTR}})
            .Event(u"InvalidPassword", kInvalidPassword,
                   {{Arg(u"Password"), host::VT_BSTR | VT_BYREF},
                    {Arg(u"CANCEL"), host::VT_BOOL | VT_BYREF}})
            .Event(u"Connecting", kConnecting, {})
            .Event(u"Connected", kConnected, {})
            .Event(u"Login", kLogin, {})
            .Event(u"DownloadStart", kDownloadStart,
                   {{Arg(u"Index"), host::VT_I2}, {Arg(u"total"), host::VT_I2}})
            .Event(u"UploadStart", kUploadStart, {})
            .Event(u"Disconnecting", kDisconnecting, {})
            .Event(u"Disconnected", kDisconnected, {})
            .Build();
    return info;
}

// The composer as the host sees it. Compose files the message in the store
// the controls share.
class MailCreatorObject : public host::DispatchObject<MailCreatorObject> {
  public:
    static const host::InterfaceInfo& Interface();

    int16_t AccountIndex() { return creator_.AccountIndex(); }
    void SetAccountIndex(int16_t index) { creator_.SetAccountIndex(index); }
    std::u16string Body() { return creator_.Body(); }
    void SetBody(std::u16string text) { creator_.SetBody(std::move(text)); }
    std::u16string Recipient() { return creator_.Recipient(); }
    void SetRecipient(std::u16string text) { creator_.SetRecipient(std::move(text)); }
    std::u16string Subject() { return creator_.Subject(); }
    void SetSubject(std::u16string text) { creator_.SetSubject(std::move(text)); }
    void Reset() { creator_.Reset(); }
    void AddAttachment(std::u16string filename, int16_t& encoding) {
        creator_.AddAttachment(std::move(filename), encoding);
    }
    host::Status Compose() {
        // The local pointer keeps the store alive through the call, since Compose gets only the
        // bare address. The composed text is dropped here; the host learns of a failure and
        // nothing else.
        std::shared_ptr<Store> store = SharedStore();
        host::Result<std::u16string> composed = creator_.Compose(store.get());
        if (!composed) return composed.error();
        return {};
    }

  private:
    MailCreator creator_;
};

const host::InterfaceInfo& MailCreatorObject::Interface() {
    using M = MailCreatorObject;
    static const host::InterfaceInfo info =
        host::InterfaceBuilder<M>(u"MailCreator", kMailCreatorIid)
            .Property(u"AccountIndex", Id(0x40030002), &M::AccountIndex, &M::SetAccountIndex)
            .Property(u"Body", Id(0x40030003), &M::Body, &M::SetBody)
            .Property(u"Recipient", Id(0x40030004), &M::Recipient, &M::SetRecipient)
            .Property(u"Subject", Id(0x40030005), &M::Subject, &M::SetSubject)
            .Method(u"Reset", Id(0x60030000), &M::Reset)
            .Method(u"AddAttachment", Id(0x60030001), &M::AddAttachment,
                    {Arg(u"Filename"), Arg(u"Encoding")})
            .Method(u"Compose", Id(0x60030002), &M::Compose)
            .Build();
    return info;
}

// The control's picture: a closed envelope.
void PaintEnvelope(platform::HDC dc) {
    using namespace platform;
    HBRUSH paper = CreateSolidBrush(RGB(255, 255, 224));
    HPEN edge = CreatePen(PS_SOLID, 1, RGB(96, 64, 0));
    HBRUSH stamp = CreateSolidBrush(RGB(192, 0, 0));
    // SelectObject returns what was selected before. Both are kept so that the device context gets
    // them back before the brush and pen are deleted, as GDI wants no selected object deleted.
    HGDIOBJ oldBrush = SelectObject(dc, paper), oldPen = SelectObject(dc, edge);
    // Rectangle leaves out its right and bottom edges, so the body covers x 2 to 29 and y 7 to 25.
    Rectangle(dc, 2, 7, 30, 26);
    MoveToEx(dc, 2, 7, nullptr);
    LineTo(dc, 16, 18);
    // LineTo does not draw its end point. Aiming one step past the corner, at (30, 6), makes (29,
    // 7), the corner of the body, the flap's last pixel.
    LineTo(dc, 30, 6);
    MoveToEx(dc, 2, 25, nullptr);
    LineTo(dc, 12, 15);
    MoveToEx(dc, 29, 25, nullptr);
    LineTo(dc, 19, 15);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    // FillRect takes its brush as an argument, so the stamp's brush is never selected. It fills
    // the 4 by 4 pixels from (24, 9) to (27, 12) and comes last so that it covers the flap line
    // running through them.
    FillRect(dc, RECT{24, 9, 28, 13}, stamp);
    DeleteObject(paper);
    DeleteObject(edge);
    DeleteObject(stamp);
}

// The control passes the host's calls on to desk_ and hands itself to desk_ as the TransferEvents
// to call back; those overrides turn the callbacks into host events through events_. The base is
// private, so code outside the class cannot raise them by way of the control.
class PostDesk : public runtime::UserControl<PostDesk, host::IConnectionPointContainer>,
                 private TransferEvents {
  public:
    PostDesk() : creator_(NewCreator()) { Surface().SetBackColor(runtime::vbWindowBackground); }
    // Runs before the members are destroyed, while events_ and the overrides still work for
    // whatever desk_ does as it ends.
    ~PostDesk() override { desk_.Terminate(); }

    static const host::InterfaceInfo& Interface();
    static const host::CoClassInfo* ClassInfo();

    ComPtr<IDispatch> GetMailCreator() { return creator_; }
    // Another control's composer, or none; any other object is refused.
    host::Status SetMailCreator(ComPtr<IDispatch>& creator) {
        // The cast recognises the class of this module, not the interface, so another object that
        // merely offers the same members fails with a type mismatch and creator_ keeps its value.
        // A null passes, and MailCreator then reads as nothing.
        if (creator && !dynamic_cast<MailCreatorObject*>(creator.get()))
            return host::RuntimeError(host::kErrTypeMismatch);
        creator_ = creator;
        return {};
    }
    std::u16string WorkDirectory() { return desk_.WorkDirectory(); }
    ComPtr<IDispatch> Folders() {
        // desk_ may have no list to give; the host then gets no object rather than an empty
        // collection.
        std::shared_ptr<FolderList> folders = desk_.Folders();
        return folders ? FoldersObject(std::move(folders), &TheModule()) : nullptr;
    }
    ComPtr<IDispatch> Accounts() {
        std::shared_ptr<AccountList> accounts = desk_.Accounts();
        return accounts ? AccountsObject(std::move(accounts), &TheModule()) : nullptr;
    }
    void DownloadMails(int16_t accountIndex) { desk_.DownloadMails(accountIndex); }
    void SendMails(int16_t accountIndex) { desk_.SendMails(accountIndex); }
    void Start(std::u16string workDir) { desk_.Start(workDir); }

    host::HRESULT FindConnectionPoint(const GUID& iid, host::IConnectionPoint** point) override {
        return events_.Find(iid, point);
    }

  protected:
    void Resize() override {
        // The size test comes before the Move so that a Resize caused by the Move itself ends
        // here: 600 by 480 is moved to 480 by 480, and at that size nothing more is done. The
        // position is passed back unchanged.
        runtime::Control* me = Extender();
        if (me && (me->Width() != kPictureTwips || me->Height() != kPictureTwips))
            me->Move(me->Left(), me->Top(), kPictureTwips, kPictureTwips);
    }
    void Paint(platform::HDC dc) override { PaintEnvelope(dc); }

  private:
    static ComPtr<IDispatch> NewCreator() {
        return ComPtr<IDispatch>(TheModule().Make<MailCreatorObject>()->AsDispatch());
    }

    // ---- the events, raised to the host ----
    void WinsockError(const std::u16string& socketError) override {
        Variant args[] = {Variant(socketError)};
        events_.Fire(kWinsockError, args);
    }
    void ResponseError(const std::u16string& response) override {
        Variant args[] = {Variant(response)};
        events_.Fire(kResponseError, args);
    }
    void InvalidPassword(std::u16string& password, bool& cancel) override {
        // The host writes its answers through the references: the password straight into the
        // caller's string, the cancel mark into a local, because an Automation boolean is 16 bits
        // wide with -1 for True and cannot share a C++ bool. A host that writes nothing leaves
        // both as the caller set them.
        host::VARIANT_BOOL answer = cancel ? host::VARIANT_TRUE : host::VARIANT_FALSE;
        Variant args[] = {Variant::ByRef(&password), Variant::BoolByRef(&answer)};
        events_.Fire(kInvalidPassword, args);
        // Compared with False rather than True, so that a host's 1 cancels as well as its -1.
        cancel = answer != host::VARIANT_FALSE;
    }
    void Connecting() override { events_.Fire(kConnecting); }
    void Connected() override { events_.Fire(kConnected); }
    void Login() override { events_.Fire(kLogin); }
    void DownloadStart(int16_t index, int16_t total) override {
        Variant args[] = {Variant(index), Variant(total)};
        events_.Fire(kDownloadStart, args);
    }
    void UploadStart() override { events_.Fire(kUploadStart); }
    void Disconnecting() override { events_.Fire(kDisconnecting); }
    void Disconnected() override { events_.Fire(kDisconnected); }

    // The order matters: members are destroyed in reverse, so events_ is there before desk_ is
    // built and outlives it.
    runtime::EventSource events_{Events()};
    MailDesk desk_{*this};
    ComPtr<IDispatch> creator_;
};

const host::InterfaceInfo& PostDesk::Interface() {
    using P = PostDesk;
    // The two MailCreator entries share one id because they are the read and the Set of a single
    // property. Properties with a Get alone are read-only to the host.
    static const host::InterfaceInfo info =
        host::InterfaceBuilder<P>(u"_PostDesk", kIid)
            .Get(u"MailCreator", Id(0x40030000), &P::GetMailCreator)
            .PutRef(u"MailCreator", Id(0x40030000), &P::SetMailCreator, {Arg(u"New_MailCreator")})
            .Get(u"WorkDirectory", Id(0x68030002), &P::WorkDirectory)
            .Get(u"Folders", Id(0x68030001), &P::Folders)
            .Get(u"Accounts", Id(0x68030000), &P::Accounts)
            .Method(u"DownloadMails", Id(0x60030004), &P::DownloadMails, {Arg(u"AccountIndex")})
            .Method(u"SendMails", Id(0x60030006), &P::SendMails, {Arg(u"AccountIndex")})
            .Method(u"Start", Id(0x60030007), &P::Start, {Arg(u"WorkDir")})
            .Build();
    return info;
}

const host::TypeLibInfo& Library() {
    // Must stand before lib, which keeps its address; both are static so that the pointer never
    // dangles. MailCreator appears among the interfaces but not the classes, so a host gets a
    // composer from the control and cannot create one by itself.
    static const host::CoClassInfo postDesk{u"PostDesk", kClsid, {},  &PostDesk::Interface(),
                                            &Events(),   true,   true};
    static const host::TypeLibInfo lib{
        u"PostDesk1",
        kLibId,
        1,
        0,
        0x409,
        {},
        {&PostDesk::Interface(), &Events(), &FolderInterface(), &FoldersInterface(),
         &AccountsInterface(), &AccountInterface(), &MailInterface(),
         &MailCreatorObject::Interface()},
        {&postDesk}};
    return lib;
}

const host::CoClassInfo* PostDesk::ClassInfo() {
    // Relies on PostDesk being the first class in the list of Library().
    return Library().classes[0];
}

host::Module& TheModule() {
    // Made on first use, not at load, so no start-up order between static objects has to be kept;
    // Library() is built along the way. Later calls return this same module.
    static host::Module module =
        host::SingleClassModule<PostDesk>(Library(), {.progId = "PostDesk1.PostDesk"});
    return module;
}

}  // namespace

}  // namespace postdesk

// Stands in this file because TheModule is in an unnamed namespace and cannot be named from
// another one.
HOST_EXPORT_MODULE(postdesk::TheModule)
