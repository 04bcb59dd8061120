// The capsule under a real window manager: while it shows, changes presentation and hides,
// the text window the user types into stays the active window and keeps the keyboard; a
// click in the capsule's padding reaches the window below; a click on the capsule works
// without taking the focus.
// Usage: capsule_x11_focus_check TARGET_WINDOW TARGET_OUTPUT_FILE
#include "capsule/LXHUDControls.h"
#include "capsule/LXHUDView.h"
#include "capsule/LXHUDWindow.h"
#include "support/TimeLimits.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Shared by every helper below. main opens it after checking the argument count and closes it
// before returning.
Display *display = nullptr;
// The window the user types into, read from the first argument in decimal, 0x hex or leading-zero
// octal.
Window target = 0;
// File the target program writes, one record per line, as the helpers below read it: TEXT: lines
// carry its field's content and PRESS lines mark clicks it received.
QString targetOutput;
// Incremented by report and turned into exit code 1 at the end.
int failures = 0;

void report(bool ok, const QString &what) {
    // One ok or FAIL line per check, flushed at once so each result appears immediately even when
    // stdout is a pipe.
    std::printf("%s %s\n", ok ? "ok" : "FAIL", what.toUtf8().constData());
    std::fflush(stdout);
    if (!ok)
        ++failures;
}

// Lets both event loops run, ours for the capsule and the server's for the window manager,
// until the condition holds or the time is up.
bool runBoth(const std::function<bool()> &condition, int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (true) {
        // Processes up to 10 ms of Qt events, then XSync waits until the X server has handled
        // every request sent so far. The condition is tested after both, and the loop sleeps 10 ms
        // between rounds.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        XSync(display, False);
        if (condition())
            return true;
        if (timer.elapsed() > milliseconds)
            return false;
        QThread::msleep(10);
    }
}

// Waits for what should happen, as long as a busy machine may need.
bool waitUntil(const std::function<bool()> &condition, int milliseconds) {
    return runBoth(condition, testsupport::stretchedMs(milliseconds));
}

// Gives the window manager the time in which a capsule that took the focus would have.
void settle(int milliseconds) {
    // A condition that never holds makes this wait the full time; unlike waitUntil, the time is
    // not stretched.
    runBoth([] { return false; }, milliseconds);
}

std::vector<Atom> atomsOf(Window window, const char *property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    std::vector<Atom> atoms;
    // Reads up to 1024 32-bit items. Xlib returns format-32 data as an array of C long, hence the
    // unsigned long cast. A missing property, another format or a failed call gives an empty
    // vector.
    if (XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 1024, False,
                           AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
        data && format == 32) {
        const auto *values = reinterpret_cast<const unsigned long *>(data);
        atoms.assign(values, values + count);
    }
    if (data)
        XFree(data);
    return atoms;
}

Window activeWindow() {
    const std::vector<Atom> values = atomsOf(DefaultRootWindow(display), "_NET_ACTIVE_WINDOW");
    // _NET_ACTIVE_WINDOW holds a window id in the same 32-bit format; 0 means none could be read.
    return values.empty() ? 0 : static_cast<Window>(values.front());
}

bool hasAtom(Window window, const char *property, const char *name) {
    const Atom wanted = XInternAtom(display, name, False);
    for (const Atom atom : atomsOf(window, property)) {
        if (atom == wanted)
            return true;
    }
    return false;
}

QStringList targetLines() {
    QFile file(targetOutput);
    // A missing or unreadable file reads as no lines, so the waits built on it keep polling
    // instead of failing.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

QString targetText() {
    QString text;
    for (const QString &line : targetLines()) {
        // The last TEXT: line wins, as the field's current content; the five characters skipped
        // are the prefix.
        if (line.startsWith(QStringLiteral("TEXT:")))
            text = line.mid(5);
    }
    return text;
}

qsizetype targetPresses() {
    // Counts only the lines exactly equal to PRESS.
    return targetLines().count(QStringLiteral("PRESS"));
}

void typeLetter(char letter) {
    const char name[2] = {letter, 0};
    // The one-character string is the keysym name, which for a to z is the letter itself.
    const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(name));
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XFlush(display);
}

void clickAt(const QPoint &global) {
    // Moves the pointer first, so the button press lands at the given root-window position.
    XTestFakeMotionEvent(display, DefaultScreen(display), global.x(), global.y(), CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
}

// Every letter sent so far, in order. The target's text must equal it exactly, so a lost or
// doubled key fails the check.
QString typed;

// The target is still the active window and a key typed now lands in its field.
void checkTargetKeepsTheKeyboard(const QString &when) {
    report(activeWindow() == target, QStringLiteral("target stays active: %1").arg(when));
    // Cycles through a to z by count: after 27 letters the next is 'b'.
    const char letter = static_cast<char>('a' + typed.size() % 26);
    typed += QLatin1Char(letter);
    typeLetter(letter);
    const bool arrived = waitUntil([] { return targetText() == typed; }, 3000);
    report(arrived,
           QStringLiteral("typing reaches the target: %1 (target shows \"%2\")").arg(when, targetText()));
}

bool mapped(const QWidget &window) {
    XWindowAttributes attributes{};
    // IsViewable requires the window and all its ancestors to be mapped, so an unmapped ancestor
    // also fails this.
    return XGetWindowAttributes(display, static_cast<Window>(window.winId()), &attributes) &&
           attributes.map_state == IsViewable;
}

void activateTarget() {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    // Source indication 2, which EWMH defines as a pager or other direct user action. The message
    // goes to the root window with the substructure masks the window manager listens on.
    event.xclient.data.l[0] = 2;
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    XFlush(display);
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    // Exit code 2 marks a usage or display error, kept apart from 1 for failed checks.
    if (argc < 3)
        return 2;
    display = XOpenDisplay(nullptr);
    if (!display)
        return 2;
    target = static_cast<Window>(QByteArray(argv[1]).toULong(nullptr, 0));
    targetOutput = QString::fromLocal8Bit(argv[2]);

    activateTarget();
    report(waitUntil([] { return activeWindow() == target; }, 3000), QStringLiteral("target activated"));
    // A baseline: typing must work before any capsule exists.
    checkTargetKeepsTheKeyboard(QStringLiteral("before the capsule"));

    LXHUDWindow hud;
    int cancels = 0;
    // Counts cancel-button clicks for the check that follows the padding click.
    hud.setCancelTarget([&] { ++cancels; });

    const struct {
        const char *name;
        std::function<void()> show;
        bool visible;
    } steps[] = {
        {"recording", [&] { hud.showRecordingWithEntranceStyle(1); }, true},
        {"processing after the hand-over", [&] { hud.showProcessing(QStringLiteral("transcribing")); }, true},
        {"message", [&] { hud.showResult(QStringLiteral("已复制到剪贴板")); }, true},
        {"action message",
         [&] { hud.showActionMessage(QStringLiteral("粘贴失败"), QStringLiteral("复制"), [] {}); }, true},
        {"hidden", [&] { hud.dismissPersistentAction(); }, false},
        {"recording again", [&] { hud.showRecording(); }, true},
    };
    for (const auto &step : steps) {
        step.show();
        report(waitUntil([&] { return mapped(hud) == step.visible; }, 3000),
               QStringLiteral("capsule %1 is %2")
                   .arg(QLatin1String(step.name), step.visible ? "shown" : "hidden"));
        // The 400 ms pause after the window reaches its state gives a capsule that took the focus
        // time to do so before the keyboard check.
        settle(400);
        checkTargetKeepsTheKeyboard(QLatin1String(step.name));
    }

    const Window capsule = static_cast<Window>(hud.winId());
    report(hasAtom(capsule, "_NET_WM_STATE", "_NET_WM_STATE_ABOVE"), QStringLiteral("capsule stays above"));
    report(hasAtom(capsule, "_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR"),
           QStringLiteral("capsule skips the taskbar"));
    report(hasAtom(capsule, "_NET_WM_STATE", "_NET_WM_STATE_SKIP_PAGER"),
           QStringLiteral("capsule skips the pager"));

    // The padding beside the capsule belongs to the window below.
    const qsizetype pressesBefore = targetPresses();
    const QRect panel = hud.geometry();
    // One point inside the window's left edge, halfway down, lies in the padding beside the drawn
    // capsule; the target's press count must rise by exactly one.
    clickAt(QPoint(panel.x() + 1, panel.y() + panel.height() / 2));
    report(waitUntil([&] { return targetPresses() == pressesBefore + 1; }, 3000),
           QStringLiteral("a click in the padding reaches the window below"));
    checkTargetKeepsTheKeyboard(QStringLiteral("after the padding click"));

    // A click on the capsule's own button works and leaves the focus where it was.
    const LXHUDButton *cancel = hud.hudView()->cancelButton();
    clickAt(cancel->mapToGlobal(cancel->rect().center()));
    report(waitUntil([&] { return cancels == 1; }, 3000),
           QStringLiteral("the cancel button answers a click"));
    // Compared with the count before the padding click plus one, so a press that passed through
    // the capsule to the target would show up here.
    report(targetPresses() == pressesBefore + 1,
           QStringLiteral("the click on the capsule stays with the capsule"));
    checkTargetKeepsTheKeyboard(QStringLiteral("after a click on the capsule"));

    hud.showCancelled();
    report(waitUntil([&] { return !mapped(hud); }, 3000),
           QStringLiteral("cancelled capsule leaves the screen"));
    checkTargetKeepsTheKeyboard(QStringLiteral("after the capsule left"));

    XCloseDisplay(display);
    return failures == 0 ? 0 : 1;
}
