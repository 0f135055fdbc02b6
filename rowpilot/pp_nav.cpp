// PpNav: its texts laid out as labels, and the four pictures painted on it.
#include "rowpilot/pp_nav.h"

#include "rowpilot/glyphs.h"

namespace rowpilot {

namespace {

// Sizes in dialog units. The pictures' width is four steps of 12, the same step AfterFill maps, so
// the heading's label starts at 7 + 48 = 55, clear of the last picture. Change the step or the
// number of pictures in both places.
constexpr int kWidth = 300, kMargin = 7, kPicturesWidth = 4 * 12;

runtime::DialogTemplate Layout() {
    runtime::DialogTemplate t;
    t.cx = kWidth;
    int y = kMargin;
    bool heading = true;
    for (const std::u16string& text : PpNav::Texts()) {
        // The long lines wrap onto a second line of the label.
        const int lines = text.size() > 70 ? 3 : 1;
        const int x = heading ? kMargin + kPicturesWidth : kMargin;
        t.items.push_back(
            {-1, runtime::DialogItemKind::Label, text, x, y, kWidth - x - kMargin, 8 * lines + 2});
        // A short heading moves y from 7 to 23. After it a one-line text advances 11 units and a
        // long one 27, one more than its label's height of 26, so labels do not overlap.
        y += 8 * lines + (heading ? 8 : 3);
        heading = false;
    }
    // The height follows from the texts: with the present eleven, y ends at 165 and the page is
    // 172 units high.
    t.cy = y + kMargin;
    return t;
}

}  // namespace

const std::vector<std::u16string>& PpNav::Texts() {
    // Built on the first call and returned by reference afterwards. Layout treats the first entry
    // as the heading, so that one must stay in front.
    static const std::vector<std::u16string> texts = {
        u"Instructions to use this Navigation Control",
        u"To Enable different type of fuctionalities, this control is taking help of TAG "
        u"property of all controls on the form",
        u"F... Use it to Make control focused on Add or Edit",
        u"O... is used to keep control Always ENABLED",
        u"N... is used to keep control Disabled in only EDIT mode",
        u"A... is used to keep control  ALWAYS DISABLED",
        u"Multiple flags can be used to take a required performance e.g TAG of txtBox can be = "
        u"FN to get default focus on ADD and Disable in Edit if it is a Primery Key Field",
        u"* Name of Navigation control must contain \"Bar\"",
        u"Write the following command in Form Load Event",
        u"   ->     Set NavBar1.RecSet = DataEnv.rsCommand",
        u"Wide range of Properties and Events are provided. TRY Those !"};
    return texts;
}

PpNav::PpNav() : PropertyPage({u"Instructions to use ", {}, {}}, Layout()) {}

// The handler keeps a reference to the dialog, so the dialog must outlive the form's Paint event.
void PpNav::AfterFill(runtime::Dialog& dialog) {
    // Add, edit, save and delete, in a row left of the heading.
    dialog.form().events.Paint = [&dialog](platform::HDC dc) {
        // Position and step are mapped from dialog units to pixels, while the glyphs keep their
        // fixed pixel size. The mapped width and height go unused.
        const platform::RECT at = dialog.MapDialogRect(kMargin, kMargin - 2, 10, 10);
        const int step = dialog.MapDialogRect(0, 0, 12, 0).right;
        int x = at.left;
        // These are button indices in the bar's order; 3, undo, is left out. The glyphs are drawn
        // anew at each paint.
        for (int button : {0, 1, 2, 4}) {
            ButtonGlyph(button)->Render(
                dc, platform::RECT{x, at.top, x + kGlyphSize, at.top + kGlyphSize});
            x += step;
        }
    };
}

}  // namespace rowpilot
