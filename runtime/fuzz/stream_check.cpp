// The fuzz target runtime_stream_fuzz (fuzz/check.h): the stream reader over
// arbitrary bytes, each value read shown as text, then written and read
// back.
//
// The input is the stream. Values are read until one cannot be: that read
// must fail with error 62 "Input past end of file", 13 (a damaged entry) or
// 6 "Overflow" (a value beyond its type), never otherwise. Every value read
// converts to text or fails with an automation error; the values read write
// to a stream that reads back into as many values without error, and
// writing those again gives the same bytes.
#include <string>
#include <vector>

#include "fuzz/check.h"
#include "host/stream_persist.h"
#include "platform/text.h"

namespace {

using host::MemoryStream;
using host::Variant;

// Every value the stream holds, and the error that ended the reading.
std::vector<Variant> ReadAll(host::IStream* stream, host::AutomationError* end) {
    std::vector<Variant> values;
    for (;;) {
        host::Result<Variant> value = host::ReadStreamValue(stream);
        if (!value) {
            *end = value.error();
            return values;
        }
        values.push_back(std::move(*value));
    }
}

// The bytes of the values written in order, or the error that stopped it.
host::Result<std::string> WriteAll(const std::vector<Variant>& values) {
    auto stream = host::MakeObject<MemoryStream>();
    for (const Variant& value : values) {
        if (host::Status s = host::WriteStreamValue(stream.get(), value); !s) return s.error();
    }
    return stream->Bytes();
}

std::string Describe(const host::AutomationError& error) {
    return "error " + std::to_string(error.number) + ": " +
           platform::Utf16ToUtf8(error.description);
}

}  // namespace

namespace fuzzing {

std::optional<std::string> Check(std::span<const uint8_t> input, const std::string&) {
    auto stream = host::MakeObject<MemoryStream>(
        std::string(reinterpret_cast<const char*>(input.data()), input.size()));
    host::AutomationError end;
    const std::vector<Variant> values = ReadAll(stream.get(), &end);
    if (end.number != host::kErrInputPastEnd && end.number != host::kErrTypeMismatch &&
        end.number != host::kErrOverflow)
        return "reading stopped with " + Describe(end);
    for (const Variant& value : values) (void)host::ToStr(value);

    host::Result<std::string> written = WriteAll(values);
    if (!written) return "the values read do not write: " + Describe(written.error());
    auto back = host::MakeObject<MemoryStream>(*written);
    const std::vector<Variant> reread = ReadAll(back.get(), &end);
    if (end.number != host::kErrInputPastEnd)
        return "the written values do not read back: " + Describe(end);
    if (reread.size() != values.size())
        return "the written values read back as " + std::to_string(reread.size()) +
               " values, not " + std::to_string(values.size());
    host::Result<std::string> rewritten = WriteAll(reread);
    if (!rewritten || *rewritten != *written)
        return std::string("writing what was read back gives other bytes");
    return std::nullopt;
}

}  // namespace fuzzing
