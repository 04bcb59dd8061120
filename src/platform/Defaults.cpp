/*
 * Keeps named settings domains, one object per name in a process-wide registry. On first access,
 * each domain loads its JSON file under its own recursive mutex. A missing folder or file means
 * empty, a refused folder or unreadable file is logged, and a damaged file is moved aside. Reads
 * return stored values over registered ones, and the typed getters convert between kinds. Every
 * accepted change rewrites the whole file, then posts a change notification after the lock is
 * released. keepChangesInMemoryForProcess stops all writes and cleanup for every domain.
 */
#include "platform/Defaults.h"

#include "platform/BuildInfo.h"
#include "platform/Files.h"
#include "platform/Folder.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <atomic>
#include <cerrno>
#include <map>
#include <memory>

namespace platform {

namespace {

// Guards only the registry; each domain guards its own contents with its own mutex.
std::mutex &registryMutex() {
    static std::mutex mutex;
    return mutex;
}

// Domains are created on first request and never destroyed before exit, and map nodes do not move,
// so the references domain() returns stay valid.
std::map<QString, std::unique_ptr<Defaults>> &registry() {
    static std::map<QString, std::unique_ptr<Defaults>> domains;
    return domains;
}

QString numberText(const QVariant &value) {
    // Gives the shortest text that reads back as the same double, so 0.1 gives "0.1"; other number
    // kinds use their plain text.
    if (value.typeId() == QMetaType::Double)
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    return value.toString();
}

// Reads a leading integer the way a settings text is read as a number: white space,
// an optional sign, digits; anything else reads as 0.
qint64 leadingInteger(const QString &text) {
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
        negative = t[i++] == QLatin1Char('-');
    qint64 result = 0;
    // Only ASCII digits count, because isDigit also accepts digits of other scripts. "  -42abc"
    // gives -42 and "abc" gives 0.
    for (; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i) {
        const int digit = t[i].unicode() - '0';
        // Saturates instead of overflowing: twenty nines give the qint64 maximum, or the minimum
        // with a leading minus.
        if (result > (std::numeric_limits<qint64>::max() - digit) / 10)
            return negative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
        result = result * 10 + digit;
    }
    return negative ? -result : result;
}

// "YES", "true", "1"...: the first significant character after white space, a sign and
// leading zeros decides.
bool textReadsAsYes(const QString &text) {
    const QString t = text.trimmed();
    qsizetype i = 0;
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
        ++i;
    while (i < t.size() && t[i] == QLatin1Char('0'))
        ++i;
    // Examples: "007" is yes through its 7, "000" and an empty text are no, "-1" is yes and "no"
    // is no.
    if (i >= t.size())
        return false;
    const QChar c = t[i];
    return c == QLatin1Char('Y') || c == QLatin1Char('y') || c == QLatin1Char('T') || c == QLatin1Char('t') ||
           (c >= QLatin1Char('1') && c <= QLatin1Char('9'));
}

} // namespace

Defaults &Defaults::standard() {
    return domain(bundleIdentifier());
}

Defaults &Defaults::domain(const QString &name) {
    std::lock_guard lock(registryMutex());
    // operator[] inserts an empty slot for a new name, which is filled here while the registry
    // lock is held; new is used because the constructor is private.
    auto &slot = registry()[name];
    if (!slot)
        slot.reset(new Defaults(name));
    return *slot;
}

Defaults::Defaults(const QString &name) : name_(name) {}

QString Defaults::folderPath() {
    return configurationDirectory() + QStringLiteral("/Preferences");
}

QString Defaults::fileName() const {
    return name_ + QStringLiteral(".json");
}

QString Defaults::filePath() const {
    return folderPath() + QLatin1Char('/') + fileName();
}

namespace {
// Shared by every domain and thread, and never cleared again once set in this process.
std::atomic<bool> changesStayInMemory{false};
} // namespace

void Defaults::loadLocked() const {
    if (loaded_)
        return;
    // loaded_ is set before any reading, so a failed load is not retried on the next access; only
    // resetAllForTesting clears it.
    loaded_ = true;
    stored_.clear();
    loadProblem_.clear();
    Error problem;
    // IfMissing::Fail keeps a load from creating the folder, so a missing folder is just an empty
    // domain with no load problem.
    const auto folder = Folder::openPrivate(folderPath(), &problem, Folder::IfMissing::Fail);
    if (!folder) {
        if (problem.code == ENOENT)
            return;
        // Nothing is read through a link or from another user's folder, and the save refuses
        // it the same way.
        loadProblem_ = folderPath();
        log(QStringLiteral("Brindlecove settings folder refused (%1); starting with empty settings")
                .arg(problem.message));
        return;
    }
    // While changes stay in memory the folder is only read: what an interrupted write left
    // and a damaged file both wait for a run that may write.
    if (!changesStayInMemory)
        folder->removeStaleTemporaryFiles(fileName());
    const std::optional<QByteArray> bytes = folder->readRegularFile(fileName(), &problem);
    // A missing file is an empty domain. Any other read error falls through and is handled like a
    // damaged file, with the read error as the reason.
    if (!bytes && problem.code == ENOENT)
        return;
    QString reason = problem.message;
    const std::optional<QJsonObject> object = bytes ? json::parseObject(*bytes, &reason) : std::nullopt;
    if (object) {
        stored_ = object->toVariantMap();
        return;
    }
    // Keep the damaged file for the user (or a support request) and start empty; the next
    // write creates a fresh file instead of replacing what could still be recovered.
    const QString aside = name_ + QStringLiteral(".damaged-") +
                          QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")) +
                          QStringLiteral(".json");
    if (!changesStayInMemory && folder->renameEntry(fileName(), aside)) {
        loadProblem_ = folder->pathOf(aside);
        log(QStringLiteral(
                "Brindlecove settings file damaged (%1), moved aside to %2; starting with empty settings")
                .arg(reason, loadProblem_));
    } else {
        // When the file could not be moved, loadProblem_ equals filePath(), which persistLocked()
        // checks so it does not overwrite the file.
        loadProblem_ = filePath();
        log(QStringLiteral("Brindlecove settings file damaged (%1) and could not be moved aside: %2")
                .arg(reason, filePath()));
    }
}

void Defaults::keepChangesInMemoryForProcess() {
    changesStayInMemory = true;
}

void Defaults::persistLocked() const {
    if (changesStayInMemory)
        return;
    // Saving is refused only while the damaged file still sits at the domain's own path. After a
    // move aside or a refused folder, loadProblem_ names another path and saves are attempted.
    if (!loadProblem_.isEmpty() && loadProblem_ == filePath()) {
        log(QStringLiteral("Brindlecove settings not saved: damaged file still in place at %1")
                .arg(filePath()));
        return;
    }
    Error error;
    // The whole map is serialized at every change. A failure is only logged, and the in-memory
    // value stays.
    const QByteArray bytes =
        QJsonDocument(QJsonObject::fromVariantMap(stored_)).toJson(QJsonDocument::Indented);
    const auto folder = Folder::openPrivate(folderPath(), &error);
    if (!folder || !folder->writeFileAtomically(fileName(), bytes, &error))
        log(QStringLiteral("Brindlecove settings save failed: %1").arg(error.message));
}

QVariant Defaults::objectLocked(const QString &key) const {
    loadLocked();
    const auto stored = stored_.constFind(key);
    if (stored != stored_.constEnd())
        return *stored;
    // A key that is neither stored nor registered yields an invalid QVariant.
    return registered_.value(key);
}

QVariant Defaults::object(const QString &key) const {
    std::lock_guard lock(mutex_);
    return objectLocked(key);
}

QString Defaults::string(const QString &key) const {
    const QVariant value = object(key);
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    if (json::isNumber(value))
        return numberText(value);
    // Any other kind, including an absent key, gives a null QString.
    return {};
}

std::optional<bool> Defaults::boolean(const QString &key) const {
    const QVariant value = object(key);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (json::isNumber(value))
        return value.toDouble() != 0.0;
    if (value.typeId() == QMetaType::QString)
        return textReadsAsYes(value.toString());
    return std::nullopt;
}

std::optional<qint64> Defaults::integer(const QString &key) const {
    const QVariant value = object(key);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? 1 : 0;
    if (value.typeId() == QMetaType::Double) {
        const double d = value.toDouble();
        // NaN fails both comparisons and is refused. The bounds stay just inside the qint64 range
        // so the cast is defined, and the cast truncates toward zero: 2.9 gives 2 and -2.9 gives
        // -2.
        if (!(d > -9.2e18 && d < 9.2e18))
            return std::nullopt;
        return static_cast<qint64>(d);
    }
    if (json::isNumber(value))
        return value.toLongLong();
    if (value.typeId() == QMetaType::QString)
        return leadingInteger(value.toString());
    return std::nullopt;
}

std::optional<double> Defaults::number(const QString &key) const {
    const QVariant value = object(key);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? 1.0 : 0.0;
    if (json::isNumber(value))
        return value.toDouble();
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        const double d = value.toString().trimmed().toDouble(&ok);
        // Text that does not parse reads as 0.0 rather than absent, so "abc" gives 0.0.
        return ok ? d : 0.0;
    }
    return std::nullopt;
}

std::optional<QVariantList> Defaults::list(const QString &key) const {
    const QVariant value = object(key);
    // A QStringList is accepted too and is returned as a QVariantList.
    if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList)
        return value.toList();
    return std::nullopt;
}

std::optional<QVariantMap> Defaults::map(const QString &key) const {
    const QVariant value = object(key);
    if (value.typeId() == QMetaType::QVariantMap)
        return value.toMap();
    return std::nullopt;
}

std::optional<QStringList> Defaults::stringList(const QString &key) const {
    const std::optional<QVariantList> elements = list(key);
    if (!elements)
        return std::nullopt;
    QStringList result;
    for (const QVariant &element : *elements) {
        // A single non-text element makes the whole result absent.
        if (element.typeId() != QMetaType::QString)
            return std::nullopt;
        result.append(element.toString());
    }
    return result;
}

void Defaults::set(const QString &key, const QVariant &value) {
    if (!value.isValid()) {
        remove(key);
        return;
    }
    QString problem;
    // A refused value is logged and leaves both the domain and the file unchanged, with no
    // notification.
    if (!json::canRepresent(value, &problem)) {
        log(QStringLiteral("Brindlecove settings refused the value for key %1: %2").arg(key, problem));
        return;
    }
    {
        std::lock_guard lock(mutex_);
        loadLocked();
        // Store what a reload would give back, so reads before and after a restart agree.
        stored_.insert(key, QJsonValue::fromVariant(value).toVariant());
        persistLocked();
    }
    // Posted for every accepted set, even when the value equals what was already stored.
    NotificationCenter::defaultCenter().post(didChangeNotification(), this, {{QStringLiteral("key"), key}});
}

void Defaults::remove(const QString &key) {
    {
        std::lock_guard lock(mutex_);
        loadLocked();
        // Removing an absent key writes nothing and posts nothing.
        if (stored_.remove(key) == 0)
            return;
        persistLocked();
    }
    NotificationCenter::defaultCenter().post(didChangeNotification(), this, {{QStringLiteral("key"), key}});
}

void Defaults::registerDefaults(const QVariantMap &values) {
    std::lock_guard lock(mutex_);
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        registered_.insert(it.key(), QJsonValue::fromVariant(it.value()).toVariant());
}

bool Defaults::hasStoredValue(const QString &key) const {
    std::lock_guard lock(mutex_);
    loadLocked();
    return stored_.contains(key);
}

QStringList Defaults::storedKeys() const {
    std::lock_guard lock(mutex_);
    loadLocked();
    return stored_.keys();
}

QVariantMap Defaults::dictionaryRepresentation() const {
    std::lock_guard lock(mutex_);
    loadLocked();
    // Registered values go in first and stored ones are inserted over them, so a stored value wins
    // for the same key.
    QVariantMap merged = registered_;
    for (auto it = stored_.constBegin(); it != stored_.constEnd(); ++it)
        merged.insert(it.key(), it.value());
    return merged;
}

QString Defaults::loadProblem() const {
    std::lock_guard lock(mutex_);
    loadLocked();
    return loadProblem_;
}

void Defaults::resetAllForTesting() {
    std::lock_guard registryLock(registryMutex());
    for (auto &[name, defaults] : registry()) {
        // Stored values are not cleared here. Clearing loaded_ makes the next access reload them
        // and reset loadProblem_.
        std::lock_guard lock(defaults->mutex_);
        defaults->loaded_ = false;
        defaults->registered_.clear();
    }
}

} // namespace platform
