// Proportional layout: a form registers its controls with four ratios each,
// the share of the reference object's change of width or height that goes
// into the control's left, top, width and height. Each Resize applies the
// change since the previous one, step by step from the sizes the controls
// have now, so a size clamped at 0 or rounded by the control stays as it is.
//
// Controls and the reference are reached only late-bound, through their
// "Width", "Height", "Left" and "Top" properties, in single precision.
//
// Threads: used from the host's form thread only.
#pragma once

#include <vector>

#include "host/dispatch.h"

namespace fitkit {

class ResizableControls {
  public:
    // Keeps `reference` and takes its "Width" and "Height" as the reference
    // size; a size that cannot be read leaves the stored one as it was.
    void SetReference(host::ComPtr<host::IDispatch> reference);
    host::ComPtr<host::IDispatch> Reference() const { return reference_; }
    float RefWidth() const { return refWidth_; }
    void SetRefWidth(float width) { refWidth_ = width; }
    float RefHeight() const { return refHeight_; }
    void SetRefHeight(float height) { refHeight_ = height; }

    // Appends `control` with its ratios; a ratio of 0 or below leaves that
    // coordinate alone. Nothing is checked: a control may be added twice.
    void Add(host::ComPtr<host::IDispatch> control, float lRatio, float tRatio, float wRatio,
             float hRatio);

    // Applies the reference's change of size since the last call to every
    // control, in the order they were added, then stores the new size. Does
    // nothing at all while either stored size is not above 0 or `resizeNow`
    // is false. A size below 0 is read from the reference; failing to read
    // it fails the call with the reference's error. Failures reading or
    // writing a control's properties are skipped, property by property.
    host::Status Resize(bool resizeNow, float wSizeNow, float hSizeNow);

  private:
    struct Entry {
        host::ComPtr<host::IDispatch> control;
        float lRatio, tRatio, wRatio, hRatio;
    };

    host::ComPtr<host::IDispatch> reference_;
    float refWidth_ = 0;
    float refHeight_ = 0;
    std::vector<Entry> controls_;
};

}  // namespace fitkit
