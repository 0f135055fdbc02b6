// Interface identifiers, GUID text, and the reference count and module
// bookkeeping every object shares.
#include "host/com.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "host/module.h"

namespace host {

// These are filled in by run-time calls, so static initialisers in other source files cannot count
// on them being set yet.
const GUID IID_IUnknown = Guid("{00000000-0000-0000-C000-000000000046}");
const GUID IID_IDispatch = Guid("{00020400-0000-0000-C000-000000000046}");
const GUID IID_IClassFactory = Guid("{00000001-0000-0000-C000-000000000046}");

std::string GuidToString(const GUID& g) {
    // The text takes 38 characters and a terminating zero, which fits the 40 bytes.
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.data1,
                  g.data2, g.data3, g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4],
                  g.data4[5], g.data4[6], g.data4[7]);
    return buf;
}

platform::Result<GUID> GuidFromString(std::string_view text) {
    auto bad = [&] {
        return platform::Error{CO_E_CLASSSTRING, "not a class identifier: " + std::string(text)};
    };
    // Braces are dropped only as a pair; text with a single brace has 37 characters and fails the
    // length check.
    if (text.size() == 38 && text.front() == '{' && text.back() == '}') text = text.substr(1, 36);
    if (text.size() != 36) return bad();
    std::string hex;
    for (size_t i = 0; i < text.size(); ++i) {
        // Dashes must stand at exactly these four places and nowhere else, which leaves 32 hex
        // digits for the fields below.
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash != (text[i] == '-')) return bad();
        if (dash) continue;
        if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return bad();
        hex += text[i];
    }
    auto field = [&](size_t at, size_t len) {
        return std::strtoull(hex.substr(at, len).c_str(), nullptr, 16);
    };
    GUID g;
    g.data1 = static_cast<uint32_t>(field(0, 8));
    g.data2 = static_cast<uint16_t>(field(8, 4));
    g.data3 = static_cast<uint16_t>(field(12, 4));
    // The last eight bytes are read pairwise from digit 16 on: i = 7 takes digits 30 and 31.
    for (int i = 0; i < 8; ++i) g.data4[i] = static_cast<uint8_t>(field(16 + 2 * i, 2));
    return g;
}

GUID Guid(std::string_view text) {
    platform::Result<GUID> g = GuidFromString(text);
    if (!g) {
        std::fprintf(stderr, "malformed identifier literal %.*s\n", static_cast<int>(text.size()),
                     text.data());
        std::abort();
    }
    return *g;
}

ObjectRoot::~ObjectRoot() {
    if (module_) module_->Unlock();
}

// Moves the object's single lock from the old module to the new one. Attaching the same module
// again changes nothing, and null only gives up the lock held.
void ObjectRoot::AttachModule(Module* module) {
    if (module_ == module) return;
    if (module_) module_->Unlock();
    module_ = module;
    if (module_) module_->Lock();
}

}  // namespace host
