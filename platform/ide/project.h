// The projects the development environment holds: projects, their
// components (forms, modules, classes, user controls, ...), a component's
// designer with its controls and selection, and each control's properties.
//
// Collections count from 1, as the environment's do. Methods a person's
// action stands for (selecting a control, adding or removing one, selecting
// or activating a component, adding or removing a project) change the model
// and then raise the matching events of the environment's `Events` object
// (platform/ide/events.h). Those that return a status give the first failure
// an event handler reported, after every handler has run, the change itself
// standing; those that make something give it, whatever the handlers answer.
//
// Failures carry the host run time's error numbers: 9 "Subscript out of
// range" for an index or name that names nothing, 5 "Invalid procedure call
// or argument" for other bad arguments, 380 "Invalid property value" for a
// property value of the wrong kind.
//
// Threads: the environment's objects belong to the thread that made the
// environment (its user-interface thread) and take no locks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/ide/code_module.h"
#include "platform/result.h"

namespace ide {

class Designer;
class VBComponent;
class VBControl;
class VBProject;
class Vbe;

// Component types as the environment numbers them.
enum class ComponentType : int32_t {
    StdModule = 1,
    ClassModule = 2,
    VBForm = 5,
    VBMDIForm = 6,
    PropPage = 7,
    UserControl = 8,
    DocObject = 9,  // a user document
};
// True for the types that have a designer (5 to 9).
bool HasDesigner(ComponentType type);

// A property value: a flag, a whole number, a number with a fraction, or a
// text (also a file reference as the form file writes it).
using PropertyValue = std::variant<bool, int32_t, double, std::u16string>;

class Property {
  public:
    Property(VBControl& parent, std::u16string name, PropertyValue value)
        : parent_(parent), name_(std::move(name)), value_(std::move(value)) {}
    const std::u16string& Name() const { return name_; }
    const PropertyValue& Value() const { return value_; }
    // "Name" takes a non-empty text and renames the control (raising the
    // controls' ItemRenamed); "Index" a whole number from -1 to 32767. Error
    // 380 otherwise, the value unchanged.
    platform::Status SetValue(PropertyValue value);

  private:
    friend class Designer;
    VBControl& parent_;
    std::u16string name_;
    PropertyValue value_;
};

// A control's properties, in the order they were given; names compare
// without regard to case. "Name" and "Index" are always present.
class Properties {
  public:
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    platform::Result<Property*> Item(int32_t index) const;
    platform::Result<Property*> Item(std::u16string_view name) const;

  private:
    friend class VBControl;
    friend class Designer;
    std::vector<std::unique_ptr<Property>> items_;
};

// A control on a designer (menus included).
class VBControl : public std::enable_shared_from_this<VBControl> {
  public:
    // Made by Designer::AddControl.
    VBControl(Designer& designer, std::u16string progId, VBControl* container);

    Designer& Parent() const { return designer_; }
    // The program name of its class: "VB.CommandButton", "VB.Menu", ...
    const std::u16string& ProgId() const { return progId_; }
    // The control that contains it (a frame, a picture box, a parent
    // menu), or null when it sits on the designer itself.
    VBControl* Container() const { return container_; }
    ide::Properties& Properties() { return properties_; }
    const ide::Properties& Properties() const { return properties_; }
    // The "Name" and "Index" property values (Index -1 outside an array).
    const std::u16string& Name() const;
    int16_t Index() const;

    bool InSelection() const { return inSelection_; }
    // Adds the control to its designer's selection or takes it out, raising
    // the selected controls' ItemAdded or ItemRemoved; nothing when it is
    // already so.
    platform::Status SetInSelection(bool selected);

  private:
    friend class Designer;
    friend class Property;
    Designer& designer_;
    std::u16string progId_;
    VBControl* container_;
    ide::Properties properties_;
    bool inSelection_ = false;
};

// The designer's controls in their collection order: the order of the form
// file, each container followed by what it contains.
class VBControls {
  public:
    explicit VBControls(Designer& designer) : designer_(designer) {}
    int32_t Count() const;
    platform::Result<std::shared_ptr<VBControl>> Item(int32_t index) const;
    // By name, without regard to case: error 9 when no control has the name,
    // 5 when the name is a control array's (several controls share it).
    platform::Result<std::shared_ptr<VBControl>> Item(std::u16string_view name) const;

  private:
    Designer& designer_;
};

// The controls in the designer's selection, in the order they entered it.
class SelectedVBControls {
  public:
    explicit SelectedVBControls(Designer& designer) : designer_(designer) {}
    int32_t Count() const;
    platform::Result<std::shared_ptr<VBControl>> Item(int32_t index) const;

  private:
    Designer& designer_;
};

// The visual designer of a form, MDI form, property page, user control or
// user document.
class Designer {
  public:
    explicit Designer(VBComponent& component);
    ~Designer();
    Designer(const Designer&) = delete;
    Designer& operator=(const Designer&) = delete;

    VBComponent& Parent() const { return component_; }
    ide::VBControls& VBControls() { return controlsView_; }
    ide::SelectedVBControls& SelectedVBControls() { return selectedView_; }

    // Places a control of class `progId` named `name` (`index` -1 for a
    // single control, 0 to 32767 for an element of a control array) inside
    // `container` (null: the designer itself), after the container's last
    // control, with the given further properties; raises the controls'
    // ItemAdded. Error 5 for an empty name or a container of another
    // designer, 380 for an index out of range, a name and index already
    // used, or an array element beside a single control of the same name.
    platform::Result<std::shared_ptr<VBControl>> AddControl(
        std::u16string_view progId, std::u16string_view name, int16_t index = -1,
        VBControl* container = nullptr,
        std::vector<std::pair<std::u16string, PropertyValue>> properties = {});
    // Takes a control and everything it contains off the designer: each one
    // in the selection leaves it first (ItemRemoved of the selected
    // controls), then the controls' ItemRemoved is raised for each, the
    // innermost first. Error 5 for a control of another designer.
    platform::Status RemoveControl(VBControl& control);

    // A person's click on a control: everything else leaves the selection,
    // then the control enters it (when it is not in it already).
    platform::Status ClickControl(VBControl& control);
    // A person's click on the designer's empty surface: the selection empties.
    platform::Status ClearSelection();

  private:
    // Whether `name` with `index` may be given to a control (`except` aside):
    // one name is one single control or the elements of one array.
    bool NameFree(std::u16string_view name, int16_t index, const VBControl* except) const;
    // Whether `inner` sits inside `outer`, at any depth.
    static bool Contains(const VBControl& outer, const VBControl& inner);

    friend class VBControl;
    friend class ide::VBControls;
    friend class ide::SelectedVBControls;
    friend class Property;
    VBComponent& component_;
    std::vector<std::shared_ptr<VBControl>> controls_;  // in collection order
    std::vector<VBControl*> selection_;                 // in the order of selecting
    ide::VBControls controlsView_;
    ide::SelectedVBControls selectedView_;
};

class VBComponent : public std::enable_shared_from_this<VBComponent> {
  public:
    // Made by VBComponents::Add.
    VBComponent(VBProject& project, ComponentType type, std::u16string name);
    ~VBComponent();

    VBProject& Collection() const { return project_; }
    ComponentType Type() const { return type_; }
    const std::u16string& Name() const { return name_; }
    // The file it was read from ("" when made in the environment).
    const std::string& FileName() const { return fileName_; }
    void SetFileName(std::string fileName) { fileName_ = std::move(fileName); }
    // Null for modules and classes.
    ide::Designer* Designer() const { return designer_.get(); }
    ide::CodeModule& CodeModule() { return *code_; }

    // A person's click on the component in the project window: it becomes
    // the environment's selected component (and its project the active one,
    // raising the projects' ItemActivated when that changes); raises the
    // components' ItemSelected.
    platform::Status Select();
    // A person opening the component's designer or code: as Select, then
    // raises the components' ItemActivated.
    platform::Status Activate();

  private:
    VBProject& project_;
    ComponentType type_;
    std::u16string name_;
    std::string fileName_;
    std::unique_ptr<ide::Designer> designer_;
    std::unique_ptr<ide::CodeModule> code_;
};

class VBComponents {
  public:
    explicit VBComponents(VBProject& project) : project_(project) {}
    int32_t Count() const;
    platform::Result<std::shared_ptr<VBComponent>> Item(int32_t index) const;
    // By name, without regard to case; error 9 when none has it.
    platform::Result<std::shared_ptr<VBComponent>> Item(std::u16string_view name) const;
    // A new component with the given code lines; raises the components'
    // ItemAdded. Error 5 for an empty name or one the project already has.
    platform::Result<std::shared_ptr<VBComponent>> Add(ComponentType type, std::u16string_view name,
                                                       std::vector<std::u16string> lines = {});
    // Takes the component out of the project (out of the selection first
    // when it is the selected one); raises the components' ItemRemoved.
    // Error 5 for a component of another project.
    platform::Status Remove(VBComponent& component);

  private:
    VBProject& project_;
};

class VBProject : public std::enable_shared_from_this<VBProject> {
  public:
    // Made by VBProjects::Add.
    VBProject(Vbe& vbe, std::u16string name);
    ~VBProject();

    Vbe& VBE() const { return vbe_; }
    const std::u16string& Name() const { return name_; }
    // Renames the project, raising the projects' ItemRenamed; error 5 for an
    // empty name.
    platform::Status SetName(std::u16string_view name);
    // The project file it was read from ("" when made in the environment).
    const std::string& FileName() const { return fileName_; }
    void SetFileName(std::string fileName) { fileName_ = std::move(fileName); }
    ide::VBComponents& VBComponents() { return components_; }

  private:
    friend class ide::VBComponents;
    Vbe& vbe_;
    std::u16string name_;
    std::string fileName_;
    std::vector<std::shared_ptr<VBComponent>> list_;
    ide::VBComponents components_;
};

class VBProjects {
  public:
    explicit VBProjects(Vbe& vbe) : vbe_(vbe) {}
    int32_t Count() const;
    platform::Result<std::shared_ptr<VBProject>> Item(int32_t index) const;
    platform::Result<std::shared_ptr<VBProject>> Item(std::u16string_view name) const;
    // A new, empty project that becomes the active one; raises the projects'
    // ItemAdded. Error 5 for an empty name.
    platform::Result<std::shared_ptr<VBProject>> Add(std::u16string_view name);
    // Takes the project out of the environment (its components leave the
    // selection; the active project becomes the first remaining one, or
    // none); raises the projects' ItemRemoved. Error 5 for a project of
    // another environment.
    platform::Status Remove(VBProject& project);

  private:
    friend class Vbe;
    Vbe& vbe_;
    std::vector<std::shared_ptr<VBProject>> list_;
};

}  // namespace ide
