#pragma once

#include <QProcess>
#include <QString>

#include <chrono>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// The application a user dictates into: the Qt text window of the insertion tests, started
// with its toolkit on the accessibility bus. Every text it reports on its output is taken
// with the moment it arrived, by a thread of its own, so the arrival time does not wait for
// this process's busy main loop.
class TargetWindow {
public:
    using Clock = std::chrono::steady_clock;
    struct TextChange {
        QString text;
        Clock::time_point arrival;
    };

    TargetWindow(const QString &program, const QString &title, const QString &outputPath);
    ~TargetWindow();
    TargetWindow(const TargetWindow &) = delete;
    TargetWindow &operator=(const TargetWindow &) = delete;

    // Waits, running the main loop, until its window is the desktop's front window.
    bool waitUntilInFront(int timeoutMs);
    bool isInFront() const;
    qint32 processIdentifier() const { return static_cast<qint32>(process_.processId()); }

    // The first change to exactly this text, waiting for it while running the main loop; the
    // changes before it are forgotten.
    std::optional<TextChange> waitForText(const QString &text, int timeoutMs);
    // The text of its focused field as read through AT-SPI; none when it cannot be read.
    std::optional<QString> focusedFieldTextThroughAccessibility() const;

private:
    void watchOutput();

    QProcess process_;
    QString outputPath_;
    std::thread watcher_;
    bool stopWatching_ = false;
    mutable std::mutex mutex_;
    std::vector<TextChange> changes_;
};
