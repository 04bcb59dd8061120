// Pastes one text through the real inserter into a running target process (real clipboard,
// real XTest, AT-SPI where it runs) and checks the delivery and the clipboard restore.
// With "password", the field is a password field: its text must never be read, only its
// length, which is what confirms the paste there.
// Usage: insertion_x11_paste_runner PID TEXT verified|delivered-unverified [password]
#include "insertion/LXPasteDiagnostics.h"
#include "insertion/LXPasteVerification.h"
#include "insertion/LXTextInserter.h"
#include "platform/Runtime.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QThread>
#include <QTimer>

#include <cstdio>

namespace {

int fail(const QString &why) {
    std::printf("FAIL %s\n", why.toUtf8().constData());
    return 1;
}

} // namespace

int main(int argc, char **argv) {
    // Every line reaches the test log even when the runner is killed by its time limit.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QGuiApplication app(argc, argv);
    platform::Runtime runtime;
    if (argc != 4 && argc != 5)
        return fail("usage: PID TEXT verified|delivered-unverified [password]");
    const qint32 pid = QByteArray(argv[1]).toInt();
    const QString text = QString::fromUtf8(argv[2]);
    const QString expectedDelivery = QString::fromUtf8(argv[3]);
    const bool passwordField = argc == 5 && QByteArray(argv[4]) == "password";

    // What the user had copied: two types, both of which must come back.
    auto *previous = new QMimeData;
    previous->setText(QStringLiteral("the user's clipboard ✓"));
    previous->setData(QStringLiteral("application/x-brindlecove-test"), QByteArray("\x01\x02 raw", 6));
    QGuiApplication::clipboard()->setMimeData(previous);

    std::optional<platform::RunningApplication> target;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 10000) {
        target = platform::Workspace::shared().runningApplication(pid);
        if (target && target->window != 0)
            break;
        QThread::msleep(50);
        app.processEvents();
    }
    if (!target || target->window == 0)
        return fail("the target window never appeared");

    auto inserter = LXTextInserter::create();
    QString handedOffVerdict;
    LXPasteDeliveryResult handedOff = LXPasteDeliveryResult::Rejected;
    int status = -1;
    inserter->insertText(
        text, LXTextInsertionTarget::captureTargetForApplication(target), true, true,
        [&](LXPasteDeliveryResult result, const QString &verdict) {
            handedOff = result;
            handedOffVerdict = verdict;
        },
        [&](LXTextInsertionStatus finalStatus) {
            status = static_cast<int>(finalStatus);
            app.quit();
        });
    QTimer::singleShot(15000, &app, [&] { app.exit(2); });
    if (app.exec() == 2)
        return fail("the insertion never completed");

    std::printf("verdict=%s delivery=%s status=%d\n", handedOffVerdict.toUtf8().constData(),
                LXPasteDeliveryResultIdentifier(handedOff).toUtf8().constData(), status);
    int failures = 0;
    if (LXPasteDeliveryResultIdentifier(handedOff) != expectedDelivery)
        failures += fail("delivery " + LXPasteDeliveryResultIdentifier(handedOff) + " instead of " +
                         expectedDelivery);
    if (status != static_cast<int>(LXTextInsertionStatus::PastedAndRestored))
        failures += fail(QStringLiteral("status %1 instead of 1 (pasted and restored)").arg(status));
    const QMimeData *now = QGuiApplication::clipboard()->mimeData();
    if (!now || now->text() != QStringLiteral("the user's clipboard ✓") ||
        now->data(QStringLiteral("application/x-brindlecove-test")) != QByteArray("\x01\x02 raw", 6))
        failures += fail("the previous clipboard was not restored with both of its types");

    if (passwordField) {
        const LXPasteFocusSnapshot snapshot = LXCapturePasteFocusSnapshot(pid);
        if (snapshot.contains(LXPrivatePasteValueKey))
            failures += fail("the text of the password field was read");
        if (snapshot.value("valueLength").toLongLong() != text.size())
            failures +=
                fail("the password field's length was not read: " + snapshot.value("valueLength").toString());
    }

    LXPasteDiagnosticsQueue().waitUntilIdle();
    QFile log(LXPasteDiagnosticsURL());
    if (!log.open(QIODevice::ReadOnly) || !log.readAll().contains(handedOffVerdict.toUtf8()))
        failures += fail("the paste log has no record of the verdict");
    else if (log.permissions() != (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser))
        failures += fail("the paste log is not private");
    return failures == 0 ? 0 : 1;
}
