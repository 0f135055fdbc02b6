// Splitting a message's text into lines, as the composer encodes them and
// the send puts them on the wire.
#pragma once

#include <string_view>

namespace postdesk::mail {

// Calls `line` for each text line of `text`: lines end at CR LF, a lone CR
// or a lone LF; a break at the very end starts no further line. A lone LF
// ends a line too, so that none is sent inside a line, where a server that
// takes it for a line break could read what follows as a line of its own.
template <class F>
void ForEachLine(std::string_view text, F line) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            line(text.substr(start));
            return;
        }
        line(text.substr(start, end - start));
        start = end + 1;
        if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
    }
}

}  // namespace postdesk::mail
