#pragma once

// What the Control Center (and the classic windows) may ask of the application. The
// window controller holds one action target, which may be null (the snapshot modes); it
// asks for each capability with LXControlCenterCapability<T>() and disables the action
// when the target does not offer it. Each group of actions is one small interface here,
// added by the part that implements it.
class LXControlCenterActionTarget {
public:
    virtual ~LXControlCenterActionTarget() = default;
};

// The settings page's permission row.
class LXControlCenterAccessibilityActions {
public:
    virtual ~LXControlCenterAccessibilityActions() = default;
    // Turns the accessibility switch on whatever its state, and says how when it cannot.
    virtual void openAccessibilitySettingsDirectly() = 0;
};

template <typename Capability> Capability *LXControlCenterCapability(LXControlCenterActionTarget *target) {
    return dynamic_cast<Capability *>(target);
}
