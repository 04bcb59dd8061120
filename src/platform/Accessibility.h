#pragma once

#include <QString>

#include <optional>

namespace platform {

// Error codes of accessibility reads; the values match the ones the insertion logs have
// always carried.
namespace AccessibilityError {
inline constexpr int Success = 0;
inline constexpr int Failure = -25200;
inline constexpr int IllegalArgument = -25201;
// No accessibility bus answers.
inline constexpr int APIDisabled = -25211;
// The application is not on the bus, or nothing in it has the keyboard focus.
inline constexpr int NoValue = -25212;
} // namespace AccessibilityError

// What could be read of the element that has the keyboard focus.
struct FocusedElement {
    // Stable for one element while it lives.
    quint64 fingerprint = 0;
    qint32 processIdentifier = 0;
    int processIdentifierError = AccessibilityError::Success;
    int roleError = AccessibilityError::Success;
    std::optional<QString> role;
    std::optional<QString> subrole;
    std::optional<bool> enabled;
    std::optional<bool> editable;
    // The field's text; never read for a password field.
    std::optional<QString> value;
    // The length of the text in UTF-16 units; present with `value`, and alone for a
    // password field, whose length is known but whose text is not read.
    std::optional<qint64> valueLength;
    // The name of the value's type when it exists and is not text.
    QString valueType;
    // Location and length in UTF-16 units.
    std::optional<qint64> selectionLocation;
    std::optional<qint64> selectionLength;
};

class Accessibility {
public:
    virtual ~Accessibility() = default;
    // Whether this process may drive other applications with synthesized input (XTest),
    // which X11 grants without asking: true when a display is set. The paste relies on it.
    // Whether applications publish their fields is another question, the accessibility
    // bus's (AccessibilityBus), and that is the state the windows show.
    virtual bool isProcessTrusted() = 0;
    // The focused element inside the application of that process; none and the reason in
    // `error` otherwise.
    virtual std::optional<FocusedElement> focusedElementOfApplication(qint32 processIdentifier,
                                                                      int *error) = 0;
    // The focused element of the desktop, whichever application owns it.
    virtual std::optional<FocusedElement> systemWideFocusedElement(int *error) = 0;

    // AT-SPI, owned by the current Runtime; answers APIDisabled for every lookup when no
    // accessibility bus is reachable.
    static Accessibility &shared();
};

} // namespace platform
