// The list-entry splitter: a control's name, and its index read by the run
// time's Val.
#include "cuescope/list_item.h"

#include "host/variant.h"

namespace cuescope {

host::Status GetNameAndIndex(std::u16string_view listItem, std::u16string& name, int16_t& index) {
    std::u16string_view part = listItem.substr(0, listItem.find(u' '));
    size_t open = part.find(u'(');
    if (open == std::u16string_view::npos) {
        name = std::u16string(part);
        index = -1;
        return {};
    }
    host::Result<double> value = host::Val(part.substr(open + 1));
    if (!value) return value.error();
    host::Result<int16_t> number = host::ToI2(host::Variant(*value));
    if (!number) return number.error();
    name = std::u16string(part.substr(0, open));
    index = *number;
    return {};
}

}  // namespace cuescope
