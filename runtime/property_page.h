// Property pages and the frame that shows them.
//
// A page is a dialog built from a description (runtime/dialog.h) with the
// page protocol: the frame gives it the selected controls; activation
// builds the dialog and fills it from each control in turn (so the last
// one's values show) and leaves the page unchanged; a user's edit, click or
// completed combo selection marks it changed, and the first change tells the
// page site that the page is dirty and needs validation; apply writes the
// dialog back to each control in turn and leaves the page unchanged. A page
// has a title, a description and a help file name (empty: no help).
//
// A control author derives from PropertyPage and writes Fill and Store
// (and, where a page has rules of its own, AfterFill and OnCommand).
// StandardColorPage and StandardFontPage are the host's standard pages for
// colour and font properties.
//
// PropertyPageFrame shows the pages of a control in order, as tabs, with
// OK, Cancel, Apply and Help buttons, and can be painted like a form.
//
// IPropertyPages is how a control gives a C++ host its pages in order, and
// IPropertyPageClass how an object of a registered page class makes its
// page; PageClass<Make> is such an object for a page made by `Make`.
//
// Threads: the user-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/dispatch.h"
#include "runtime/dialog.h"

namespace runtime {

inline constexpr uint32_t PROPPAGESTATUS_DIRTY = 0x1, PROPPAGESTATUS_VALIDATE = 0x2;

struct PageInfo {
    std::u16string title;
    std::u16string description;
    std::u16string helpFile;
};

class PropertyPage {
  public:
    virtual ~PropertyPage() = default;
    PropertyPage(const PropertyPage&) = delete;
    PropertyPage& operator=(const PropertyPage&) = delete;

    const PageInfo& Info() const { return info_; }
    const DialogTemplate& Template() const { return template_; }
    // The page site: told PROPPAGESTATUS_DIRTY | PROPPAGESTATUS_VALIDATE at
    // the first change after activation or apply.
    void SetPageSite(std::function<void(uint32_t status)> onStatusChange) {
        site_ = std::move(onStatusChange);
    }
    void SetObjects(std::vector<host::ComPtr<host::IDispatch>> objects) {
        objects_ = std::move(objects);
    }
    const std::vector<host::ComPtr<host::IDispatch>>& Objects() const { return objects_; }

    // Builds the dialog and fills it from every object in turn.
    void Activate();
    void Deactivate() { dialog_.reset(); }
    bool Active() const { return dialog_ != nullptr; }
    // The page's dialog while active, else null.
    Dialog* dialog() const { return dialog_.get(); }
    bool IsPageDirty() const { return dirty_; }
    // Writes the dialog to every object in turn (nothing while inactive).
    void Apply();

  protected:
    PropertyPage(PageInfo info, DialogTemplate description)
        : info_(std::move(info)), template_(std::move(description)) {}
    // Reads one object's properties into the dialog.
    virtual void Fill(Dialog& dialog, host::IDispatch* object) = 0;
    // Runs once after every object was read.
    virtual void AfterFill(Dialog&) {}
    // Writes the dialog to one object; failures of its setters are ignored.
    virtual void Store(Dialog& dialog, host::IDispatch* object) = 0;
    // A user's change in the dialog: by default every edit, click, list or
    // completed combo selection marks the page changed.
    virtual void OnCommand(Dialog& dialog, int id, int code);
    void MarkChanged();

  private:
    PageInfo info_;
    DialogTemplate template_;
    std::function<void(uint32_t)> site_;
    std::vector<host::ComPtr<host::IDispatch>> objects_;
    std::unique_ptr<Dialog> dialog_;
    bool dirty_ = false;
};

// The standard colour page: the control's colour properties by name, a set
// of colours (standard or system colours) and the colour chosen for the
// property shown. Apply writes the colours the user chose to every object.
class StandardColorPage : public PropertyPage {
  public:
    explicit StandardColorPage(std::vector<std::u16string> properties);
    static constexpr int kProperty = 100, kColorSet = 101, kPalette = 102;
    // The colour the page holds for a property (after activation).
    host::OLE_COLOR ColorOf(std::u16string_view property) const;

  protected:
    void Fill(Dialog& dialog, host::IDispatch* object) override;
    void AfterFill(Dialog& dialog) override;
    void Store(Dialog& dialog, host::IDispatch* object) override;
    void OnCommand(Dialog& dialog, int id, int code) override;

  private:
    void ShowPalette(Dialog& dialog);
    std::vector<std::u16string> properties_;
    std::vector<host::OLE_COLOR> colors_;
    std::vector<bool> edited_;
};

// The standard font page: the control's font properties by name, the face,
// size and styles of the one shown. Apply gives every object a new font
// object for each property the user changed.
class StandardFontPage : public PropertyPage {
  public:
    explicit StandardFontPage(std::vector<std::u16string> properties);
    static constexpr int kProperty = 200, kFace = 201, kSize = 202, kBold = 203, kItalic = 204,
                         kUnderline = 205, kStrikeout = 206;

  protected:
    void Fill(Dialog& dialog, host::IDispatch* object) override;
    void AfterFill(Dialog& dialog) override;
    void Store(Dialog& dialog, host::IDispatch* object) override;
    void OnCommand(Dialog& dialog, int id, int code) override;

  private:
    struct Description {
        std::u16string face = u"MS Sans Serif";
        double size = 8.25;
        bool bold = false, italic = false, underline = false, strikeout = false;
    };
    void Show(Dialog& dialog);
    void Take(Dialog& dialog);
    std::vector<std::u16string> properties_;
    std::vector<Description> fonts_;
    std::vector<bool> edited_;
    int shown_ = 0;
};

class PropertyPageFrame {
  public:
    // Shows the pages for the objects and activates the first page.
    PropertyPageFrame(std::u16string caption, std::vector<host::ComPtr<host::IDispatch>> objects,
                      std::vector<std::unique_ptr<PropertyPage>> pages);
    size_t PageCount() const { return pages_.size(); }
    PropertyPage& Page(size_t index) { return *pages_[index]; }
    size_t ActivePage() const { return active_; }
    // Deactivates the page shown and activates another (its values are
    // read again from the objects; unapplied changes of the page left are
    // kept only if it was applied).
    void SelectPage(size_t index);
    // Apply is enabled while any page is changed; Help while the page shown
    // has a help file.
    bool ApplyEnabled() const;
    bool HelpEnabled() const;
    // Applies every changed page; OK applies and closes, Cancel closes.
    void Apply();
    void Ok();
    void Cancel();
    bool Closed() const { return closed_; }
    // The frame as a form (its buttons take clicks) and its picture.
    Form& form() { return form_; }
    platform::HBITMAP Picture();

  private:
    void UpdateButtons();
    std::vector<std::unique_ptr<PropertyPage>> pages_;
    size_t active_ = 0;
    bool closed_ = false;
    Form form_;
    CommandButton *ok_, *cancel_, *apply_, *help_;
    platform::RECT pageArea_{};
};

// Reading and writing a control's properties from a page: a property that
// cannot be read, or is no whole number, shows as 0 (or empty text); a
// setter's failure is ignored, as the page protocol wants.
int32_t ReadIntProperty(host::IDispatch* object, std::u16string_view name);
std::u16string ReadTextProperty(host::IDispatch* object, std::u16string_view name);
void WriteProperty(host::IDispatch* object, std::u16string_view name, host::Variant value);

struct IPropertyPages : host::IUnknown {
    static const host::GUID& Iid() {
        static const host::GUID iid = host::Guid("{8F4C2A61-5D3B-4E7A-9C21-6B0E4D7A3F15}");
        return iid;
    }
    // New pages, unactivated, in the control's order.
    virtual std::vector<std::unique_ptr<PropertyPage>> CreatePages() = 0;

  protected:
    ~IPropertyPages() = default;
};

struct IPropertyPageClass : host::IUnknown {
    static const host::GUID& Iid() {
        static const host::GUID iid = host::Guid("{8F4C2A61-5D3B-4E7A-9C21-6B0E4D7A3F16}");
        return iid;
    }
    // A new page of this class, unactivated.
    virtual std::unique_ptr<PropertyPage> CreatePage() = 0;

  protected:
    ~IPropertyPageClass() = default;
};

template <std::unique_ptr<PropertyPage> (*Make)()>
class PageClass : public host::ComObject<IPropertyPageClass> {
  public:
    std::unique_ptr<PropertyPage> CreatePage() override { return Make(); }
};

}  // namespace runtime
