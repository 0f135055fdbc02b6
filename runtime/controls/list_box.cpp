// The list box.
#include "runtime/controls/list_box.h"

#include <algorithm>

#include "host/errors.h"
#include "runtime/classic.h"
#include "runtime/screen.h"

namespace runtime {

using namespace platform;

// Keeps a scrolled window over the items inherited from ListControl: topIndex_ is the first row
// painted. Selection changes made by SetListIndex come back through SelectionChanged, which
// scrolls just far enough to show the selected row. Keys go to MoveByKey with the visible row
// count as the page size, and Paint draws from topIndex_ down.
ListBox::ListBox(Form& form, std::u16string name, int16_t index)
    : ListControl(form, std::move(name), index) {}

// Counts whole rows only: an inner height of 100 pixels with 13-pixel lines gives 7. The max calls
// keep both the divisor and the result at 1 or more.
int32_t ListBox::VisibleRows() {
    int inner = Screen::PixelsY(Height()) - 4;
    return std::max(1, inner / std::max(1, LineHeight()));
}

void ListBox::SetTopIndex(int32_t index) {
    int32_t last = std::max(0, ListCount() - 1);
    topIndex_ = std::clamp(index, 0, last);
    Refresh();
}

// With 5 rows and topIndex_ 0, selecting item 7 gives topIndex_ 3, so items 3 to 7 show. Clearing
// the selection leaves the scroll place alone.
void ListBox::SelectionChanged() {
    if (listIndex_ < 0) return;
    int32_t rows = VisibleRows();
    if (listIndex_ < topIndex_) topIndex_ = listIndex_;
    if (listIndex_ >= topIndex_ + rows) topIndex_ = listIndex_ - rows + 1;
}

host::Status ListBox::ClickItem(int32_t index) {
    if (index < 0 || index >= ListCount())
        return host::RuntimeError(host::kErrInvalidPropertyValue);
    // SetListIndex returns early, without an event, for an unchanged index, so Click has to be
    // raised here.
    if (index == listIndex_) {
        Raise(events.Click);
        return {};
    }
    return SetListIndex(index);
}

bool ListBox::OnKey(int16_t keyCode, int16_t) {
    return MoveByKey(keyCode, VisibleRows());
}

void ListBox::Paint(HDC dc, int width, int height) {
    BeginPaint(dc, width, height, false);
    RECT r = classic::SunkenField(dc, RECT{0, 0, width, height});
    classic::FillColor(dc, r, PaintColor(BackColor()));
    int lineHeight = std::max(1, LineHeight());
    int rows = std::max(1, r.Height() / lineHeight);
    if (ListCount() > rows) {
        classic::VerticalScrollBar(dc,
                                   RECT{r.right - classic::kScrollWidth, r.top, r.right, r.bottom},
                                   topIndex_, rows, ListCount());
        r.right -= classic::kScrollWidth;
    }
    bool enabled = EffectivelyEnabled();
    // Testing only the top of the row lets a partly visible last row be drawn.
    for (int32_t i = topIndex_, y = r.top; i < ListCount() && y < r.bottom; ++i, y += lineHeight) {
        RECT row{r.left, y, r.right, y + lineHeight};
        bool selected = i == listIndex_;
        if (selected) classic::Fill(dc, row, COLOR_HIGHLIGHT);
        SetTextColor(dc, selected  ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                         : enabled ? PaintColor(ForeColor())
                                   : GetSysColor(COLOR_GRAYTEXT));
        RECT text{row.left + 2, row.top, row.right, row.bottom};
        DrawText(dc, items_[size_t(i)], &text, DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER);
        // With nothing selected, the focus rectangle goes on the first row shown.
        if (HasFocus() && (i == listIndex_ || (listIndex_ < 0 && i == topIndex_))) {
            DrawFocusRect(dc, row);
        }
    }
}

}  // namespace runtime
