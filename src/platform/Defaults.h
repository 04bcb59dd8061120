#pragma once

#include "platform/NotificationCenter.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <mutex>
#include <optional>

namespace platform {

// A persistent settings domain (one JSON object in
// $XDG_CONFIG_HOME/Brindlecove/Preferences/<domain>.json, written atomically with mode
// 0600) backed by an in-memory registration domain that is consulted when nothing is
// stored. Values are JSON kinds: bool, number (qint64 or double), text, list, map.
// Every operation may be called from any thread.
class Defaults : public NotificationSender {
public:
    // Posted on the writing thread after a value changed; the sender is the domain, userInfo
    // holds "key".
    static QString didChangeNotification() { return QStringLiteral("BrindlecoveDefaultsDidChange"); }

    // The standard domain, named after the bundle identifier.
    static Defaults &standard();
    // Another named persistent domain; the same object for the same name.
    static Defaults &domain(const QString &name);

    QString name() const { return name_; }

    // The stored value, else the registered one, else an invalid QVariant.
    QVariant object(const QString &key) const;
    // Text, or a number as its text; absent (null) for any other kind.
    QString string(const QString &key) const;
    // A boolean, a number (non-zero) or a text that reads as yes ("YES", "true", "1"...).
    std::optional<bool> boolean(const QString &key) const;
    // A number (truncated), a boolean (0 or 1) or a text with a leading integer.
    std::optional<qint64> integer(const QString &key) const;
    std::optional<double> number(const QString &key) const;
    // Lists and maps; absent for another kind.
    std::optional<QVariantList> list(const QString &key) const;
    std::optional<QVariantMap> map(const QString &key) const;
    // A list made only of texts; absent when any element is not a text.
    std::optional<QStringList> stringList(const QString &key) const;

    // An invalid QVariant removes the key. Values that JSON cannot hold are refused.
    void set(const QString &key, const QVariant &value);
    void remove(const QString &key);
    void registerDefaults(const QVariantMap &values);

    // Whether the persistent domain itself holds the key, whatever is registered.
    bool hasStoredValue(const QString &key) const;
    QStringList storedKeys() const;
    // Stored values over registered ones.
    QVariantMap dictionaryRepresentation() const;

    // The file the domain is stored in (in the Preferences folder of the program's
    // configuration folder); read once, written whole at every change.
    QString filePath() const;

    // Set when the domain's file was damaged or unreadable at load: it was moved aside
    // (this names the new path) and the domain started empty.
    QString loadProblem() const;

    // From now on changes live in memory only and no domain's file is written again (the
    // developer snapshot modes, which must leave the user's settings as they found them).
    static void keepChangesInMemoryForProcess();

    // For tests: forgets registrations and reloads every domain from the current
    // $XDG_CONFIG_HOME.
    static void resetAllForTesting();

private:
    explicit Defaults(const QString &name);
    void loadLocked() const;
    void persistLocked() const;
    static QString folderPath();
    QString fileName() const;
    QVariant objectLocked(const QString &key) const;

    QString name_;
    mutable std::recursive_mutex mutex_;
    mutable bool loaded_ = false;
    mutable QVariantMap stored_;
    mutable QString loadProblem_;
    QVariantMap registered_;
};

} // namespace platform
