// What every control keeps about its container, and the persistence of a
// control's properties by a list of names and defaults.
//
// ControlState holds the site the container gave the control, answers
// ambient properties (the container's, or the defaults when the control is
// not sited), and keeps the needs-saving flag: a setter calls
// PropertyChanged, which marks the control dirty and tells the container.
//
// PropertyPersistence reads and writes a control's persisted properties
// through the control's own dispatch interface, so every setter's checks
// and side effects apply on load as they do when the host sets a property.
#pragma once

#include <string>
#include <vector>

#include "host/control.h"
#include "host/persist.h"

namespace host {

class ControlState {
  public:
    void SetSite(IControlSite* site) { site_ = site; }
    IControlSite* Site() const { return site_.get(); }

    AmbientProperties Ambient() const { return site_ ? site_->Ambient() : AmbientProperties{}; }
    bool UserMode() const { return Ambient().userMode; }
    platform::HWND ContainerWindow() const { return site_ ? site_->ContainerWindow() : nullptr; }
    std::vector<SiblingInfo> Siblings() const {
        return site_ ? site_->Siblings() : std::vector<SiblingInfo>{};
    }

    // A property changed: the control needs saving and the container is told.
    void PropertyChanged(DISPID id) {
        dirty_ = true;
        if (site_) site_->OnControlChanged(id);
    }
    // Asks the container to repaint the control.
    void Refresh() const {
        if (site_) site_->InvalidateControl();
    }
    bool IsDirty() const { return dirty_; }
    void SetDirty(bool dirty) { dirty_ = dirty; }

  private:
    ComPtr<IControlSite> site_;
    bool dirty_ = false;
};

struct PersistedProperty {
    std::u16string savedName;  // the name in the property bag
    std::u16string property;   // the property it is read from and applied through
    Variant defaultValue;
};

class PropertyPersistence {
  public:
    enum class SavePolicy {
        OmitDefaults,  // a value equal to its default is not stored
        WriteAll,      // every property is stored, whatever its value
    };

    explicit PropertyPersistence(std::vector<PersistedProperty> properties,
                                 SavePolicy policy = SavePolicy::OmitDefaults)
        : properties_(std::move(properties)), policy_(policy) {}

    const std::vector<PersistedProperty>& Properties() const { return properties_; }

    // Applies every default through its setter.
    Status InitNew(IDispatch* self) const;
    // In list order: an absent name keeps the property's current value; a
    // present one is applied through the setter. A value the setter rejects
    // is left out and the property keeps its value; the first rejection is
    // returned after every property was tried.
    Status Load(IDispatch* self, IPropertyBag* bag) const;
    // Writes each property, in list order, by the save policy.
    Status Save(IDispatch* self, IPropertyBag* bag) const;

  private:
    std::vector<PersistedProperty> properties_;
    SavePolicy policy_;
};

}  // namespace host
