/*
 * The pasteboard keeps a change count that rises on each clear and each successful write. The
 * workspace, accessibility and key doubles keep their state behind a mutex inside their own calls,
 * while their public fields are read and set by tests directly. The accessibility double and the
 * workspace's frontmost script both answer from a queue whose last entry sticks.
 */
#pragma once

// In-memory stand-ins for the desktop: a clipboard, the window system, the accessibility
// reads and the key synthesizer, each scriptable and recording what was asked of it.

#include "platform/Accessibility.h"
#include "platform/KeySynthesizer.h"
#include "platform/Pasteboard.h"
#include "platform/Workspace.h"

#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace doubles {

class MemoryPasteboard final : public platform::Pasteboard {
public:
    // Rises only on clearContents and successful writes, so a failed write leaves it as it was.
    qint64 changeCount() override { return count_; }
    QList<platform::PasteboardItem> items() override { return items_; }
    void clearContents() override {
        items_.clear();
        ++count_;
    }
    // writes counts every attempt, failed ones too. With failingWrites at 1, the first call
    // returns false with contents and count unchanged, and the second call succeeds and raises the
    // count by one.
    bool writeItems(const QList<platform::PasteboardItem> &items) override {
        ++writes;
        if (failingWrites > 0) {
            --failingWrites;
            return false;
        }
        items_ = items;
        ++count_;
        return true;
    }
    // types and values are parallel lists: the value at the index of the plain-text type is taken
    // from the first item that has one. Empty when no item does.
    QString string() override {
        for (const auto &item : items_) {
            const qsizetype index = item.types.indexOf(plainTextType());
            if (index >= 0 && index < item.values.size())
                return QString::fromUtf8(item.values[index]);
        }
        return {};
    }
    // Another program copies something.
    void copyFromElsewhere(const QString &text) { writeItems({{{plainTextType()}, {text.toUtf8()}}}); }

    // copyFromElsewhere goes through writeItems too, so it is counted in writes and can be made to
    // fail.
    int failingWrites = 0;
    int writes = 0;

private:
    QList<platform::PasteboardItem> items_;
    qint64 count_ = 0;
};

class FakeWorkspace final : public platform::Workspace {
public:
    // With the script {5, 9}, reads give 5, then 9, then 9 again. With an empty script the
    // frontmost field answers.
    std::optional<platform::RunningApplication> frontmostApplication() override {
        std::lock_guard lock(mutex);
        if (frontmostScript.empty())
            return applicationLocked(frontmost);
        const qint32 pid = frontmostScript.front();
        if (frontmostScript.size() > 1)
            frontmostScript.pop_front();
        return applicationLocked(pid);
    }
    std::optional<platform::RunningApplication> runningApplication(qint32 pid) override {
        std::lock_guard lock(mutex);
        // A pid in terminated reports no application even when it is still listed. isTerminated
        // also answers true for a pid that was never added.
        if (terminated.count(pid))
            return std::nullopt;
        return applicationLocked(pid);
    }
    bool isTerminated(qint32 pid) override {
        std::lock_guard lock(mutex);
        return terminated.count(pid) || !applications.count(pid);
    }
    // Each call is recorded, but when activationBringsToFront is false the front application stays
    // and no observer hears of it. Handlers are copied under the lock and called after it is
    // released, so a handler can call back into the workspace without blocking on the same mutex.
    bool activate(const platform::RunningApplication &application) override {
        std::vector<ActivationHandler> handlers;
        {
            std::lock_guard lock(mutex);
            activations.push_back(application.processIdentifier);
            if (!activationBringsToFront)
                return true;
            frontmost = application.processIdentifier;
            for (const auto &[token, handler] : observers)
                handlers.push_back(handler);
        }
        for (const auto &handler : handlers)
            handler(application);
        return true;
    }
    // Tokens start at 1 and only grow, so a removed token is never handed out again.
    ObserverToken addActivationObserver(ActivationHandler handler) override {
        std::lock_guard lock(mutex);
        observers.emplace(nextToken, std::move(handler));
        return nextToken++;
    }
    void removeActivationObserver(ObserverToken token) override {
        std::lock_guard lock(mutex);
        observers.erase(token);
    }

    void addApplication(qint32 pid, const QString &bundle, const QString &instance = {}) {
        std::lock_guard lock(mutex);
        // The name is the bundle plus " App", and the last field is the pid times 16, so pid 42
        // gives 672.
        applications[pid] = {pid, bundle, bundle + " App", instance, quint64(pid) * 16};
    }

    std::mutex mutex;
    std::map<qint32, platform::RunningApplication> applications;
    std::set<qint32> terminated;
    qint32 frontmost = 0;
    // When not empty, successive frontmost reads take these values; the last one sticks.
    std::deque<qint32> frontmostScript;
    bool activationBringsToFront = true;
    std::vector<qint32> activations;
    std::map<ObserverToken, ActivationHandler> observers;
    ObserverToken nextToken = 1;

private:
    // A pid of zero or below answers nullopt even if it is listed, so with frontmost left at 0
    // there is no front application.
    std::optional<platform::RunningApplication> applicationLocked(qint32 pid) const {
        const auto it = applications.find(pid);
        if (pid <= 0 || it == applications.end())
            return std::nullopt;
        return it->second;
    }
};

// Each lookup answers with the next scripted reply; the last one sticks.
class FakeAccessibility final : public platform::Accessibility {
public:
    struct Reply {
        std::optional<platform::FocusedElement> element;
        int error = platform::AccessibilityError::Success;
    };

    bool isProcessTrusted() override { return trusted; }
    // The pid is not looked at: every application shares one reply queue.
    std::optional<platform::FocusedElement> focusedElementOfApplication(qint32, int *error) override {
        return next(application, error);
    }
    std::optional<platform::FocusedElement> systemWideFocusedElement(int *error) override {
        return next(systemWide, error);
    }

    bool trusted = true;
    // One reply with no element and NoValue, so a lookup that was never scripted finds no focus.
    std::deque<Reply> application{{std::nullopt, platform::AccessibilityError::NoValue}};
    std::deque<Reply> systemWide{{std::nullopt, platform::AccessibilityError::NoValue}};

private:
    // The front reply is copied before any pop. The error is Success whenever the reply has an
    // element, whatever its error field holds, and it is skipped when the pointer is null.
    std::optional<platform::FocusedElement> next(std::deque<Reply> &replies, int *error) {
        std::lock_guard lock(mutex_);
        const Reply reply = replies.front();
        if (replies.size() > 1)
            replies.pop_front();
        if (error)
            *error = reply.element ? platform::AccessibilityError::Success : reply.error;
        return reply.element;
    }
    std::mutex mutex_;
};

class RecordingKeySynthesizer final : public platform::KeySynthesizer {
public:
    struct Event {
        platform::PasteChordKey key;
        bool down;
        bool operator==(const Event &) const = default;
    };

    // The chord is recorded even when unavailable, and then no source is returned.
    std::unique_ptr<platform::KeyEventSource> createEventSource(platform::PasteChord chord) override {
        std::lock_guard lock(mutex);
        chords.push_back(chord);
        if (!available)
            return nullptr;
        return std::make_unique<Source>(*this);
    }

    // Runs after each posted event, e.g. to move the front application.
    std::function<void(const Event &)> afterPost;
    bool available = true;
    std::mutex mutex;
    std::vector<platform::PasteChord> chords;
    std::vector<Event> events;

private:
    struct Source final : platform::KeyEventSource {
        explicit Source(RecordingKeySynthesizer &owner) : owner(owner) {}
        // The event is stored under the lock, which is released before afterPost runs, so the
        // callback may read events. Posting always succeeds. The source holds a reference to its
        // owner and must not outlive it.
        bool post(platform::PasteChordKey key, bool down) override {
            {
                std::lock_guard lock(owner.mutex);
                owner.events.push_back({key, down});
            }
            if (owner.afterPost)
                owner.afterPost({key, down});
            return true;
        }
        RecordingKeySynthesizer &owner;
    };
};

// A text field as the accessibility layer reports it.
inline platform::FocusedElement textField(qint32 pid, const QString &text, qint64 caret,
                                          quint64 fingerprint = 7) {
    // The caret becomes a selection of length zero, an insertion point. valueLength is the text's
    // size in UTF-16 units, so "héllo" with caret 5 puts the caret at the end.
    platform::FocusedElement element;
    element.fingerprint = fingerprint;
    element.processIdentifier = pid;
    element.role = QStringLiteral("text");
    element.enabled = true;
    element.editable = true;
    element.value = text;
    element.valueLength = text.size();
    element.selectionLocation = caret;
    element.selectionLength = 0;
    return element;
}

} // namespace doubles
