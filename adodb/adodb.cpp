// adodb.dll: the type library ADODB with its two creatable classes,
// Connection and Recordset, and the Fields collection and Field objects a
// recordset hands out, so that hosts and scripts create and use them by the
// classic programmatic names "ADODB.Connection" and "ADODB.Recordset". The
// behaviour is the data layer's (platform/data); this file declares the
// dispatch interfaces over it and registers the library.
//
// Every object runs on the thread that created it; none takes a lock.
#include <cmath>

#include "adodb/field_values.h"
#include "host/data_source.h"
#include "host/events.h"
#include "host/interface_builder.h"
#include "host/module.h"
#include "platform/data/recordset.h"
#include "platform/text.h"

namespace adodb {

namespace {

using host::Arg;
using host::ComPtr;
using host::DISPID;
using host::GUID;
using host::IDispatch;
using host::Variant;
using platform::data::DataFailure;

// The class ids are what hosts have registered and type libraries refer to. The conformance cases
// in component_test.cpp spell the two creatable ones out again, so a change here fails there.
const GUID kLibId = host::Guid("{184C8622-FDB2-4A0B-9EBC-9D700D2B875D}");
const GUID kConnectionClsid = host::Guid("{B293D2B5-865D-4ADB-BBCD-80101A5B1015}");
const GUID kConnectionIid = host::Guid("{B0077129-77DF-4AE1-A801-382A7879E6E8}");
const GUID kRecordsetClsid = host::Guid("{EF316A70-9600-4C73-B8A5-95B22FBC467A}");
const GUID kRecordsetIid = host::Guid("{5D2A7312-0DF9-4E93-A29E-AD4BF0DA66EA}");
const GUID kFieldsIid = host::Guid("{AD11F4CD-20B6-433D-91C3-7D42CFE20582}");
const GUID kFieldIid = host::Guid("{468F3E54-4E41-4293-9D6E-32D386BFF069}");
// Interfaces this library answers only for its own objects, so that a
// recordset can tell its own connections from any other dispatch object.
const GUID kLocalConnectionIid = host::Guid("{6C0286D6-4F14-48ED-B03D-697785C1C600}");

// These numbers reach hosts as the State property, which takes just these two values in this
// library.
constexpr int32_t kStateClosed = 0;
constexpr int32_t kStateOpen = 1;
// The values of the Options argument that Recordset.Open recognises. Any other number leaves the
// kind of source for the data layer to work out.
constexpr int32_t kCmdText = 1;
constexpr int32_t kCmdTable = 2;
constexpr int32_t kCmdTableDirect = 512;

// Declared ahead because the objects below create one another through the module, while its
// definition needs the complete classes.
host::Module& TheModule();

class ConnectionObject;

// The way from a dispatch pointer back to the C++ object behind it. Object() hands out a plain
// pointer without a reference, so the caller must hold the connection by other means while it uses
// it. The protected destructor keeps anyone from deleting an object through this interface.
struct ILocalConnection : host::IUnknown {
    static const GUID& Iid() { return kLocalConnectionIid; }
    virtual ConnectionObject* Object() = 0;

  protected:
    ~ILocalConnection() = default;
};

// ---- Connection ---------------------------------------------------------------

class ConnectionObject : public host::DispatchObject<ConnectionObject, ILocalConnection> {
  public:
    static const host::InterfaceInfo& Interface();
    static const host::CoClassInfo* ClassInfo();
    ConnectionObject* Object() override { return this; }

    platform::data::Connection& Core() { return core_; }

    // An open connection answers with the data layer's string, a closed one with the string kept
    // for the next Open. Close leaves pendingString_ alone, so after it the property shows what
    // Open would use.
    std::u16string GetConnectionString() {
        return platform::Utf8ToUtf16(core_.IsOpen() ? core_.ConnectionString() : pendingString_);
    }
    // Only a closed connection takes a new string, so the text kept here cannot drift from the one
    // a live connection was opened with.
    host::Status PutConnectionString(std::u16string text) {
        if (core_.IsOpen()) return ToAutomation(DataFailure(platform::data::kErrObjectOpen));
        pendingString_ = platform::Utf16ToUtf8(text);
        return {};
    }
    int32_t State() { return core_.IsOpen() ? kStateOpen : kStateClosed; }

    // UserID, Password and Options are accepted for the classic signature;
    // a database file has no logins.
    host::Status Open(Variant connectionString, Variant, Variant, Variant) {
        // Without an argument the string set through ConnectionString, or left by an earlier Open,
        // is used again.
        if (!connectionString.IsMissing()) {
            host::Result<std::u16string> text = host::ToStr(connectionString);
            if (!text) return text.error();
            // This test comes before the assignment so that a refused Open does not overwrite the
            // string. An Open that fails later, in the data layer, does leave the new string
            // behind, and a bare Open then tries it again.
            if (core_.IsOpen()) return ToAutomation(DataFailure(platform::data::kErrObjectOpen));
            pendingString_ = platform::Utf16ToUtf8(*text);
        }
        return Automated(core_.Open(pendingString_));
    }
    host::Status Close() { return Automated(core_.Close()); }
    host::Result<int32_t> BeginTrans() { return Automated(core_.BeginTrans()); }
    host::Status CommitTrans() { return Automated(core_.CommitTrans()); }
    host::Status RollbackTrans() { return Automated(core_.RollbackTrans()); }
    // A query comes back as a recordset opened on it; any other statement
    // as Nothing, with the number of rows it changed in RecordsAffected.
    host::Result<ComPtr<IDispatch>> Execute(std::u16string commandText, Variant& recordsAffected,
                                            Variant options);

  private:
    platform::data::Connection core_;
    // The string for the next Open in UTF-8. It is kept apart from core_ because it must exist
    // before the first Open and outlast a Close.
    std::string pendingString_;
};

// ---- Recordset ----------------------------------------------------------------

// Moves and record changes are announced to the connected sinks of
// host::RecordsetEvents(), as host/data_source.h describes.
class RecordsetObject
    : public host::DispatchObject<RecordsetObject, host::IConnectionPointContainer> {
  public:
    RecordsetObject() : events_(host::MakeObject<host::ConnectionPoint>(host::RecordsetEvents())) {}
    // The connection point is a counted object of its own that a host may still hold through
    // FindConnectionPoint, so the sinks are cut off here and do not wait for its release.
    ~RecordsetObject() override { events_->DisconnectAll(); }
    static const host::InterfaceInfo& Interface();
    static const host::CoClassInfo* ClassInfo();
    host::HRESULT FindConnectionPoint(const GUID& iid, host::IConnectionPoint** point) override {
        return host::FindOwnConnectionPoint(*events_.get(), iid, point);
    }

    platform::data::Recordset& Core() { return core_; }

    host::Status Open(Variant source, Variant activeConnection, Variant cursorType,
                      Variant lockType, Variant options);
    // Only the data layer's recordset is closed. connection_ stays, so a later Open without
    // ActiveConnection uses the same connection again.
    host::Status Close() { return Automated(core_.Close()); }
    int32_t State() { return core_.IsOpen() ? kStateOpen : kStateClosed; }

    host::Result<bool> Bof() { return Automated(core_.Bof()); }
    host::Result<bool> Eof() { return Automated(core_.Eof()); }
    host::Result<int32_t> RecordCount() { return Automated(core_.RecordCount()); }
    host::Result<int32_t> AbsolutePosition() { return Automated(core_.AbsolutePosition()); }
    // The enumerators' own values are the numbers hosts see, such as 2 after AddNew, so
    // renumbering EditMode would change what scripts read.
    host::Result<int32_t> EditMode() {
        host::Result<platform::data::EditMode> mode = Automated(core_.Mode());
        if (!mode) return mode.error();
        return static_cast<int32_t>(*mode);
    }
    host::Result<Variant> GetBookmark() {
        host::Result<int64_t> mark = Automated(core_.Bookmark());
        if (!mark) return mark.error();
        return BookmarkToVariant(*mark);
    }
    // The mark is decoded before anything is announced: a value that cannot be a bookmark, such as
    // 2.5, fails as an invalid argument and no sink hears of a move. A well-formed mark goes
    // through the events even if the data layer then refuses it.
    host::Status PutBookmark(Variant mark) {
        std::optional<int64_t> id = BookmarkFromVariant(mark);
        if (!id) return ToAutomation(DataFailure(platform::data::kErrInvalidArgument));
        return Announced(host::kWillMove, host::kMoveComplete, host::adRsnMove,
                         [&] { return core_.SetBookmark(*id); });
    }

    host::Result<ComPtr<IDispatch>> Fields();
    // Hands back the very object that was given, or the one made from a connection string, and
    // Nothing before either has happened.
    ComPtr<IDispatch> GetActiveConnection() { return connection_; }
    host::Status PutActiveConnection(Variant connection);

    // This move and the others test nothing beforehand. A move the data layer refuses, for
    // instance on a closed recordset, is therefore announced too, and its MoveComplete carries the
    // error status.
    host::Status MoveFirst() {
        return Announced(host::kWillMove, host::kMoveComplete, host::adRsnMoveFirst,
                         [&] { return core_.MoveFirst(); });
    }
    host::Status MoveLast() {
        return Announced(host::kWillMove, host::kMoveComplete, host::adRsnMoveLast,
                         [&] { return core_.MoveLast(); });
    }
    host::Status MoveNext() {
        return Announced(host::kWillMove, host::kMoveComplete, host::adRsnMoveNext,
                         [&] { return core_.MoveNext(); });
    }
    host::Status MovePrevious() {
        return Announced(host::kWillMove, host::kMoveComplete, host::adRsnMovePrevious,
                         [&] { return core_.MovePrevious(); });
    }
    host::Status AddNew() {
        return Announced(host::kWillChangeRecord, host::kRecordChangeComplete, host::adRsnAddNew,
                         [&] { return core_.AddNew(); });
    }
    host::Status Update() {
        return Announced(host::kWillChangeRecord, host::kRecordChangeComplete, host::adRsnUpdate,
                         [&] { return core_.Update(); });
    }
    host::Status CancelUpdate() {
        // The mode must be read before the call, since cancelling ends the edit and the reason
        // could no longer be told. After AddNew the sinks get adRsnUndoAddNew, in any other mode
        // adRsnUndoUpdate. If the mode cannot be read, the error returns with no event raised.
        host::Result<platform::data::EditMode> mode = Automated(core_.Mode());
        if (!mode) return mode.error();
        const int32_t reason =
            *mode == platform::data::EditMode::Add ? host::adRsnUndoAddNew : host::adRsnUndoUpdate;
        return Announced(host::kWillChangeRecord, host::kRecordChangeComplete, reason,
                         [&] { return core_.CancelUpdate(); });
    }
    host::Status Cancel() { return Automated(core_.Cancel()); }
    // `affect` is passed on unchecked, so a value the data layer refuses still produces both
    // events, the second with an error status. The type information below supplies kAffectCurrent
    // when the caller leaves it out.
    host::Status Delete(int32_t affect) {
        return Announced(host::kWillChangeRecord, host::kRecordChangeComplete, host::adRsnDelete,
                         [&] { return core_.Delete(affect); });
    }
    // Sinks get the same reason as for Update and one pair of events for the whole call, not one
    // for each record. The default for `affect` is kAffectAll.
    host::Status UpdateBatch(int32_t affect) {
        return Announced(host::kWillChangeRecord, host::kRecordChangeComplete, host::adRsnUpdate,
                         [&] { return core_.UpdateBatch(affect); });
    }

    // Opens the recordset on a query of `connection` (Connection.Execute).
    host::Status OpenQuery(ConnectionObject* connection, std::string_view sql);

  private:
    // The connection object a Variant names: one of ours, or a new one
    // opened on a connection string.
    host::Result<ComPtr<IDispatch>> ConnectionFrom(const Variant& given);
    // Runs `operation` between the `will` and the `complete` event: a sink
    // that cancels in `will` stops it with 3712.
    template <class Operation>
    host::Status Announced(DISPID will, DISPID complete, int32_t reason, Operation operation) {
        // A sink answers by writing through the reference Raise makes to this variable. With no
        // sink connected it keeps adStatusOK and the operation goes ahead.
        int32_t status = host::adStatusOK;
        Raise(will, reason, status);
        // Only the cancel value stops the operation, and any other answer is ignored. No Complete
        // event follows a cancel, so a sink must not count on the two arriving in pairs.
        if (status == host::adStatusCancel)
            return ToAutomation(DataFailure(platform::data::kErrOperationCancelled));
        host::Status done = Automated(operation());
        // The status is set afresh from the outcome, so nothing a sink wrote in the Will event
        // carries over. What a sink writes during the Complete event has no effect, because `done`
        // is what returns.
        status = done ? host::adStatusOK : host::adStatusErrorsOccurred;
        Raise(complete, reason, status);
        return done;
    }
    void Raise(DISPID id, int32_t reason, int32_t& status);

    platform::data::Recordset core_;
    // Either null or one of this library's ConnectionObjects: each assignment takes its value from
    // ConnectionFrom or from a ConnectionObject directly. Open relies on this when it converts the
    // pointer without a test. The reference also keeps the connection alive while the recordset
    // uses it.
    ComPtr<IDispatch> connection_;
    ComPtr<host::ConnectionPoint> events_;
};

// Builds the arguments in the order of the source interface, which differs by event: the status is
// second in WillMove, third in MoveComplete and WillChangeRecord, and fourth in
// RecordChangeComplete. An event added to Announced needs a case here too, since an id without one
// is dropped silently.
void RecordsetObject::Raise(DISPID id, int32_t reason, int32_t& status) {
    if (events_->Sinks().empty()) return;
    const Variant self{ComPtr<IDispatch>(AsDispatch())};
    // Stands in the error object's place in the Complete events, also when the operation failed. A
    // sink learns of a failure from the status alone.
    const Variant nothing{ComPtr<IDispatch>()};
    const Variant why(reason), one(int32_t{1});
    // Points at the caller's variable, which is how a sink's answer gets back to Announced. It is
    // valid only during the Fire call, as that variable lives on the stack.
    const Variant byStatus = Variant::ByRef(&status);
    switch (id) {
        case host::kWillMove: {
            Variant args[] = {why, byStatus, self};
            events_->Fire(id, args);
            return;
        }
        case host::kMoveComplete: {
            Variant args[] = {why, nothing, byStatus, self};
            events_->Fire(id, args);
            return;
        }
        case host::kWillChangeRecord: {
            Variant args[] = {why, one, byStatus, self};
            events_->Fire(id, args);
            return;
        }
        case host::kRecordChangeComplete: {
            Variant args[] = {why, one, nothing, byStatus, self};
            events_->Fire(id, args);
            return;
        }
    }
}

// ---- Fields and Field ---------------------------------------------------------

// A field of the recordset's current row, whichever that is when it is read.
class FieldObject : public host::DispatchObject<FieldObject> {
  public:
    FieldObject(ComPtr<RecordsetObject> owner, size_t column)
        : owner_(std::move(owner)), column_(column) {}
    static const host::InterfaceInfo& Interface();

    host::Result<Variant> GetValue() {
        // Described comes first for two reasons: it reports a closed recordset or a vanished
        // column, and it supplies the type ToVariant needs to tell a Boolean from a plain integer.
        host::Result<platform::data::Column> c = Described();
        if (!c) return c.error();
        host::Result<platform::data::Value> v = Automated(owner_->Core().Field(column_));
        if (!v) return v.error();
        return ToVariant(*v, c->type);
    }
    // The value is converted before the recordset is touched, so an unsupported type leaves the
    // row as it was. Setting a field raises no event; sinks hear of the change at Update.
    host::Status PutValue(Variant value) {
        host::Result<platform::data::Value> v = FromVariant(value);
        if (!v) return v.error();
        return Automated(owner_->Core().SetField(column_, std::move(*v)));
    }
    host::Result<std::u16string> Name() {
        host::Result<platform::data::Column> c = Described();
        if (!c) return c.error();
        return platform::Utf8ToUtf16(c->name);
    }
    // The data layer's type values go to the host unchanged, so a REAL column reads as 5.
    host::Result<int32_t> Type() {
        host::Result<platform::data::Column> c = Described();
        if (!c) return c.error();
        return static_cast<int32_t>(c->type);
    }

  private:
    // The column, while the recordset still has it (it may have been
    // closed or opened on another source since).
    host::Result<platform::data::Column> Described() {
        platform::data::Recordset& rs = owner_->Core();
        if (!rs.IsOpen()) return ToAutomation(DataFailure(platform::data::kErrObjectClosed));
        // Only the position is remembered. After a reopen the field stands for whatever column is
        // now at that position, and fails if the new source has fewer columns.
        if (column_ >= rs.Columns().size())
            return ToAutomation(DataFailure(platform::data::kErrItemNotFound));
        return rs.Columns()[column_];
    }

    ComPtr<RecordsetObject> owner_;
    size_t column_;
};

class FieldsObject : public host::DispatchObject<FieldsObject> {
  public:
    explicit FieldsObject(ComPtr<RecordsetObject> owner) : owner_(std::move(owner)) {}
    static const host::InterfaceInfo& Interface();

    host::Result<int32_t> Count() {
        if (!owner_->Core().IsOpen())
            return ToAutomation(DataFailure(platform::data::kErrObjectClosed));
        return static_cast<int32_t>(owner_->Core().Columns().size());
    }
    // By ordinal from 0 or by name.
    host::Result<ComPtr<IDispatch>> Item(Variant index) {
        platform::data::Recordset& rs = owner_->Core();
        if (!rs.IsOpen()) return ToAutomation(DataFailure(platform::data::kErrObjectClosed));
        // The index may arrive by reference, for example from a script variable, so the value
        // behind it is what decides between name and ordinal.
        const Variant key = index.Deref();
        size_t column;
        // A string is taken as a name even if it holds digits: "2" looks for a column called 2,
        // not for the third column.
        if (key.vt() == host::VT_BSTR) {
            host::Result<size_t> found =
                Automated(rs.ColumnIndex(platform::Utf16ToUtf8(key.Str())));
            if (!found) return found.error();
            column = *found;
        } else {
            host::Result<double> n = host::ToR8(key);
            // With four columns 0 to 3 pass, while -1, 1.5 and 4 are reported as no such item. A
            // NaN fails the comparison with its floor. The tests must precede the cast, which is
            // undefined for a double that size_t cannot hold.
            if (!n || *n < 0 || *n != std::floor(*n) || *n >= rs.Columns().size())
                return ToAutomation(DataFailure(platform::data::kErrItemNotFound));
            column = static_cast<size_t>(*n);
        }
        // Each call makes a new object, so two requests for one column give different pointers
        // that read the same data.
        ComPtr<FieldObject> field = TheModule().Make<FieldObject>(owner_, column);
        return ComPtr<IDispatch>(field->AsDispatch());
    }

  private:
    ComPtr<RecordsetObject> owner_;
};

host::Result<ComPtr<IDispatch>> RecordsetObject::Fields() {
    if (!core_.IsOpen()) return ToAutomation(DataFailure(platform::data::kErrObjectClosed));
    // The collection gets its own reference to the recordset, which lets a host keep Fields after
    // dropping the recordset. Nothing is cached here, as a stored collection would form a cycle
    // with that reference.
    ComPtr<FieldsObject> fields = TheModule().Make<FieldsObject>(ComPtr<RecordsetObject>(this));
    return ComPtr<IDispatch>(fields->AsDispatch());
}

// Nothing in the recordset changes here. The callers store the result themselves once all has gone
// well, so a failure leaves the former connection in place.
host::Result<ComPtr<IDispatch>> RecordsetObject::ConnectionFrom(const Variant& given) {
    const Variant v = given.Deref();
    if (v.vt() == host::VT_DISPATCH) {
        ComPtr<ILocalConnection> ours = v.Dispatch().As<ILocalConnection>();
        if (!ours) return ToAutomation(DataFailure(platform::data::kErrInvalidArgument));
        // The caller's own pointer is returned, so ActiveConnection later yields the same object
        // the host passed in.
        return v.Dispatch();
    }
    // Anything that is not an object is read as a connection string. A value with no text form is
    // an invalid argument, whereas a string that does not open reports the connection's own error.
    host::Result<std::u16string> text = host::ToStr(v);
    if (!text) return ToAutomation(DataFailure(platform::data::kErrInvalidArgument));
    // The recordset becomes the holder of this connection; a host can reach it only through
    // ActiveConnection.
    ComPtr<ConnectionObject> made = TheModule().Make<ConnectionObject>();
    if (host::Status opened =
            made->Open(Variant(*text), Variant::Missing(), Variant::Missing(), Variant::Missing());
        !opened)
        return opened.error();
    return ComPtr<IDispatch>(made->AsDispatch());
}

host::Status RecordsetObject::PutActiveConnection(Variant connection) {
    // The connection cannot be exchanged under an open recordset, whose rows come from the session
    // of the old one.
    if (core_.IsOpen()) return ToAutomation(DataFailure(platform::data::kErrObjectOpen));
    host::Result<ComPtr<IDispatch>> c = ConnectionFrom(connection);
    if (!c) return c.error();
    connection_ = *c;
    return {};
}

// CursorType and LockType are accepted for the classic signature: the
// cursor is always static, and a table's rows are always updatable.
host::Status RecordsetObject::Open(Variant source, Variant activeConnection, Variant, Variant,
                                   Variant options) {
    if (core_.IsOpen()) return ToAutomation(DataFailure(platform::data::kErrObjectOpen));
    host::Result<std::u16string> text = host::ToStr(source.Deref());
    if (source.IsMissing() || !text)
        return ToAutomation(DataFailure(platform::data::kErrInvalidArgument));
    // Worked on as a local copy, so that a failed Open does not replace the recordset's
    // connection. One made from a string for this call is then released on return.
    ComPtr<IDispatch> connection = connection_;
    if (!activeConnection.IsMissing()) {
        host::Result<ComPtr<IDispatch>> c = ConnectionFrom(activeConnection);
        if (!c) return c.error();
        connection = *c;
    }
    // Reached when neither this call nor an earlier one named a connection. It is reported as a
    // closed object.
    if (!connection) return ToAutomation(DataFailure(platform::data::kErrObjectClosed));
    platform::data::SourceKind kind = platform::data::SourceKind::Unknown;
    if (!options.IsMissing()) {
        // An option that does not convert to a number fails the call, while a number outside the
        // known ones leaves the kind Unknown.
        host::Result<int32_t> o = host::ToI4(options);
        if (!o) return o.error();
        if (*o == kCmdText) kind = platform::data::SourceKind::Query;
        if (*o == kCmdTable || *o == kCmdTableDirect) kind = platform::data::SourceKind::Table;
    }
    // The interface pointer is a temporary released at the end of this statement. `owner` stays
    // valid because `connection` still holds the object.
    ConnectionObject* owner = connection.As<ILocalConnection>()->Object();
    host::Status opened =
        Automated(core_.Open(owner->Core().session(), platform::Utf16ToUtf8(*text), kind));
    if (!opened) return opened;
    connection_ = connection;
    return {};
}

// Used on a recordset Execute has just made, hence no test for an open one. The connection is
// stored only after success, and that reference lets the host drop its own while it reads the
// rows.
host::Status RecordsetObject::OpenQuery(ConnectionObject* connection, std::string_view sql) {
    host::Status opened =
        Automated(core_.Open(connection->Core().session(), sql, platform::data::SourceKind::Query));
    if (!opened) return opened;
    connection_ = ComPtr<IDispatch>(connection->AsDispatch());
    return {};
}

host::Result<ComPtr<IDispatch>> ConnectionObject::Execute(std::u16string commandText,
                                                          Variant& recordsAffected, Variant) {
    const std::string sql = platform::Utf16ToUtf8(commandText);
    // The statement is classified before it runs, so that it goes either to a recordset or to the
    // data layer's Execute and is not run twice.
    host::Result<bool> query = Automated(core_.ReturnsRows(sql));
    if (!query) return query.error();
    if (*query) {
        ComPtr<RecordsetObject> rs = TheModule().Make<RecordsetObject>();
        if (host::Status opened = rs->OpenQuery(this, sql); !opened) return opened.error();
        // The number of rows is not known for a query, so -1 is reported. On failure the caller's
        // variable keeps its former value, since it is assigned only after success.
        recordsAffected = Variant(int32_t{-1});
        return ComPtr<IDispatch>(rs->AsDispatch());
    }
    host::Result<int64_t> changed = Automated(core_.Execute(sql));
    if (!changed) return changed.error();
    recordsAffected = Variant(static_cast<int32_t>(*changed));
    // An empty pointer is what the host receives as Nothing.
    return ComPtr<IDispatch>();
}

// ---- type information -----------------------------------------------------------

const host::InterfaceInfo& ConnectionObject::Interface() {
    using C = ConnectionObject;
    // Built on the first call and shared by all instances afterwards. The ids are the contract
    // with callers that bound to them earlier, and the conformance test checks each one, so new
    // members should take new numbers. Id 0 is automation's default member, here ConnectionString.
    static const host::InterfaceInfo info =
        host::InterfaceBuilder<C>(u"_Connection", kConnectionIid)
            .Property(u"ConnectionString", 0, &C::GetConnectionString, &C::PutConnectionString)
            .Get(u"State", 1, &C::State)
            .Method(u"Open", 2, &C::Open,
                    {Arg::Optional(u"ConnectionString"), Arg::Optional(u"UserID"),
                     Arg::Optional(u"Password"), Arg::Optional(u"Options")})
            .Method(u"Close", 3, &C::Close)
            .Method(u"BeginTrans", 4, &C::BeginTrans)
            .Method(u"CommitTrans", 5, &C::CommitTrans)
            .Method(u"RollbackTrans", 6, &C::RollbackTrans)
            .Method(
                u"Execute", 7, &C::Execute,
                {Arg(u"CommandText"), Arg::Optional(u"RecordsAffected"), Arg::Optional(u"Options")})
            .Build();
    return info;
}

const host::InterfaceInfo& RecordsetObject::Interface() {
    using R = RecordsetObject;
    // The three ActiveConnection entries share id 7. A plain assignment of a string and a Set of
    // an object both end in PutActiveConnection, which tells them apart by the value's type.
    // Fields has id 0 and is thus the default member, as Item is for the collection and Value for
    // a field, which is what the short form rs("title") builds on.
    static const host::InterfaceInfo info =
        host::InterfaceBuilder<R>(u"_Recordset", kRecordsetIid)
            .Get(u"Fields", 0, &R::Fields)
            .Get(u"State", 1, &R::State)
            .Method(u"Open", 2, &R::Open,
                    {Arg::Optional(u"Source"), Arg::Optional(u"ActiveConnection"),
                     Arg::Optional(u"CursorType"), Arg::Optional(u"LockType"),
                     Arg::Optional(u"Options")})
            .Method(u"Close", 3, &R::Close)
            .Get(u"BOF", 4, &R::Bof)
            .Get(u"EOF", 5, &R::Eof)
            .Property(u"Bookmark", 6, &R::GetBookmark, &R::PutBookmark)
            .Get(u"ActiveConnection", 7, &R::GetActiveConnection)
            .Put(u"ActiveConnection", 7, &R::PutActiveConnection, {Arg(u"New_ActiveConnection")})
            .PutRef(u"ActiveConnection", 7, &R::PutActiveConnection, {Arg(u"New_ActiveConnection")})
            .Get(u"RecordCount", 8, &R::RecordCount)
            .Get(u"AbsolutePosition", 9, &R::AbsolutePosition)
            .Get(u"EditMode", 10, &R::EditMode)
            .Method(u"MoveFirst", 11, &R::MoveFirst)
            .Method(u"MoveLast", 12, &R::MoveLast)
            .Method(u"MoveNext", 13, &R::MoveNext)
            .Method(u"MovePrevious", 14, &R::MovePrevious)
            .Method(u"AddNew", 15, &R::AddNew)
            .Method(u"Update", 16, &R::Update)
            .Method(u"CancelUpdate", 17, &R::CancelUpdate)
            .Method(u"Cancel", 18, &R::Cancel)
            .Method(u"Delete", 19, &R::Delete,
                    {Arg(u"AffectRecords", Variant(platform::data::kAffectCurrent))})
            .Method(u"UpdateBatch", 20, &R::UpdateBatch,
                    {Arg(u"AffectRecords", Variant(platform::data::kAffectAll))})
            .Build();
    return info;
}

const host::InterfaceInfo& FieldsObject::Interface() {
    static const host::InterfaceInfo info =
        host::InterfaceBuilder<FieldsObject>(u"Fields", kFieldsIid)
            .Get(u"Item", 0, &FieldsObject::Item, {Arg(u"Index")})
            .Get(u"Count", 1, &FieldsObject::Count)
            .Build();
    return info;
}

const host::InterfaceInfo& FieldObject::Interface() {
    static const host::InterfaceInfo info =
        host::InterfaceBuilder<FieldObject>(u"Field", kFieldIid)
            .Property(u"Value", 0, &FieldObject::GetValue, &FieldObject::PutValue)
            .Get(u"Name", 1, &FieldObject::Name)
            .Get(u"Type", 2, &FieldObject::Type)
            .Build();
    return info;
}

// The Interface functions called here must not call Library or ClassInfo in turn: they run while
// these statics are being initialised, and entering the same initialisation again is undefined.
const host::TypeLibInfo& Library() {
    // Static because the library description keeps only the addresses of the class descriptions.
    static const host::CoClassInfo connection{
        .name = u"Connection",
        .clsid = kConnectionClsid,
        .defaultInterface = &ConnectionObject::Interface(),
    };
    static const host::CoClassInfo recordset{
        .name = u"Recordset",
        .clsid = kRecordsetClsid,
        .defaultInterface = &RecordsetObject::Interface(),
        .defaultSource = &host::RecordsetEvents(),
    };
    static const host::TypeLibInfo lib{
        .name = u"ADODB",
        .libid = kLibId,
        .majorVersion = 2,
        .interfaces = {&ConnectionObject::Interface(), &RecordsetObject::Interface(),
                       &FieldsObject::Interface(), &FieldObject::Interface()},
        .classes = {&connection, &recordset},
    };
    return lib;
}

const host::CoClassInfo* ConnectionObject::ClassInfo() {
    return Library().classes[0];
}
const host::CoClassInfo* RecordsetObject::ClassInfo() {
    return Library().classes[1];
}

host::Module& TheModule() {
    // The programmatic names stand in the same order as the template arguments. Another creatable
    // class needs an entry in both lists and in Library's classes.
    static host::Module module = host::LibraryModule<ConnectionObject, RecordsetObject>(
        Library(), {{.progId = "ADODB.Connection"}, {.progId = "ADODB.Recordset"}});
    return module;
}

}  // namespace

}  // namespace adodb

HOST_EXPORT_MODULE(adodb::TheModule)
