/*
 * Starts the dictation target program as a child process and follows its stdout file from a
 * watcher thread, which turns each complete "TEXT:" line into a timestamped change in changes_.
 * The main thread reads changes_ through waitForText under mutex_, and the destructor stops the
 * watcher before ending the process. Front-window and focused-field queries go to the platform
 * workspace and accessibility services using the child's process id.
 */
#include "TargetWindow.h"

#include "platform/Accessibility.h"
#include "platform/Workspace.h"
#include "support/EventLoop.h"

#include <QFile>
#include <QProcessEnvironment>

#include <algorithm>

TargetWindow::TargetWindow(const QString &program, const QString &title, const QString &outputPath)
    : outputPath_(outputPath) {
    // Removing the file first keeps the watcher from reading lines left behind by an earlier run.
    QFile(outputPath_).remove();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The accessibility switch and the X11 platform plugin are set for the child's environment
    // only, not for this process.
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    process_.setProcessEnvironment(environment);
    process_.setStandardOutputFile(outputPath_);
    process_.setStandardErrorFile(outputPath_ + QStringLiteral(".err"));
    process_.start(program, {title});
    process_.waitForStarted(10000);
    // The watcher starts last because it reads outputPath_, mutex_ and stopWatching_ through this.
    watcher_ = std::thread([this] { watchOutput(); });
}

TargetWindow::~TargetWindow() {
    {
        std::lock_guard lock(mutex_);
        stopWatching_ = true;
    }
    // The watcher is joined before the child is ended; it sees stopWatching_ within about a
    // millisecond, since every idle pass sleeps 1 ms. The child then gets terminate, up to 5 s to
    // exit, a kill, and a second 5 s wait.
    watcher_.join();
    process_.terminate();
    if (!process_.waitForFinished(5000))
        process_.kill();
    process_.waitForFinished(5000);
}

void TargetWindow::watchOutput() {
    QFile output(outputPath_);
    QByteArray pending;
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stopWatching_)
                return;
        }
        // The child may not have created the file yet, so opening is retried every 1 ms until it
        // succeeds.
        if (!output.isOpen() && !output.open(QIODevice::ReadOnly)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        const QByteArray more = output.readAll();
        if (more.isEmpty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        // All lines that came in one read share this arrival time, which is taken before they are
        // split.
        const Clock::time_point arrival = Clock::now();
        pending += more;
        // pending keeps a partial last line until its newline arrives. For example, the reads
        // "TEXT:he" and then "llo\nTEXT:x" yield only "hello", and "TEXT:x" waits in pending.
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            // Lines without the prefix are dropped, and mid(5) strips the five prefix bytes.
            if (line.startsWith("TEXT:")) {
                std::lock_guard lock(mutex_);
                changes_.push_back({QString::fromUtf8(line.mid(5)), arrival});
            }
        }
    }
}

bool TargetWindow::isInFront() const {
    const auto front = platform::Workspace::shared().frontmostApplication();
    return front && front->processIdentifier == processIdentifier();
}

bool TargetWindow::waitUntilInFront(int timeoutMs) {
    return runUntil([this] { return isInFront(); }, timeoutMs);
}

std::optional<TargetWindow::TextChange> TargetWindow::waitForText(const QString &text, int timeoutMs) {
    std::optional<TextChange> found;
    // runUntil's result is not used, so found stays empty when the text never arrives in time. The
    // matched change itself stays in changes_, so asking for the same text again returns it at
    // once.
    runUntil(
        [&] {
            std::lock_guard lock(mutex_);
            const auto match = std::find_if(changes_.begin(), changes_.end(),
                                            [&](const TextChange &change) { return change.text == text; });
            if (match == changes_.end())
                return false;
            found = *match;
            // The window's text only grows over a run of dictations: what came before the
            // match is never asked for again, and kept it would count as the program's heap.
            changes_.erase(changes_.begin(), match);
            return true;
        },
        timeoutMs);
    return found;
}

std::optional<QString> TargetWindow::focusedFieldTextThroughAccessibility() const {
    int error = platform::AccessibilityError::Success;
    const auto element =
        platform::Accessibility::shared().focusedElementOfApplication(processIdentifier(), &error);
    // No value is returned when no focused element is found for the child's process.
    if (!element)
        return std::nullopt;
    return element->value;
}
