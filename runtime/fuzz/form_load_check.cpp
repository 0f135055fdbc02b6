// The fuzz target runtime_form_load_fuzz (fuzz/check.h): a form file over
// arbitrary bytes loaded into a form, painted and saved.
//
// The input is the file. Every load must keep these promises: it fails
// only where the form-file reader fails (error 321), and then the form is
// left without controls; a loaded form paints and saves; the saved file
// loads into a new form, which saves to the same bytes.
//
// The harness leaves out painting (it still loads and saves) for a file
// with a text longer than kMaxPaintedText characters or a number beyond
// kMaxPaintedNumber: painting long wrapped texts and controls of huge
// extents costs far more than the window shows today, which would make the
// fuzzer report time-outs instead of faults.
#include <cmath>
#include <string>

#include "fuzz/check.h"
#include "platform/atomic_file.h"
#include "platform/text.h"
#include "runtime/form_loader.h"

namespace {

using runtime::FormFile;
using runtime::FormNode;
using runtime::FormProperty;
using runtime::FormValue;

constexpr size_t kMaxPaintedText = 1024;
constexpr double kMaxPaintedNumber = 30000;

bool CheapValue(const FormValue& value) {
    if (value.text.size() > kMaxPaintedText) return false;
    if (value.kind != FormValue::Kind::Number) return true;
    const std::optional<double> number = value.AsDouble();
    return number && std::fabs(*number) <= kMaxPaintedNumber;
}

bool CheapProperties(const std::vector<FormProperty>& properties) {
    for (const FormProperty& p : properties) {
        if (p.block ? !CheapProperties(p.items) : !CheapValue(p.value)) return false;
    }
    return true;
}

bool CheapToPaint(const FormNode& node) {
    if (!CheapProperties(node.properties)) return false;
    for (const FormNode& child : node.children) {
        if (!CheapToPaint(child)) return false;
    }
    return true;
}

std::string Describe(const host::AutomationError& error) {
    return "error " + std::to_string(error.number) + ": " +
           platform::Utf16ToUtf8(error.description);
}

}  // namespace

namespace fuzzing {

std::optional<std::string> Check(std::span<const uint8_t> input, const std::string& scratch) {
    const std::string_view bytes(reinterpret_cast<const char*>(input.data()), input.size());
    const std::string path = scratch + "/Fuzz.frm";
    if (!platform::WriteFileAtomically(path, bytes)) return "cannot write the input file " + path;
    host::Result<FormFile> parsed = FormFile::Parse(bytes, "Fuzz.frm");

    runtime::Form form(parsed ? parsed->root.name : u"Form1");
    host::Result<runtime::LoadedForm> loaded = runtime::LoadFormFile(form, path);
    if (!parsed) {
        if (loaded) return std::string("a file the reader refuses loads");
        if (!form.Controls().empty()) return std::string("a failed load left controls");
        return std::nullopt;
    }
    if (!loaded) return "a file the reader accepts does not load: " + Describe(loaded.error());
    if (CheapToPaint(parsed->root) && !form.Picture())
        return std::string("the loaded form does not paint");

    const std::string saved = scratch + "/Saved.frm";
    if (host::Status s = runtime::SaveFormFile(form, saved, &loaded->rest); !s)
        return "the loaded form does not save: " + Describe(s.error());
    runtime::Form again(form.Name());
    host::Result<runtime::LoadedForm> reloaded = runtime::LoadFormFile(again, saved);
    if (!reloaded) return "the saved form does not load: " + Describe(reloaded.error());
    const std::string resaved = scratch + "/Resaved.frm";
    if (host::Status s = runtime::SaveFormFile(again, resaved, &reloaded->rest); !s)
        return "the form loaded from the saved file does not save: " + Describe(s.error());
    platform::Result<std::string> first = platform::ReadWholeFile(saved);
    platform::Result<std::string> second = platform::ReadWholeFile(resaved);
    if (!first || !second) return std::string("the saved files cannot be read");
    if (*first != *second)
        return std::string("saving the form loaded from the saved file gives other bytes");
    return std::nullopt;
}

}  // namespace fuzzing
