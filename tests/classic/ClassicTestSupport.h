#pragma once

#include "classic/LXClassicSettingsStore.h"
#include "support/InMemoryKeychain.h"

#include <QImage>
#include <QPointF>
#include <QString>

#include <memory>

class QWidget;

namespace classictest {

// The classic windows' store over the standard defaults of the test's home and a
// credential store over an in-memory keychain, so failures can be injected; it counts the
// settings-changed notices and the dictionaries prepared.
class TestStore : public LXClassicSettingsStore {
public:
    TestStore();

    QString text(const QString &key, const QString &fallback) const override;
    std::optional<qint64> integer(const QString &key) const override;
    void set(const QString &key, const QVariant &value) override;
    QString credential(const QString &provider, LXProviderCredentialPurpose purpose) override;
    bool setCredential(const QString &credential, const QString &provider,
                       LXProviderCredentialPurpose purpose, platform::Error *error) override;
    void announceSettingsChanged() override { ++announcements; }
    void prepareRecognitionDictionary(const QString &dictionary) override { prepared.append(dictionary); }

    // What the defaults hold, without fallbacks; invalid when nothing is stored.
    QVariant stored(const QString &key) const;

    std::shared_ptr<platform::InMemoryKeychain> keychain = std::make_shared<platform::InMemoryKeychain>();
    std::unique_ptr<LXCredentialStore> credentials;
    // From this many key writes on, the keychain refuses every write (-1: never).
    int failCredentialWritesAfter = -1;
    int credentialWrites = 0;
    int announcements = 0;
    QStringList prepared;
};

// Mouse events delivered straight to the widget, at positions in its coordinates.
void click(QWidget *widget, const QPointF &at);
void press(QWidget *widget, const QPointF &at);
void release(QWidget *widget, const QPointF &at);
void enter(QWidget *widget);
void leave(QWidget *widget);

// The widget painted into an opaque image at scale 1; written as PNG under
// BRINDLECOVE_RENDER_DIR when that is set, so the renders can be looked at.
QImage renderAndKeep(QWidget *widget, const QString &name);

} // namespace classictest
