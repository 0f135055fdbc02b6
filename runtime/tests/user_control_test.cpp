// User controls on a form: constituent controls, extender, ambient
// properties, siblings by automation, the property-bag handlers, resize,
// show, paint, access keys and keys.
#include <gtest/gtest.h>

#include "host/interface_builder.h"
#include "host/persist.h"
#include "host/tests/probe_fixture.h"
#include "platform/text.h"
#include "runtime/tests/golden.h"
#include "runtime/tests/sample_forms.h"
#include "runtime/user_control.h"

namespace {

using namespace runtime;
using namespace runtimetest;

// A small navigation bar: two buttons and a caption label, a persisted
// Caption, and a log of the handlers that ran.
class Bar : public UserControl<Bar> {
  public:
    // Builds the constituents once, on the surface, before any site exists, so nothing here may
    // ask for the ambient properties or the extender. The Click handlers write to the log, which
    // lets a test see which button an access key or a key press reached.
    Bar() {
        first_ = *Surface().Add<CommandButton>(u"cmdFirst");
        first_->SetCaption(u"&First");
        first_->events.Click = [this] { log += u"first;"; };
        next_ = *Surface().Add<CommandButton>(u"cmdNext");
        next_->SetCaption(u"&Next");
        next_->events.Click = [this] { log += u"next;"; };
        label_ = *Surface().Add<Label>(u"lblCaption");
        // The container looks at these letters to find the control. The button itself is then
        // found by the surface, from the ampersand in its caption, so the two must be kept in
        // step.
        SetAccessKeys(u"fn");
    }
    static const host::InterfaceInfo& Interface() {
        // Built on the first call and kept for the life of the program, so the returned reference
        // stays valid for every object of the class.
        static const host::InterfaceInfo info =
            host::InterfaceBuilder<Bar>(u"_Bar",
                                        host::Guid("{11111111-2222-3333-4444-555555555555}"))
                .Get(u"Caption", 1, &Bar::Caption)
                .Put(u"Caption", 1, &Bar::SetCaption, {host::Arg(u"New_Caption")})
                .Method(u"Clear", 2, &Bar::Clear)
                .Build();
        return info;
    }
    std::u16string Caption() { return label_->Caption(); }
    // Reports the change under 1, the id that Interface() gives Caption; that marks the control as
    // needing to be saved. InitProperties and ReadProperties set the label directly instead, since
    // a value that is being initialized or loaded is no edit.
    void SetCaption(std::u16string caption) {
        label_->SetCaption(std::move(caption));
        State().PropertyChanged(1);
    }
    void Clear() { log += u"clear;"; }
    std::u16string log;

  protected:
    // Takes the name the container gave the control as its first caption. The site must be set by
    // then, so Attach has to come before InitNew.
    void InitProperties() override {
        log += u"init;";
        label_->SetCaption(Ambient().displayName);
    }
    // Runs in place of InitProperties when the control comes from a bag. The property name and the
    // default must match those in WriteProperties. An error from the bag is handed on, and DoLoad
    // turns it into its result code.
    host::Status ReadProperties(host::IPropertyBag* bag) override {
        log += u"read;";
        auto caption = host::ReadProperty(bag, u"Caption", host::Variant(u""));
        if (!caption) return caption.error();
        label_->SetCaption(caption->Str());
        return {};
    }
    host::Status WriteProperties(host::IPropertyBag* bag) override {
        log += u"write;";
        return host::WriteProperty(bag, u"Caption", host::Variant(label_->Caption()),
                                   host::Variant(u""));
    }
    // Runs after Width() and Height() have their new values. For 4500 by 375 twips a third is
    // 1500: the buttons start at 0 and 1500, and the label stands at 3060, 60 with a size of 1440
    // by 315.
    void Resize() override {
        // Lay the constituents out across the control's width.
        int32_t third = Width() / 3;
        first_->Move(0, 0, third, Height());
        next_->Move(third, 0, third, Height());
        label_->Move(2 * third + 60, 60, third - 60, Height() - 60);
        log += u"resize;";
    }
    void Show() override { log += u"show;"; }
    void Hide() override { log += u"hide;"; }
    void Paint(platform::HDC dc) override {
        // The brush belongs to the system, so it is not deleted after use.
        platform::FillRect(dc, platform::RECT{0, 0, 4, 4},
                           platform::GetSysColorBrush(platform::COLOR_HIGHLIGHT));
    }
    void AccessKeyPress(int16_t key) override { log += u"key " + std::u16string(1, key) + u";"; }
    // The key comes by reference: setting it to 0 consumes it, so KeyFromContainer reports it as
    // used and the focused button does not see it.
    void KeyDown(int16_t& key, int16_t) override {
        if (key == vbKeyEscape) {
            log += u"escape;";
            key = 0;
        }
    }
    // Logs x cut to a whole number, then the button and the shift state as one number: button 1
    // with shift 1 gives 11, button 2 with shift 2 gives 22.
    void MouseMove(int16_t button, int16_t shift, float x, float) override {
        log += u"move " + platform::Utf8ToUtf16(std::to_string(int(x))) + u" " +
               platform::Utf8ToUtf16(std::to_string(button + 10 * shift)) + u";";
    }
    void AmbientChanged(host::DISPID id) override {
        if (id == host::DISPID_AMBIENT_USERMODE) log += u"ambient;";
    }

  private:
    CommandButton *first_, *next_;
    Label* label_;
};

class UserControlTest : public ::testing::Test {
  protected:
    // The order of these steps fixes what the tests see. The text box is added first and so comes
    // first among the siblings. Attach gives the bar its site and a first resize, InitNew then
    // reads the display name, and Move causes the second resize, so the log starts as
    // resize;init;resize;.
    UserControlTest() {
        text_ = &Must(form_.Add<TextBox>(u"txtName"));
        text_->SetTag(u"F");
        text_->Move(120, 120, 2000, 315);
        hosted_ = &Must(form_.Add<HostedControl>(u"NavBar1"));
        bar_ = host::MakeObject<Bar>();
        EXPECT_TRUE(hosted_->Attach(bar_->Unknown()).ok());
        EXPECT_TRUE(hosted_->InitNew().ok());
        hosted_->Move(120, 600, 4500, 375);
        hosted_->SetTag(u"O");
    }
    Form form_;
    TextBox* text_;
    HostedControl* hosted_;
    // A reference of the test's own, so that it can look at the component directly as well as
    // through hosted_.
    host::ComPtr<Bar> bar_;
};

// Follows the bar from placement to hiding. Show is not logged until the form itself is shown,
// although the control was sized and initialized long before; the change of user mode and the
// hiding then add one entry each.
TEST_F(UserControlTest, ExtenderAmbientAndHandlers) {
    EXPECT_EQ(bar_->Caption(), u"NavBar1") << "InitProperties read the ambient display name";
    ASSERT_NE(bar_->Extender(), nullptr);
    EXPECT_EQ(bar_->Extender()->Tag(), u"O");
    EXPECT_EQ(bar_->ParentForm(), &form_);
    EXPECT_EQ(bar_->Width(), 4500);
    form_.Show();
    EXPECT_EQ(bar_->log, u"resize;init;resize;show;");
    form_.SetUserMode(false);
    EXPECT_FALSE(bar_->Ambient().userMode);
    hosted_->SetVisible(false);
    EXPECT_EQ(bar_->log, u"resize;init;resize;show;ambient;hide;");
}

// Through the extender, as a late-bound client reaches the control: a
// property read of a method is refused without running it, and a call runs it.
TEST_F(UserControlTest, ExtenderReadsNoMethodAsAProperty) {
    host::IDispatch* extender = hosted_->Object();
    bar_->log.clear();
    EXPECT_EQ(host::GetProperty(extender, u"Clear").error().number, host::kErrNoSuchMember);
    EXPECT_EQ(bar_->log, u"") << "reading the method ran it";
    ASSERT_TRUE(host::CallMethod(extender, u"Clear").ok());
    EXPECT_EQ(bar_->log, u"clear;");
    // Caption is no member of the extender itself; the read is passed on to the bar, which still
    // has the name that InitProperties gave it.
    EXPECT_EQ(*host::GetProperty(extender, u"Caption"), host::Variant(u"NavBar1"));
}

// A control that keeps itself 350 twips square, through its extender, from
// its own resize handler, and hides itself when its properties are read.
class Square : public UserControl<Square> {
  public:
    static const host::InterfaceInfo& Interface() {
        static const host::InterfaceInfo info =
            host::InterfaceBuilder<Square>(u"_Square",
                                           host::Guid("{33333333-2222-3333-4444-555555555555}"))
                .Build();
        return info;
    }
    int resizes = 0;

  protected:
    // The Move calls this handler again before it returns. The nested call finds 350 by 350 and
    // does nothing more, which ends the recursion; without the comparison it would go on for ever.
    // The extender is null while the control has no site, hence the first test.
    void Resize() override {
        ++resizes;
        Control* me = Extender();
        if (me && (me->Width() != 350 || me->Height() != 350))
            me->Move(me->Left(), me->Top(), 350, 350);
    }
    // Uses the extender without a test, so the control must be attached to a form before it is
    // loaded. The bag is not read at all.
    host::Status ReadProperties(host::IPropertyBag*) override {
        Extender()->SetVisible(false);
        return {};
    }
};

// Each outside size costs two calls of the handler: one for the size given and one for the
// correction to 350. Attach makes the first pair and the move to 1000 by 700 the second, which
// gives 4.
TEST(UserControlSizeTest, AControlThatSizesItselfSettles) {
    Form f;
    auto square = host::MakeObject<Square>();
    auto& hosted = Must(f.Add<HostedControl>(u"cutoutBox1"));
    ASSERT_TRUE(hosted.Attach(square->Unknown()).ok());
    hosted.Move(0, 0, 1000, 700);
    EXPECT_EQ(hosted.Width(), 350);
    EXPECT_EQ(hosted.Height(), 350);
    EXPECT_EQ(square->resizes, 4) << "two at placement, two after the move: no endless resizing";
    // An empty bag is enough, because Square's handler hides the control without reading from it.
    auto bag = host::MakeObject<host::PropertyBag>();
    ASSERT_TRUE(hosted.Load(bag.get()).ok());
    EXPECT_FALSE(hosted.Visible());
}

// The list includes the bar itself and follows the order in which the fixture added the controls:
// the text box, then the bar. What is put through a sibling's object must show up on the real
// control.
TEST_F(UserControlTest, SiblingsAreReachedByName) {
    auto siblings = bar_->ParentControls();
    ASSERT_EQ(siblings.size(), 2u);
    EXPECT_EQ(siblings[0].name, u"txtName");
    EXPECT_EQ(siblings[1].tag, u"O");
    // A borrowed pointer: the entry in siblings holds the reference, so the vector must outlive
    // its use.
    host::IDispatch* text = siblings[0].object.get();
    EXPECT_EQ(host::GetProperty(text, u"Tag")->Str(), u"F");
    ASSERT_TRUE(host::PutProperty(text, u"Enabled", host::Variant(false)).ok());
    EXPECT_FALSE(text_->Enabled());
    form_.Show();
    auto focus = host::CallMethod(text, u"SetFocus");
    EXPECT_FALSE(focus.ok()) << "a disabled control cannot take the focus";
    EXPECT_EQ(focus.error().number, host::kErrInvalidCall);
    ASSERT_TRUE(host::PutProperty(text, u"Enabled", host::Variant(true)).ok());
    ASSERT_TRUE(host::CallMethod(text, u"SetFocus").ok());
    EXPECT_EQ(form_.ActiveControl(), text_);
    // The hosted control's extender passes its own members on.
    host::IDispatch* bar = siblings[1].object.get();
    EXPECT_EQ(host::GetProperty(bar, u"Name")->Str(), u"NavBar1");
    auto parent = host::GetProperty(bar, u"Parent");
    ASSERT_TRUE(parent.ok());
    // The temporary that Dispatch() returns holds the form's object until the end of the full
    // expression, which covers the call to GetProperty.
    EXPECT_EQ(host::GetProperty(parent->Dispatch().get(), u"ScaleWidth")->I4(), form_.ScaleWidth());
    // Travels through the extender to Bar::SetCaption, whose change notice sets the flag tested
    // below. InitNew had left that flag cleared.
    ASSERT_TRUE(host::PutProperty(bar, u"Caption", host::Variant(u"Records")).ok());
    EXPECT_EQ(bar_->Caption(), u"Records");
    EXPECT_TRUE(bar_->State().IsDirty());
    EXPECT_FALSE(host::GetProperty(bar, u"Nothing").ok());
}

// A message sent to the control's own window (as the shell sends its
// notifications) arrives as a mouse event with the position in twips.
TEST_F(UserControlTest, WindowMessagesBecomeMouseEvents) {
    form_.Show();
    platform::HWND window = bar_->Window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(bar_->ContainerHwnd(), form_.hWnd());
    // The low word of the last argument is x: 0x201 is 513 pixels, and at 15 twips a pixel that
    // makes 7695. The 11 in the expected entry is button 1 plus 10 times shift 1.
    platform::SendMessage(window, 0x0200, 0x1 | 0x4, 0x201);  // x = 513 pixels
    EXPECT_NE(bar_->log.find(u"move 7695 11;"), std::u16string::npos)
        << platform::Utf16ToUtf8(bar_->log);
}

// Mouse input at a point of the form goes where a person's would: over the
// control to the control's own window (position relative to the control),
// elsewhere on the client area to the form.
TEST_F(UserControlTest, MouseInputGoesToTheControlUnderThePoint) {
    std::u16string formLog;
    form_.events.MouseMove = [&](int16_t button, int16_t shift, float x, float y) {
        formLog += platform::Utf8ToUtf16(std::to_string(button + 10 * shift) + " " +
                                         std::to_string(int(x)) + " " + std::to_string(int(y)));
    };
    form_.Show();
    // Mouse() counts from the corner of the whole form, frame included, so points in the client
    // area are given relative to this origin.
    platform::POINT origin = form_.ClientOriginPixels();
    // The bar's top-left corner is at (8, 40) pixels of the client area.
    ASSERT_TRUE(form_.Mouse(Form::MouseAction::Move, origin.x + 28, origin.y + 45, 1, vbShiftMask));
    // 28 pixels less the bar's left edge at 8 leaves 20, which is 300 twips. Button 1 with Shift
    // gives 11.
    EXPECT_NE(bar_->log.find(u"move 300 11;"), std::u16string::npos)
        << platform::Utf16ToUtf8(bar_->log);
    // The form must not hear of a move that went to the control.
    EXPECT_EQ(formLog, u"");
    ASSERT_TRUE(form_.Mouse(Form::MouseAction::Move, origin.x + 200, origin.y + 10, 2, vbCtrlMask));
    // The point (200, 10) lies right of the text box and above the bar, so the form gets it: 200
    // and 10 pixels are 3000 and 150 twips, and button 2 with Ctrl gives 22.
    EXPECT_EQ(formLog, u"22 3000 150");
    EXPECT_FALSE(form_.Mouse(Form::MouseAction::Move, 1, 1, 0)) << "the frame is no client area";
}

// A component that describes nothing of its own is reached late bound
// through its object; a described one's members are listed with the
// extender's.
TEST_F(UserControlTest, AComponentWithoutTypeInformationIsCalledLateBound) {
    // Hides the type description but keeps Bar's dispatch, so names can still be resolved by
    // asking the object.
    class Undescribed : public Bar {
      public:
        const host::InterfaceInfo* GetTypeInfo() override { return nullptr; }
    };
    auto& plain = Must(form_.Add<HostedControl>(u"Plain1"));
    ASSERT_TRUE(plain.Attach(host::MakeObject<Undescribed>()->Unknown()).ok());
    EXPECT_EQ(plain.Object()->GetTypeInfo(), nullptr);
    ASSERT_TRUE(host::PutProperty(plain.Object(), u"Caption", host::Variant(u"Orders")).ok());
    EXPECT_EQ(host::GetProperty(plain.Object(), u"Caption")->Str(), u"Orders");
    // The description of a hosted control joins two sources: Caption comes from the bar and Tag
    // from the extender.
    const host::InterfaceInfo* described = hosted_->Object()->GetTypeInfo();
    ASSERT_NE(described, nullptr);
    EXPECT_NE(described->FindByName(u"Caption"), nullptr);
    EXPECT_NE(described->FindByName(u"Tag"), nullptr);
}

// Saves one bar and loads a second from the same bag. Saving clears the needs-saving flag that
// SetCaption raised. Loading takes the place of InitNew, so the second log has read; and no init;,
// after the resize that came with Attach.
TEST_F(UserControlTest, PropertyBagRoundTrip) {
    bar_->SetCaption(u"Customers");
    auto bag = host::MakeObject<host::PropertyBag>();
    ASSERT_TRUE(hosted_->Save(bag.get()).ok());
    EXPECT_FALSE(bar_->State().IsDirty());
    auto other = host::MakeObject<Bar>();
    auto& second = Must(form_.Add<HostedControl>(u"NavBar2"));
    ASSERT_TRUE(second.Attach(other->Unknown()).ok());
    ASSERT_TRUE(second.Load(bag.get()).ok());
    EXPECT_EQ(other->Caption(), u"Customers");
    EXPECT_EQ(other->log, u"resize;read;");
    auto& plain = Must(form_.Add<Label>(u"lblPlain"));
    auto& empty = Must(form_.Add<HostedControl>(u"Empty"));
    // A label is a control of the form but not a component that can be hosted, so Attach must
    // refuse its object.
    EXPECT_EQ(empty.Attach(plain.Object()).error().number, host::kErrNoSuchMember);
}

// The access key moves the form's focus to the bar and clicks cmdNext, which then has the focus
// inside the bar. Escape is consumed by Bar::KeyDown. Space passes through it and clicks cmdNext
// again.
TEST_F(UserControlTest, AccessKeysKeysAndPaint) {
    form_.Show();
    EXPECT_TRUE(form_.PressAccessKey(u'N'));
    EXPECT_EQ(form_.ActiveControl(), hosted_);
    EXPECT_NE(bar_->log.find(u"key N;next;"), std::u16string::npos)
        << platform::Utf16ToUtf8(bar_->log);
    form_.PressKey(vbKeyEscape);
    form_.PressKey(vbKeySpace);
    EXPECT_NE(bar_->log.find(u"key N;next;escape;next;"), std::u16string::npos)
        << "Space reaches the focused constituent once: " << platform::Utf16ToUtf8(bar_->log);
    // The 5 is the length of next;, so this holds when the log ends with that entry.
    EXPECT_EQ(bar_->log.rfind(u"next;"), bar_->log.size() - 5);
    EXPECT_TRUE(MatchesGolden(form_.Picture(), "user_control_form"));
}

// Takes each picture through the bag's text form and back, then compares the pixels one by one, as
// width times 5 values in a single run.
TEST(PictureObjectTest, SavesItselfAsANestedObjectAndComesBackPixelForPixel) {
    for (int width : {1, 2, 3, 7}) {  // every remainder of the base64 groups
        auto picture = SamplePicture(width, 5);
        auto bag = host::MakeObject<host::PropertyBag>();
        ASSERT_TRUE(host::WriteProperty(bag.get(), u"TrayIcon1", host::Variant(picture.get()),
                                        host::Variant())
                        .ok());
        host::Result<std::string> text = bag->ToText();
        ASSERT_TRUE(text.ok());
        auto back = host::PropertyBag::FromText(*text, "icons.txt");
        ASSERT_TRUE(back.ok());
        auto read = host::ReadProperty(back->get(), u"TrayIcon1", host::Variant(picture.get()));
        ASSERT_TRUE(read.ok());
        auto loaded = PictureFromBag(*read);
        ASSERT_TRUE(loaded.ok());
        ASSERT_EQ((*loaded)->PixelWidth(), width);
        const uint32_t* a = platform::BitmapPixels(picture->Bitmap());
        const uint32_t* b = platform::BitmapPixels((*loaded)->Bitmap());
        for (int i = 0; i < width * 5; ++i) ASSERT_EQ(a[i], b[i]) << "pixel " << i;
    }
    // A bag made with the picture's class id can stand in for a saved picture. Its Data holds an
    // asterisk, which is not in the base64 alphabet, so decoding must fail with an error instead
    // of giving a picture.
    auto damaged = host::MakeObject<host::PropertyBag>(CLSID_StdPicture);
    ASSERT_EQ(damaged->Write(u"Data", host::Variant(u"not*base64")), host::S_OK);
    EXPECT_EQ(
        PictureFromBag(host::Variant::Unknown(host::ComPtr<host::IUnknown>(damaged->Unknown())))
            .error()
            .number,
        481);
}

// Italic is changed after construction, so the comparison at the end also shows that a property
// put by name is saved and loaded. A negative size is refused by the put itself.
TEST(FontObjectTest, DispatchAndNestedPersistence) {
    auto font = host::MakeObject<Font>(u"Arial", 10, true);
    ASSERT_TRUE(host::PutProperty(font.get(), u"Italic", host::Variant(true)).ok());
    EXPECT_TRUE(font->Italic());
    EXPECT_EQ(host::GetProperty(font.get(), u"Size")->R8(), 10.0);
    EXPECT_FALSE(host::PutProperty(font.get(), u"Size", host::Variant(-1.0)).ok());
    auto bag = host::MakeObject<host::PropertyBag>();
    ASSERT_TRUE(
        host::WriteProperty(bag.get(), u"Font", host::Variant(font.get()), host::Variant()).ok());
    host::Result<std::string> saved = bag->ToText();
    ASSERT_TRUE(saved.ok());
    const std::string& text = *saved;
    EXPECT_NE(text.find("Object Font = {0BE35203-8F91-11CE-9DE3-00AA004BB851}"), std::string::npos)
        << text;
    auto back = host::PropertyBag::FromText(text, "font.txt");
    ASSERT_TRUE(back.ok());
    auto read = host::ReadProperty(back->get(), u"Font", host::Variant(font.get()));
    ASSERT_TRUE(read.ok());
    auto loaded = FontFromBag(*read);
    ASSERT_TRUE(loaded.ok());
    EXPECT_TRUE((*loaded)->SameAs(*font.get()));
    // A plain number is no nested object, so there is no font to read from it.
    EXPECT_FALSE(FontFromBag(host::Variant(3)).ok());
}

// Two failures at different stages: a name that is not registered, and a class that can be found
// once its library is registered but is no control. The form must be left without a new control
// after both.
TEST(PlaceControlTest, RefusesUnknownNamesAndObjectsThatAreNoControls) {
    Form form;
    auto unknown = PlaceControl(form, u"NoSuchLib.NoSuchControl", u"Control1");
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().scode, host::REGDB_E_CLASSNOTREG);
    // Registers the library that holds ProbeLib.Probe. Without this the second call would stop at
    // the unknown name and not reach the check for a control.
    ASSERT_EQ(host::testing::RunRegsvr32(host::testing::BuildPath("lib/probe.dll")), 0);
    auto notAControl = PlaceControl(form, u"ProbeLib.Probe", u"Probe1");
    ASSERT_FALSE(notAControl);
    EXPECT_EQ(notAControl.error().number, host::kErrNoSuchMember);
    EXPECT_TRUE(form.Controls().empty()) << "nothing was added";
}

}  // namespace
