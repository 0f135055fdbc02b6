// Bound controls and their link to a data source's recordset.
#include "runtime/data_binding.h"

#include <utility>

#include "host/data_source.h"
#include "host/errors.h"
#include "platform/text.h"
#include "runtime/control.h"
#include "runtime/form.h"

namespace runtime {

using host::ComPtr;
using host::IDispatch;
using host::Variant;

namespace {

// Ties one control to one field of a recordset. Connect finds the source control by name, checks
// the field, subscribes the sink and shows the current value; from then on the recordset's events
// drive the binding, with WriteBack before an operation and ShowCurrent after it. recordset_ and
// cookie_ are set together once the subscription succeeds and cleared together by Disconnect.
// ConnectBindings does this for a whole form.
constexpr int32_t kErrCannotBind = 545;
constexpr int32_t kErrItemNotFound = 3265;  // the recordset's "no such field"

// The status a recordset event passes by reference, read as a number.
int32_t StatusOf(const Variant& status) {
    host::Result<int32_t> n = host::ToI4(status.Deref());
    // A status that does not convert reads as 0, which matches none of the values tested below, so
    // the handler does nothing.
    return n ? *n : 0;
}

}  // namespace

DataBinding::DataBinding(Control& control, Value value)
    : control_(control), value_(std::move(value)) {}

// The sink's handlers capture `this`, so the subscription has to end before the binding is gone.
DataBinding::~DataBinding() {
    Disconnect();
}

host::EventSink& DataBinding::Sink() {
    if (sink_) return *sink_.get();
    sink_ = host::MakeObject<host::EventSink>(host::RecordsetEvents());
    auto cancelOnFailure = [this](const Variant& status) {
        // The status argument is a reference into the event's caller: writing adStatusCancel
        // through it stops the operation. After a successful write, or with nothing to write, it
        // is left alone.
        if (!WriteBack()) (void)status.AssignThrough(Variant(int32_t{host::adStatusCancel}));
    };
    // The status sits at a different place in each event: args[1] here, args[2] in MoveComplete
    // and WillChangeRecord, args[3] in RecordChangeComplete.
    sink_->On(u"WillMove",
              [cancelOnFailure](std::span<Variant> args) { cancelOnFailure(args[1]); });
    sink_->On(u"MoveComplete", [this](std::span<Variant> args) {
        // A move that did not succeed shows nothing anew, so the edited value and DataChanged
        // survive a cancelled one.
        if (StatusOf(args[2]) == host::adStatusOK) ShowCurrent();
    });
    sink_->On(u"WillChangeRecord", [cancelOnFailure](std::span<Variant> args) {
        const int32_t reason = StatusOf(args[0]);
        if (reason == host::adRsnUpdate || reason == host::adRsnAddNew) cancelOnFailure(args[2]);
    });
    sink_->On(u"RecordChangeComplete", [this](std::span<Variant> args) {
        if (StatusOf(args[3]) == host::adStatusOK) ShowCurrent();
    });
    return *sink_.get();
}

host::Status DataBinding::SetDataSource(std::u16string name) {
    return Change(source_, std::move(name));
}

host::Status DataBinding::SetDataField(std::u16string name) {
    return Change(field_, std::move(name));
}

host::Status DataBinding::Change(std::u16string& member, std::u16string value) {
    // The new name is stored first because Connect reads source_ and field_; the old one is kept
    // to put back on failure.
    std::u16string old = std::exchange(member, std::move(value));
    // Before the form is loaded the name is only stored, so the two properties can be set in
    // either order without an error.
    if (!control_.Parent().Loaded()) return {};
    host::Status connected = Connect();
    if (connected) return {};
    member = std::move(old);
    return connected;
}

void DataBinding::Disconnect() {
    if (recordset_) (void)host::Unadvise(recordset_.get(), host::RecordsetEvents().iid, cookie_);
    recordset_ = ComPtr<IDispatch>();
    cookie_ = 0;
}

host::Status DataBinding::Connect(bool keepIfSame) {
    if (source_.empty()) {
        Disconnect();
        return {};
    }
    // A data source's change leaves a control it cannot bind unbound; a
    // property that cannot be set leaves the binding as it was.
    auto fail = [&](int32_t number, std::u16string description) -> host::Status {
        if (keepIfSame) Disconnect();
        return host::RuntimeError(number, std::move(description));
    };
    const std::u16string who = control_.Name() + u".DataSource '" + source_ + u"'";
    Control* source = control_.Parent().Find(source_);
    if (!source) {
        return fail(host::kErrInvalidPropertyValue,
                    u"Invalid property value: " + who + u" names no control of the form");
    }
    ComPtr<host::IDataSource> data =
        source->InnerObject() ? ComPtr<IDispatch>(source->InnerObject()).As<host::IDataSource>()
                              : ComPtr<host::IDataSource>();
    if (!data) {
        return fail(host::kErrInvalidPropertyValue,
                    u"Invalid property value: " + who + u" is no data source");
    }
    ComPtr<IDispatch> recordset = data->GetDataMember(u"");
    // Returning before ShowCurrent is what keeps a pending edit: showing the record again would
    // overwrite it and clear changed_.
    if (keepIfSame && recordset && recordset == recordset_) return {};
    if (recordset && !field_.empty()) {
        host::Result<ComPtr<IDispatch>> field = FieldOf(recordset.get());
        // A closed recordset cannot say yet which fields it will have.
        if (!field && field.error().number == kErrItemNotFound) {
            return fail(kErrCannotBind,
                        u"Unable to bind to field or DataMember: '" + field_ + u"'");
        }
    }
    // The checks above come before this, so a property set that they refuse keeps its old
    // connection. The old subscription must end before the new one overwrites cookie_, which is
    // needed to cancel it.
    Disconnect();
    if (!recordset) return {};
    host::Result<uint32_t> cookie =
        host::Advise(recordset.get(), host::RecordsetEvents().iid, Sink().Unknown());
    if (!cookie) {
        return fail(host::kErrInvalidPropertyValue, u"Invalid property value: the recordset of " +
                                                        who + u" raises no record events");
    }
    // Both are set before ShowCurrent, which returns at once while recordset_ is null.
    recordset_ = recordset;
    cookie_ = *cookie;
    ShowCurrent();
    return {};
}

host::Result<ComPtr<IDispatch>> DataBinding::FieldOf(IDispatch* recordset) const {
    host::Result<Variant> fields = host::GetProperty(recordset, u"Fields");
    if (!fields) return fields.error();
    // A result that is no object, or a null one, becomes an error, so callers may use the returned
    // field without a null test.
    if (fields->vt() != host::VT_DISPATCH || !fields->Dispatch())
        return host::RuntimeError(host::kErrObjectRequired);
    host::Result<Variant> field =
        host::GetProperty(fields->Dispatch().get(), u"Item", {Variant(field_)});
    if (!field) return field.error();
    if (field->vt() != host::VT_DISPATCH || !field->Dispatch())
        return host::RuntimeError(host::kErrObjectRequired);
    return field->Dispatch();
}

void DataBinding::ShowCurrent() {
    if (!recordset_ || field_.empty()) return;
    // Stays Empty when the field or its value cannot be read, as with no current record, and the
    // control is then cleared.
    Variant value;
    if (host::Result<ComPtr<IDispatch>> field = FieldOf(recordset_.get())) {
        if (host::Result<Variant> read = host::GetProperty(field->get(), u"Value")) value = *read;
    }
    // Showing a value runs the control's own setter, which reports ValueChanged; the flag keeps
    // that from counting as an edit.
    showing_ = true;
    value_.show(value);
    showing_ = false;
    changed_ = false;
}

host::Status DataBinding::WriteBack() {
    // Nothing to write is a success, so the recordset's operation goes on. changed_ is not cleared
    // here but by ShowCurrent after the operation succeeds.
    if (!changed_ || !value_.read || !recordset_ || field_.empty()) return {};
    host::Result<ComPtr<IDispatch>> field = FieldOf(recordset_.get());
    if (!field) return field.error();
    return host::PutProperty(field->get(), u"Value", value_.read());
}

std::u16string BoundText(const Variant& value) {
    host::Result<std::u16string> text = host::ToStr(value.Deref());
    return text ? *text : std::u16string();
}

void ConnectBindings(Form& form, const Control* source) {
    for (Control* control : form.Controls()) {
        DataBinding* binding = control->Binding();
        if (!binding || binding->DataSource().empty()) continue;
        if (source && !platform::EqualsNoCase(binding->DataSource(), source->Name())) continue;
        // A failure is shown and the loop goes on, so one bad binding does not keep the remaining
        // controls from connecting.
        if (host::Status connected = binding->Connect(true); !connected)
            ShowRuntimeError(form.hWnd(), connected.error());
    }
}

}  // namespace runtime
