// Proportional layout of registered controls; see resizable_controls.h.
#include "fitkit/resizable_controls.h"

#include <algorithm>

namespace fitkit {

namespace {

using host::IDispatch;
using host::Result;
using host::Variant;

// Moves and sizes registered controls by a share of how much a reference object grew or shrank.
// SetReference keeps the object and the size it reports, Add queues controls with their ratios,
// and Resize turns the difference between new and stored size into one shift per property. The new
// size then becomes the base for the next call, so calls build on each other.
Result<float> ReadSingle(IDispatch* object, std::u16string_view name) {
    if (object == nullptr) return host::RuntimeError(host::kErrObjectNotSet);
    Result<Variant> value = host::GetProperty(object, name);
    if (!value) return value.error();
    Result<Variant> single = host::ChangeType(*value, host::VT_R4);
    if (!single) return single.error();
    return single->R4();
}

// Adds `delta` to the property; a failed read or write leaves it alone.
void Shift(IDispatch* control, std::u16string_view name, float delta, bool clampAtZero) {
    Result<float> now = ReadSingle(control, name);
    if (!now) return;
    float next = *now + delta;
    if (clampAtZero) next = std::max(next, 0.0f);
    (void)host::PutProperty(control, name, Variant(next));
}

}  // namespace

void ResizableControls::SetReference(host::ComPtr<IDispatch> reference) {
    reference_ = std::move(reference);
    if (Result<float> width = ReadSingle(reference_.get(), u"Width")) refWidth_ = *width;
    if (Result<float> height = ReadSingle(reference_.get(), u"Height")) refHeight_ = *height;
}

void ResizableControls::Add(host::ComPtr<IDispatch> control, float lRatio, float tRatio,
                            float wRatio, float hRatio) {
    controls_.push_back(Entry{std::move(control), lRatio, tRatio, wRatio, hRatio});
}

host::Status ResizableControls::Resize(bool resizeNow, float wSizeNow, float hSizeNow) {
    // Written as negated comparisons so that a NaN stored size also stops here.
    if (!(refWidth_ > 0) || !resizeNow || !(refHeight_ > 0)) return {};
    // NaN fails this test too, so it is read from the reference just like a negative size.
    if (!(wSizeNow >= 0)) {
        Result<float> width = ReadSingle(reference_.get(), u"Width");
        if (!width) return width.error();
        wSizeNow = *width;
    }
    if (!(hSizeNow >= 0)) {
        Result<float> height = ReadSingle(reference_.get(), u"Height");
        if (!height) return height.error();
        hSizeNow = *height;
    }
    const float dw = wSizeNow - refWidth_;
    const float dh = hSizeNow - refHeight_;
    for (const Entry& e : controls_) {
        IDispatch* c = e.control.get();
        if (c == nullptr) continue;
        if (e.wRatio > 0) Shift(c, u"Width", dw * e.wRatio, true);
        if (e.hRatio > 0) Shift(c, u"Height", dh * e.hRatio, true);
        if (e.lRatio > 0) Shift(c, u"Left", dw * e.lRatio, false);
        if (e.tRatio > 0) Shift(c, u"Top", dh * e.tRatio, false);
    }
    // Stored only after the loop: an error return above keeps the old base, so the next successful
    // call still covers the whole change.
    refWidth_ = wSizeNow;
    refHeight_ = hSizeNow;
    return {};
}

}  // namespace fitkit
