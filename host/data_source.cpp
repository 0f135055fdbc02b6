// The data source interface and the recordset event interface.
#include "host/data_source.h"

#include "host/interface_builder.h"

namespace host {

const GUID IID_IDataSource = Guid("{B7988CAD-0A65-4075-8EF9-133AB4A4E41C}");

const InterfaceInfo& RecordsetEvents() {
    // Built on the first call and kept for the life of the process, so callers may hold the
    // reference. Initialization of a local static is thread-safe.
    static const InterfaceInfo info = [] {
        // By reference, so that a handler's value reaches the code that raised the event; this is
        // how a handler of WillMove or WillChangeRecord cancels the operation.
        const VarType statusRef = VT_I4 | VT_BYREF;
        // Event records only names, identifiers and argument types and binds no member function,
        // so no implementing class is needed and void will do.
        return InterfaceBuilder<void>(u"RecordsetEvents",
                                      Guid("{A59E1106-36D2-427C-8FA3-287E835FDA01}"), kSource,
                                      u"Events of a recordset around moves and record changes")
            .Event(u"WillChangeRecord", kWillChangeRecord,
                   {{Arg(u"adReason"), VT_I4},
                    {Arg(u"cRecords"), VT_I4},
                    {Arg(u"adStatus"), statusRef},
                    {Arg(u"pRecordset"), VT_DISPATCH}})
            .Event(u"RecordChangeComplete", kRecordChangeComplete,
                   {{Arg(u"adReason"), VT_I4},
                    {Arg(u"cRecords"), VT_I4},
                    {Arg(u"pError"), VT_DISPATCH},
                    {Arg(u"adStatus"), statusRef},
                    {Arg(u"pRecordset"), VT_DISPATCH}})
            .Event(u"WillMove", kWillMove,
                   {{Arg(u"adReason"), VT_I4},
                    {Arg(u"adStatus"), statusRef},
                    {Arg(u"pRecordset"), VT_DISPATCH}})
            .Event(u"MoveComplete", kMoveComplete,
                   {{Arg(u"adReason"), VT_I4},
                    {Arg(u"pError"), VT_DISPATCH},
                    {Arg(u"adStatus"), statusRef},
                    {Arg(u"pRecordset"), VT_DISPATCH}})
            .Build();
    }();
    return info;
}

}  // namespace host
