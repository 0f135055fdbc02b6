// Size limits for one top-level window per thread. The limits (in twips)
// and the hooked window are shared by every TrackSizeObject of a thread:
// Capture replaces the window's procedure with one that answers the
// system's size-limit query (WM_GETMINMAXINFO) from the active limits, and
// passes every other message to the procedure the window had.
//
// A limit is active when the value last put into it was above 0. Releasing
// the hook (on the next Capture, or when any TrackSizeObject of the thread
// goes) puts the window's procedure back and switches every limit off; the
// values stay, but must be put again to act.
//
// Threads: each thread has its own limits and hook; the tracking procedure
// runs on the window's thread, which is the thread that captured it.
#pragma once

#include <cstdint>

namespace fitkit {

class TrackSizeObject {
  public:
    TrackSizeObject() = default;
    TrackSizeObject(const TrackSizeObject&) = delete;
    TrackSizeObject& operator=(const TrackSizeObject&) = delete;
    // Releases the thread's hook.
    ~TrackSizeObject();

    float MinWidth() const;
    void SetMinWidth(float twips);
    float MinHeight() const;
    void SetMinHeight(float twips);
    float MaxWidth() const;
    void SetMaxWidth(float twips);
    float MaxHeight() const;
    void SetMaxHeight(float twips);

    // Releases the thread's hook, then hooks `hWnd` (not checked: for a
    // handle that is no window the replacement fails silently, and so does
    // its later release).
    void Capture(int32_t hWnd);
};

}  // namespace fitkit
