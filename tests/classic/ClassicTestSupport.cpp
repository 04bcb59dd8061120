/*
 * Gives the classic-window tests a settings store and synchronous input helpers. TestStore sends
 * plain settings to the standard defaults. It sends keys to an LXCredentialStore built over its
 * own in-memory keychain, and it counts key writes so a test can make the keychain refuse writes
 * from a chosen count on. The mouse and hover helpers build Qt events in widget coordinates and
 * deliver them with QApplication::sendEvent, so the widget has reacted before the call returns.
 * renderAndKeep lays a widget out off screen, paints it into an image, and can also write that
 * image to disk.
 */
#include "ClassicTestSupport.h"

#include "platform/Defaults.h"
#include "settings/LXProviderKeychainBackingStore.h"

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

namespace classictest {

// The header declares keychain before credentials, so the keychain member already exists when this
// initializer hands it to the backing store.
TestStore::TestStore()
    : credentials(std::make_unique<LXCredentialStore>(
          std::make_shared<LXProviderKeychainBackingStore>(LXCredentialStoreService, keychain),
          platform::Defaults::standard())) {}

QString TestStore::text(const QString &key, const QString &fallback) const {
    const QString value = platform::Defaults::standard().string(key);
    // An empty stored string counts as absent, so text("k", "x") returns "x" both when k is unset
    // and when it holds "".
    return value.isEmpty() ? fallback : value;
}

std::optional<qint64> TestStore::integer(const QString &key) const {
    return platform::Defaults::standard().integer(key);
}

void TestStore::set(const QString &key, const QVariant &value) {
    platform::Defaults::standard().set(key, value);
}

QString TestStore::credential(const QString &provider, LXProviderCredentialPurpose purpose) {
    const QString key = credentials->credentialForProvider(provider, purpose);
    // A null key from the credential store becomes an empty, non-null string, so callers always
    // get a usable string back.
    return key.isNull() ? QStringLiteral("") : key;
}

bool TestStore::setCredential(const QString &credential, const QString &provider,
                              LXProviderCredentialPurpose purpose, platform::Error *error) {
    // The failure is armed before the write it must refuse. With failCredentialWritesAfter at 1,
    // the first call sees 0 writes and goes through. The second call sees 1 and arms the Write
    // failure before writing.
    if (failCredentialWritesAfter >= 0 && credentialWrites >= failCredentialWritesAfter)
        keychain->setFailure(platform::InMemoryKeychain::Operation::Write, platform::KeychainAuthFailed);
    // Incremented before the write runs, so refused attempts are counted too.
    ++credentialWrites;
    return credentials->setCredentialForProvider(credential, provider, purpose, error);
}

QVariant TestStore::stored(const QString &key) const {
    // hasStoredValue separates a written value from a registered default, so an unwritten key
    // gives an invalid QVariant and a test can assert that nothing was written.
    return platform::Defaults::standard().hasStoredValue(key) ? platform::Defaults::standard().object(key)
                                                              : QVariant();
}

namespace {

void sendMouse(QWidget *widget, QEvent::Type type, const QPointF &at, Qt::MouseButtons buttons) {
    // Qt::LeftButton is the button that changed; buttons is the set held after the event, which is
    // LeftButton on a press and none on a release.
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace

void press(QWidget *widget, const QPointF &at) {
    sendMouse(widget, QEvent::MouseButtonPress, at, Qt::LeftButton);
}

void release(QWidget *widget, const QPointF &at) {
    sendMouse(widget, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

void click(QWidget *widget, const QPointF &at) {
    press(widget, at);
    release(widget, at);
}

void enter(QWidget *widget) {
    // The local, window and global positions all point at the widget's (1, 1), which lies inside
    // any widget at least 2×2 in size.
    QEnterEvent event(QPointF(1, 1), QPointF(1, 1), widget->mapToGlobal(QPointF(1, 1)));
    QApplication::sendEvent(widget, &event);
}

void leave(QWidget *widget) {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(widget, &event);
}

QImage renderAndKeep(QWidget *widget, const QString &name) {
    // Laid out as a shown window is, without appearing anywhere.
    widget->setAttribute(Qt::WA_DontShowOnScreen);
    widget->show();
    // Flushes the events posted by show() so that size() and the child geometry are final before
    // painting.
    QCoreApplication::sendPostedEvents();
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    // Filled white first, so areas the widget leaves unpainted come out opaque white.
    image.fill(Qt::white);
    widget->render(&image);
    const QString folder = qEnvironmentVariable("BRINDLECOVE_RENDER_DIR");
    // The image is saved only when the variable is set; mkpath also creates any missing parent
    // folders.
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        image.save(QDir(folder).filePath(name + QStringLiteral(".png")));
    }
    return image;
}

} // namespace classictest
