#include "platform/Accessibility.h"

#include "platform/GLibPointers.h"
#include "platform/Queues.h"
#include "platform/Runtime.h"
#include "platform/SessionBus.h"
#include "platform/Workspace.h"

#include <QHash>

#include <atspi/atspi.h>

namespace platform {
namespace {

constexpr int kMaximumDepth = 40;
constexpr int kMaximumNodes = 4000;
// Replies of a busy application (one waiting for a clipboard owner, say) must not stall a
// paste for long; the bridge's own default is 25 s.
constexpr int kCallTimeoutMs = 800;

using glib::ErrorSlot;
using glib::Ref;

QString takeString(gchar *text) {
    QString result = text ? QString::fromUtf8(text) : QString();
    g_free(text);
    return result;
}

// AT-SPI counts characters (code points); the insertion code counts UTF-16 units.
qint64 utf16Offset(const QString &text, qint64 characters) {
    qint64 units = 0;
    for (qint64 seen = 0; seen < characters && units < text.size(); ++seen)
        units += (text.at(units).isHighSurrogate() && units + 1 < text.size()) ? 2 : 1;
    return units;
}

class AtspiAccessibility final : public Accessibility {
public:
    bool isProcessTrusted() override { return !qEnvironmentVariableIsEmpty("DISPLAY"); }

    // libatspi attaches every application's connection to GLib's default main context, which
    // Qt's event loop dispatches on the main thread. Its calls therefore run there too: made
    // from a paste worker beside that dispatch, they corrupted libdbus's state and crashed.
    std::optional<FocusedElement> focusedElementOfApplication(qint32 processIdentifier, int *error) override {
        int code = AccessibilityError::NoValue;
        std::optional<FocusedElement> element;
        MainQueue::sync([&] {
            if (processIdentifier <= 0)
                code = AccessibilityError::IllegalArgument;
            else if (!connect())
                code = AccessibilityError::APIDisabled;
            else
                element = focusedElement(processIdentifier, &code);
        });
        if (error)
            *error = element ? AccessibilityError::Success : code;
        return element;
    }

    std::optional<FocusedElement> systemWideFocusedElement(int *error) override {
        const auto front = Workspace::shared().frontmostApplication();
        if (!front) {
            if (error)
                *error = AccessibilityError::NoValue;
            return std::nullopt;
        }
        return focusedElementOfApplication(front->processIdentifier, error);
    }

private:
    // Connects once; without a session bus nothing is tried, because libdbus would otherwise
    // start a stray one.
    bool connect() {
        if (tried_)
            return connected_;
        tried_ = true;
        if (!sessionBusConfigured())
            return false;
        const int status = atspi_init();
        if (status != 0 && status != 1)
            return false;
        atspi_set_timeout(kCallTimeoutMs, kCallTimeoutMs);
        connected_ = true;
        return true;
    }

    std::optional<FocusedElement> focusedElement(qint32 processIdentifier, int *code) {
        Ref<AtspiAccessible> desktop(atspi_get_desktop(0));
        ErrorSlot err;
        const gint count = desktop ? atspi_accessible_get_child_count(desktop.get(), err.out()) : -1;
        if (!desktop || err.failed() || count < 0) {
            *code = AccessibilityError::APIDisabled;
            return std::nullopt;
        }
        for (gint i = 0; i < count; ++i) {
            Ref<AtspiAccessible> app(atspi_accessible_get_child_at_index(desktop.get(), i, err.out()));
            if (!app || err.failed())
                continue;
            if (atspi_accessible_get_process_id(app.get(), err.out()) !=
                    static_cast<guint>(processIdentifier) ||
                err.failed())
                continue;
            // Focus moves all the time; stale cached states would point at the old field.
            atspi_accessible_set_cache_mask(app.get(), ATSPI_CACHE_NONE);
            atspi_accessible_clear_cache(app.get());
            int budget = kMaximumNodes;
            Ref<AtspiAccessible> focused(focusedBelow(app.get(), 0, &budget));
            if (!focused) {
                *code = AccessibilityError::NoValue;
                return std::nullopt;
            }
            return describe(focused.get());
        }
        *code = AccessibilityError::NoValue;
        return std::nullopt;
    }

    static bool hasState(AtspiAccessible *node, AtspiStateType state) {
        Ref<AtspiStateSet> states(atspi_accessible_get_state_set(node));
        return states && atspi_state_set_contains(states.get(), state);
    }

    // Depth first; the caller owns the reference returned.
    static AtspiAccessible *focusedBelow(AtspiAccessible *node, int depth, int *budget) {
        if (depth > kMaximumDepth || --*budget < 0)
            return nullptr;
        if (depth > 0 && hasState(node, ATSPI_STATE_FOCUSED))
            return static_cast<AtspiAccessible *>(g_object_ref(node));
        // Tables and lists that manage their descendants can hold thousands of cells.
        if (hasState(node, ATSPI_STATE_MANAGES_DESCENDANTS))
            return nullptr;
        ErrorSlot err;
        const gint count = atspi_accessible_get_child_count(node, err.out());
        for (gint i = 0; i < count && !err.failed(); ++i) {
            Ref<AtspiAccessible> child(atspi_accessible_get_child_at_index(node, i, err.out()));
            if (!child)
                continue;
            if (AtspiAccessible *found = focusedBelow(child.get(), depth + 1, budget))
                return found;
        }
        return nullptr;
    }

    static FocusedElement describe(AtspiAccessible *node) {
        FocusedElement element;
        ErrorSlot err;
        const AtspiObject &object = node->parent;
        element.fingerprint = qHash(QString::fromUtf8(object.app ? object.app->bus_name : "") +
                                    QLatin1Char('\n') + QString::fromUtf8(object.path));
        const guint pid = atspi_accessible_get_process_id(node, err.out());
        element.processIdentifierError =
            err.failed() ? AccessibilityError::Failure : AccessibilityError::Success;
        element.processIdentifier = err.failed() ? 0 : static_cast<qint32>(pid);

        const AtspiRole role = atspi_accessible_get_role(node, err.out());
        element.roleError = err.failed() ? AccessibilityError::Failure : AccessibilityError::Success;
        if (!err.failed())
            element.role = takeString(atspi_role_get_name(role));

        Ref<AtspiStateSet> states(atspi_accessible_get_state_set(node));
        if (states) {
            element.enabled = atspi_state_set_contains(states.get(), ATSPI_STATE_ENABLED);
            element.editable = atspi_state_set_contains(states.get(), ATSPI_STATE_EDITABLE);
        }

        Ref<AtspiText> text(atspi_accessible_get_text_iface(node));
        if (!text) {
            Ref<AtspiValue> value(atspi_accessible_get_value_iface(node));
            if (value)
                element.valueType = QStringLiteral("number");
            return element;
        }
        const gint characters = atspi_text_get_character_count(text.get(), err.out());
        if (err.failed())
            return element;
        // An element whose role could not be read may be a password field: its text is
        // left unread as well.
        const bool password = !element.role || role == ATSPI_ROLE_PASSWORD_TEXT;
        QString content;
        if (password) {
            // The length is enough to see a paste arrive; the secret itself is never read.
            element.valueLength = characters;
        } else {
            content = takeString(atspi_text_get_text(text.get(), 0, -1, err.out()));
            if (err.failed())
                return element;
            element.value = content;
            element.valueLength = content.size();
        }
        const auto toUnits = [&](qint64 offset) {
            offset = std::max<qint64>(offset, 0);
            return password ? offset : utf16Offset(content, offset);
        };
        const gint caret = atspi_text_get_caret_offset(text.get(), err.out());
        if (err.failed())
            return element;
        const gint selections = atspi_text_get_n_selections(text.get(), err.out());
        if (!err.failed() && selections > 0) {
            AtspiRange *range = atspi_text_get_selection(text.get(), 0, err.out());
            if (range && !err.failed()) {
                const qint64 start = toUnits(std::min(range->start_offset, range->end_offset));
                const qint64 end = toUnits(std::max(range->start_offset, range->end_offset));
                element.selectionLocation = start;
                element.selectionLength = end - start;
            }
            g_free(range);
            if (element.selectionLocation)
                return element;
        }
        element.selectionLocation = toUnits(caret);
        element.selectionLength = 0;
        return element;
    }

    bool tried_ = false;
    bool connected_ = false;
};

} // namespace

Accessibility &Accessibility::shared() {
    return Runtime::current().object<AtspiAccessibility>();
}

} // namespace platform
