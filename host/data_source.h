// Data binding's side of the hosting contract: a control that offers a
// recordset to the bound controls of its form (a data source), and the
// events a recordset raises around its moves and record changes, which is
// how bound controls follow the current record and hand their edits back.
//
// A data source answers IDataSource; when the recordset it offers may have
// changed it tells its container through IControlSite::OnControlChanged, as
// for any property change. A recordset that bound controls can follow is a
// connection point container for RecordsetEvents(): before a move it raises
// WillMove, after it MoveComplete; before AddNew, Update, UpdateBatch,
// Delete or CancelUpdate it raises WillChangeRecord, after them
// RecordChangeComplete. A handler of a Will event that sets adStatus to
// adStatusCancel stops the operation, which then fails with 3712
// "Operation has been cancelled by the user."; a Complete event carries
// adStatusErrorsOccurred when the operation failed (pError is Nothing: the
// failure is the operation's own error).
//
// Threads: the thread that owns the recordset and the form.
#pragma once

#include <string_view>

#include "host/dispatch.h"
#include "host/typeinfo.h"

namespace host {

extern const GUID IID_IDataSource;

struct IDataSource : IUnknown {
    static const GUID& Iid() { return IID_IDataSource; }
    // The recordset of the data member `member` ("" names the default one),
    // or null while the source has none.
    virtual ComPtr<IDispatch> GetDataMember(std::u16string_view member) = 0;

  protected:
    ~IDataSource() = default;
};

// Why a recordset raises an event (the adReason argument).
enum EventReason : int32_t {
    adRsnAddNew = 1,
    adRsnDelete = 2,
    adRsnUpdate = 3,
    adRsnUndoUpdate = 4,
    adRsnUndoAddNew = 5,
    adRsnMove = 10,
    adRsnMoveFirst = 12,
    adRsnMoveNext = 13,
    adRsnMovePrevious = 14,
    adRsnMoveLast = 15,
};

// The adStatus argument: set to adStatusCancel in a Will event to stop the
// operation.
enum EventStatus : int32_t {
    adStatusOK = 1,
    adStatusErrorsOccurred = 2,
    adStatusCancel = 4,
};

// Dispatch identifiers of the recordset events.
enum RecordsetEventId : DISPID {
    kWillChangeRecord = 11,
    kRecordChangeComplete = 12,
    kWillMove = 15,
    kMoveComplete = 16,
};

// The recordset event interface:
//   WillChangeRecord(adReason, cRecords, adStatus by reference, pRecordset)
//   RecordChangeComplete(adReason, cRecords, pError, adStatus by reference, pRecordset)
//   WillMove(adReason, adStatus by reference, pRecordset)
//   MoveComplete(adReason, pError, adStatus by reference, pRecordset)
const InterfaceInfo& RecordsetEvents();

}  // namespace host
