// The text box: editing from keys and code, MaxLength, Locked and the
// selection.
#include <gtest/gtest.h>

#include "host/errors.h"
#include "runtime/tests/sample_forms.h"

namespace {

using namespace runtime;
using namespace runtimetest;

// Edits one text box by keys sent to the form and by its own properties; the steps build on each
// other, so an expected text is the sum of the edits before it.
TEST(TextBoxTest, EditingFromKeysAndCode) {
    Form f;
    auto& t = Must(f.Add<TextBox>(u"Text1"));
    int changes = 0;
    t.events.Change = [&] { ++changes; };
    f.Show();
    f.Type(u"hello");
    EXPECT_EQ(changes, 5);
    f.PressKey(vbKeyLeft);
    f.PressKey(vbKeyLeft);
    // Two steps left from the end of hello leave the caret after hel, so the backspace takes the
    // first l.
    f.Type(u"\b");
    EXPECT_EQ(t.Text(), u"helo");
    f.PressKey(vbKeyHome);
    f.PressKey(vbKeyDelete);
    EXPECT_EQ(t.Text(), u"elo");
    f.Type(u"\r");
    EXPECT_EQ(t.Text(), u"elo") << "single-line boxes ignore Return";
    t.SetMaxLength(4);
    f.PressKey(vbKeyEnd);
    // Under the limit of 4, elo has room for x but not for y and z.
    f.Type(u"xyz");
    EXPECT_EQ(t.Text(), u"elox");
    t.SetLocked(true);
    f.Type(u"\b");
    EXPECT_EQ(t.Text(), u"elox");
    t.SetText(u"abcdefgh");
    EXPECT_EQ(t.Text(), u"abcd") << "cut to MaxLength";
    t.SetSelStart(1);
    t.SetSelLength(2);
    EXPECT_EQ(t.SelText(), u"bc");
    t.SetSelText(u"Z");
    EXPECT_EQ(t.Text(), u"aZd");
    int before = changes;
    t.SetText(u"aZd");
    EXPECT_EQ(changes, before) << "no Change when the text stays";
}

}  // namespace
