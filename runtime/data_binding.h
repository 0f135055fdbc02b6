// Bound controls: a text box, label, check box or combo box whose
// DataSource names a data source control of its form (a control answering
// host::IDataSource, such as the record navigation bar) and whose DataField
// names a field shows that field of the current record of the source's
// recordset, and hands an edited value back to the record, as the classic
// run time binds controls.
//
// The binding follows the recordset through its events (host/data_source.h).
// After a move or a record change it shows the current record's value and
// clears DataChanged; Null, and no current record (before the first, after
// the last, a deleted record), show as an empty value. The control's own
// changes, the user's or the program's, set DataChanged. Before a move,
// AddNew, Update or UpdateBatch the binding writes the control's value into
// the field when DataChanged is set (a label only shows); a write that fails
// cancels the recordset's operation, which then fails with 3712. The write
// starts an edit of the record, which the recordset updates before it moves.
//
// A binding connects when its form loads, when a data source of the form
// reports a change (it was given another recordset), and when DataSource or
// DataField is set on a loaded form. A source without a recordset is no
// error: the control shows nothing until the source has one.
// Errors: a DataSource that names no control of the form, or a control that
// is no data source, is 380 "Invalid property value" naming it; a DataField
// the recordset lacks is 545 "Unable to bind to field or DataMember:
// 'name'". Set on a loaded form, the property keeps its old value and the
// setter fails with the error; at load or on a data source's change the
// error goes to the run time's error box and the control stays unbound.
//
// Threads: the form's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "host/dispatch.h"
#include "host/events.h"

namespace runtime {

class Control;
class Form;

class DataBinding {
  public:
    // How the control gives and takes its bound value: `read` (null for a
    // control that only shows) and `show`, which must not fail.
    struct Value {
        std::function<host::Variant()> read;
        std::function<void(const host::Variant&)> show;
    };

    DataBinding(Control& control, Value value);
    ~DataBinding();
    DataBinding(const DataBinding&) = delete;
    DataBinding& operator=(const DataBinding&) = delete;

    const std::u16string& DataSource() const { return source_; }
    host::Status SetDataSource(std::u16string name);
    const std::u16string& DataField() const { return field_; }
    host::Status SetDataField(std::u16string name);
    bool DataChanged() const { return changed_; }
    void SetDataChanged(bool changed) { changed_ = changed; }
    // The control's value changed; a value the binding shows is no change.
    void ValueChanged() {
        if (!showing_) changed_ = true;
    }

    // Connects to the data source's current recordset and shows the current
    // record (errors above); without a DataSource the control is unbound.
    // With `keepIfSame` (a data source's change), a binding already on that
    // recordset stays as it is, a pending change included, and a failure
    // leaves the control unbound; without it (a property set), a failure
    // leaves the binding as it was.
    host::Status Connect(bool keepIfSame = false);

  private:
    // Sets `member` to `value` and, on a loaded form, connects anew; a
    // failure puts the old value back and changes nothing else.
    host::Status Change(std::u16string& member, std::u16string value);
    void Disconnect();
    // The recordset's field object for DataField.
    host::Result<host::ComPtr<host::IDispatch>> FieldOf(host::IDispatch* recordset) const;
    void ShowCurrent();
    host::Status WriteBack();
    // The handlers of the recordset's events, made at the first connection
    // (most controls that can be bound never are).
    host::EventSink& Sink();

    Control& control_;
    Value value_;
    std::u16string source_, field_;
    bool changed_ = false, showing_ = false;
    host::ComPtr<host::IDispatch> recordset_;  // while connected
    host::ComPtr<host::EventSink> sink_;       // null until the first connection
    uint32_t cookie_ = 0;
};

// A field's value as a bound control shows it as text: Null and Empty
// (no current record) show as "", any other value as its text.
std::u16string BoundText(const host::Variant& value);

// Connects the bindings of the form's controls whose DataSource names
// `source`, or of every bound control when `source` is null, unless one is
// on the source's recordset already; each failure is shown in the run
// time's error box.
void ConnectBindings(Form& form, const Control* source = nullptr);

}  // namespace runtime
