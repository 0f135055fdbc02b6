// The fuzz target runtime_form_file_fuzz (fuzz/check.h): the form-file
// reader over arbitrary bytes, then the writer over what it read.
//
// The input is the file. Every read must keep these promises: it succeeds
// or fails with error 321 "Invalid file format"; what it read writes (the
// format holds whatever its reader accepts); reading the written bytes gives
// the same tree, and writing that again gives the same bytes.
#include <string>
#include <string_view>

#include "fuzz/check.h"
#include "platform/text.h"
#include "runtime/form_file.h"

namespace fuzzing {

std::optional<std::string> Check(std::span<const uint8_t> input, const std::string&) {
    const std::string_view bytes(reinterpret_cast<const char*>(input.data()), input.size());
    host::Result<runtime::FormFile> read = runtime::FormFile::Parse(bytes, "Fuzz.frm");
    if (!read) {
        if (read.error().number == runtime::FormFile::kInvalidFileFormat) return std::nullopt;
        return "reading failed with error " + std::to_string(read.error().number) + ": " +
               platform::Utf16ToUtf8(read.error().description);
    }
    host::Result<std::string> written = read->Format();
    if (!written)
        return "what was read does not write: " +
               platform::Utf16ToUtf8(written.error().description);
    host::Result<runtime::FormFile> reread = runtime::FormFile::Parse(*written, "Written.frm");
    if (!reread)
        return "the written file does not read back: " +
               platform::Utf16ToUtf8(reread.error().description);
    if (!(*reread == *read)) return std::string("the written file reads back as another tree");
    host::Result<std::string> rewritten = reread->Format();
    if (!rewritten || *rewritten != *written)
        return std::string("writing what was read back gives other bytes");
    return std::nullopt;
}

}  // namespace fuzzing
