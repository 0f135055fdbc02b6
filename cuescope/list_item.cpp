// The list-entry splitter, with the leading-number reading the run time's
// Val does: blanks skipped, an optional sign, digits with at most one
// decimal point, and 0 when no digit comes first.
#include "cuescope/list_item.h"

#include "host/variant.h"

namespace cuescope {

namespace {

double LeadingNumber(std::u16string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
    double sign = 1;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        if (text[i] == u'-') sign = -1;
        ++i;
    }
    double value = 0, scale = 0;
    for (; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c == u'.' && scale == 0) {
            scale = 1;
            continue;
        }
        if (c < u'0' || c > u'9') break;
        if (scale == 0) {
            value = value * 10 + (c - u'0');
        } else {
            scale /= 10;
            value += scale * (c - u'0');
        }
    }
    return sign * value;
}

}  // namespace

host::Status GetNameAndIndex(std::u16string_view listItem, std::u16string& name, int16_t& index) {
    std::u16string_view part = listItem.substr(0, listItem.find(u' '));
    size_t open = part.find(u'(');
    if (open == std::u16string_view::npos) {
        name = std::u16string(part);
        index = -1;
        return {};
    }
    host::Result<int16_t> number = host::ToI2(host::Variant(LeadingNumber(part.substr(open + 1))));
    if (!number) return number.error();
    name = std::u16string(part.substr(0, open));
    index = *number;
    return {};
}

}  // namespace cuescope
