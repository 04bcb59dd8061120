// Built with QT_NO_KEYWORDS: GLib's headers use "signals" as a field name.
#include "platform/Keychain.h"

#include "platform/GLibPointers.h"

#include <libsecret/secret.h>

#include <atomic>
#include <condition_variable>
#include <thread>

namespace platform {

namespace {

// The xdg:schema value that write stores and itemSchema searches by, so the two stay matched.
constexpr const char *kSchemaName = "com.quolmar.brindlecove.GenericPassword";
constexpr const char *kDefaultAlias = "default";

// Built once behind a function-local static. The value-initialised struct leaves the attribute
// slots after the two used ones zeroed, which ends the attribute list.
const SecretSchema *itemSchema() {
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = kSchemaName;
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &schema;
}

struct GFree {
    void operator()(gpointer memory) const { g_free(memory); }
};
struct GStrvFree {
    void operator()(gchar **strings) const { g_strfreev(strings); }
};
struct GHashTableUnref {
    void operator()(GHashTable *table) const { g_hash_table_unref(table); }
};
struct SecretValueUnref {
    void operator()(SecretValue *value) const { secret_value_unref(value); }
};

// Cancels the calls that use its cancellable once the time limit runs out, so a keyring
// that never answers (or a prompt that nobody answers) cannot hold a caller for ever.
class Deadline {
public:
    // Each Deadline starts its own watcher thread. That thread sleeps until the destructor reports
    // the call finished or the limit passes, whichever comes first.
    explicit Deadline(std::chrono::milliseconds limit)
        : cancellable_(g_cancellable_new()), watcher_([this, limit] {
              std::unique_lock lock(mutex_);
              if (!finished_changed_.wait_for(lock, limit, [this] { return finished_; })) {
                  // expired_ is set before the cancel, so a call that returns because of the
                  // cancellation already sees expired() as true.
                  expired_ = true;
                  g_cancellable_cancel(cancellable_.get());
              }
          }) {}
    Deadline(const Deadline &) = delete;
    Deadline &operator=(const Deadline &) = delete;
    // Wakes the watcher early and joins it, so the thread never outlives the cancellable it may
    // cancel.
    ~Deadline() {
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        finished_changed_.notify_all();
        watcher_.join();
    }

    GCancellable *cancellable() const { return cancellable_.get(); }
    bool expired() const { return expired_; }

private:
    glib::Ref<GCancellable> cancellable_;
    std::mutex mutex_;
    std::condition_variable finished_changed_;
    bool finished_ = false;
    std::atomic<bool> expired_ = false;
    std::thread watcher_; // last: it uses the members above
};

QString describe(int status, const GError *error) {
    const QString base = keychainStatusMessage(status);
    if (!error || !error->message)
        return base;
    return base + QStringLiteral(" (") + QString::fromUtf8(error->message) + QLatin1Char(')');
}

// The expiry check comes first, because the cancellation it caused would otherwise show up as an
// ordinary I/O error. The caller picks the status reported for a timeout, such as
// KeychainUserCanceled for an unlock prompt.
KeychainResult failureFor(const GError *error, const Deadline &deadline, int statusWhenExpired) {
    if (deadline.expired())
        return KeychainResult::failure(statusWhenExpired,
                                       keychainStatusMessage(statusWhenExpired) +
                                           QStringLiteral(" (no answer within the time limit)"));
    // No error at all, or a D-Bus or I/O error, means the service could not be reached. Secret
    // Service errors map to their specific statuses, and any other domain counts as internal.
    int status = KeychainNotAvailable;
    if (error && error->domain == SECRET_ERROR) {
        switch (error->code) {
        case SECRET_ERROR_IS_LOCKED:
            status = KeychainInteractionNotAllowed;
            break;
        case SECRET_ERROR_NO_SUCH_OBJECT:
            status = KeychainItemNotFound;
            break;
        case SECRET_ERROR_ALREADY_EXISTS:
            status = KeychainDuplicateItem;
            break;
        default:
            status = KeychainInternalError;
            break;
        }
    } else if (error && error->domain != G_DBUS_ERROR && error->domain != G_IO_ERROR) {
        status = KeychainInternalError;
    }
    return KeychainResult::failure(status, describe(status, error));
}

// The table neither copies nor frees its keys or values. It points into service's and account's
// buffers, so those byte arrays must outlive it.
GHashTable *newAttributes(const QByteArray &service, const QByteArray &account) {
    GHashTable *attributes = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(attributes, const_cast<char *>("service"), const_cast<char *>(service.constData()));
    g_hash_table_insert(attributes, const_cast<char *>("account"), const_cast<char *>(account.constData()));
    return attributes;
}

class SecretServiceKeychain final : public Keychain {
public:
    explicit SecretServiceKeychain(SecretServiceTimeouts timeouts) : timeouts_(timeouts) {}

    KeychainResult read(const QString &service, const QString &account,
                        KeychainInteraction interaction) override {
        // Each operation opens a new connection and re-reads the collection's state; nothing is
        // cached between calls.
        Connection connection;
        std::vector<std::string> items;
        if (auto refusal = locate(connection, service, account, interaction, items))
            return *refusal;
        Deadline deadline(timeouts_.call);
        glib::ErrorSlot error;
        std::unique_ptr<SecretValue, SecretValueUnref> value(secret_service_get_secret_for_dbus_path_sync(
            connection.service.get(), items.front().c_str(), deadline.cancellable(), error.out()));
        if (!value)
            return failureFor(error.get(), deadline, KeychainNotAvailable);
        gsize length = 0;
        const gchar *bytes = secret_value_get(value.get(), &length);
        // The bytes are copied into the QByteArray before value is released at the end of this
        // scope.
        return {KeychainSuccess, QByteArray(bytes, qsizetype(length)), {}};
    }

    KeychainResult write(const QString &service, const QString &account, const QByteArray &data,
                         KeychainInteraction interaction) override {
        Connection connection;
        if (auto refusal = open(connection, interaction))
            return *refusal;
        // Unlike read and remove, which report a missing keyring as "not found", a write needs a
        // collection to create the item in.
        if (connection.collection.empty())
            return KeychainResult::failure(KeychainNotAvailable,
                                           QStringLiteral("The Secret Service has no default keyring."));
        const QByteArray serviceText = service.toUtf8();
        const QByteArray accountText = account.toUtf8();
        const QByteArray label = QStringLiteral("Brindlecove %1 (%2)").arg(service, account).toUtf8();

        GVariantBuilder attributes;
        g_variant_builder_init(&attributes, G_VARIANT_TYPE("a{ss}"));
        // Stored alongside the two search attributes so that searches made with itemSchema match
        // this item.
        g_variant_builder_add(&attributes, "{ss}", "xdg:schema", kSchemaName);
        g_variant_builder_add(&attributes, "{ss}", "service", serviceText.constData());
        g_variant_builder_add(&attributes, "{ss}", "account", accountText.constData());
        // Keys are static strings and are never freed. Values are sunk variants that the table
        // unrefs when it is destroyed.
        std::unique_ptr<GHashTable, GHashTableUnref> properties(
            g_hash_table_new_full(g_str_hash, g_str_equal, nullptr, GDestroyNotify(g_variant_unref)));
        g_hash_table_insert(properties.get(), const_cast<char *>("org.freedesktop.Secret.Item.Label"),
                            g_variant_ref_sink(g_variant_new_string(label.constData())));
        g_hash_table_insert(properties.get(), const_cast<char *>("org.freedesktop.Secret.Item.Attributes"),
                            g_variant_ref_sink(g_variant_builder_end(&attributes)));
        std::unique_ptr<SecretValue, SecretValueUnref> value(
            secret_value_new(data.constData(), data.size(), "application/octet-stream"));

        // Replacing by attributes swaps the secret of the existing item in one step.
        Deadline deadline(timeouts_.call);
        // Uses the ordinary call limit and never prompts; any unlocking has already happened in
        // open.
        glib::ErrorSlot error;
        std::unique_ptr<gchar, GFree> created(secret_service_create_item_dbus_path_sync(
            connection.service.get(), connection.collection.c_str(), properties.get(), value.get(),
            SECRET_ITEM_CREATE_REPLACE, deadline.cancellable(), error.out()));
        if (!created)
            return failureFor(error.get(), deadline, KeychainNotAvailable);
        return {};
    }

    KeychainResult remove(const QString &service, const QString &account,
                          KeychainInteraction interaction) override {
        Connection connection;
        std::vector<std::string> items;
        if (auto refusal = locate(connection, service, account, interaction, items))
            return *refusal;
        // Deletes every matching item, each under its own deadline. The first failure stops the
        // loop and leaves the remaining items in place.
        for (const std::string &item : items) {
            Deadline deadline(timeouts_.call);
            glib::ErrorSlot error;
            if (!secret_service_delete_item_dbus_path_sync(connection.service.get(), item.c_str(),
                                                           deadline.cancellable(), error.out()))
                return failureFor(error.get(), deadline, KeychainNotAvailable);
        }
        return {};
    }

private:
    struct Connection {
        glib::Ref<SecretService> service;
        std::string collection; // the default collection's object path; empty when there is none
    };

    // Opens the service and finds the items stored under service and account: a refusal,
    // or "not found" when there are none.
    std::optional<KeychainResult> locate(Connection &connection, const QString &service,
                                         const QString &account, KeychainInteraction interaction,
                                         std::vector<std::string> &items) const {
        // Open can succeed without a collection, and that case is turned into "not found" here.
        if (auto refusal = open(connection, interaction))
            return refusal;
        if (connection.collection.empty())
            return KeychainResult::failure(KeychainItemNotFound);
        if (auto refusal = find(connection, service, account, items))
            return refusal;
        // A search that matched nothing is "not found", not a success with no data.
        if (items.empty())
            return KeychainResult::failure(KeychainItemNotFound);
        return std::nullopt;
    }

    // Connects, finds the default collection and makes sure it is unlocked, prompting only
    // when the caller allows it.
    std::optional<KeychainResult> open(Connection &connection, KeychainInteraction interaction) const {
        {
            // The connection and the alias lookup share one deadline, so together they get a
            // single call limit.
            Deadline deadline(timeouts_.call);
            glib::ErrorSlot error;
            connection.service.reset(
                secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, deadline.cancellable(), error.out()));
            if (!connection.service)
                return failureFor(error.get(), deadline, KeychainNotAvailable);
            std::unique_ptr<gchar, GFree> path(secret_service_read_alias_dbus_path_sync(
                connection.service.get(), kDefaultAlias, deadline.cancellable(), error.out()));
            // The error is tested rather than the path, because a missing alias returns no path
            // and no error.
            if (error.get())
                return failureFor(error.get(), deadline, KeychainNotAvailable);
            // A null path, or "/", means no default alias is set. This returns no refusal and
            // leaves collection empty for the caller to judge.
            if (!path || g_strcmp0(path.get(), "/") == 0)
                return std::nullopt;
            connection.collection = path.get();
        }
        // The true here is overwritten only when the property really is a boolean; otherwise a
        // refusal is returned before it is used.
        bool locked = true;
        if (auto refusal = readCollectionLocked(connection, locked))
            return *refusal;
        if (!locked)
            return std::nullopt;
        // A locked keyring without permission to prompt fails at once instead of showing a prompt.
        if (interaction == KeychainInteraction::NotAllowed)
            return KeychainResult::failure(KeychainInteractionNotAllowed);

        // The prompt gets its own, separate time limit because a person has to answer it.
        Deadline deadline(timeouts_.unlockPrompt);
        glib::ErrorSlot error;
        const gchar *paths[] = {connection.collection.c_str(), nullptr};
        // The unlocked-paths output is not requested; only the returned count of objects unlocked
        // is used.
        const gint unlocked = secret_service_unlock_dbus_paths_sync(
            connection.service.get(), paths, deadline.cancellable(), nullptr, error.out());
        if (error.get())
            return failureFor(error.get(), deadline, KeychainUserCanceled);
        // A count of zero with no error is treated as the user declining the prompt.
        if (unlocked < 1)
            return KeychainResult::failure(KeychainUserCanceled);
        return std::nullopt;
    }

    // Asked of the service each time: a cached property could be stale.
    std::optional<KeychainResult> readCollectionLocked(const Connection &connection, bool &locked) const {
        Deadline deadline(timeouts_.call);
        glib::ErrorSlot error;
        GDBusProxy *proxy = G_DBUS_PROXY(connection.service.get());
        // Asks the collection object directly over the proxy's bus connection. The deadline's
        // cancellable bounds the wait rather than the GDBus timeout.
        GVariant *reply = g_dbus_connection_call_sync(
            g_dbus_proxy_get_connection(proxy), g_dbus_proxy_get_name(proxy), connection.collection.c_str(),
            "org.freedesktop.DBus.Properties", "Get",
            g_variant_new("(ss)", "org.freedesktop.Secret.Collection", "Locked"), G_VARIANT_TYPE("(v)"),
            G_DBUS_CALL_FLAGS_NONE, -1, deadline.cancellable(), error.out());
        if (!reply)
            return failureFor(error.get(), deadline, KeychainNotAvailable);
        // The "(v)" unpacking hands back its own reference to the boxed value, so it is released
        // along with the reply.
        GVariant *boxed = nullptr;
        g_variant_get(reply, "(v)", &boxed);
        const bool isBoolean = g_variant_is_of_type(boxed, G_VARIANT_TYPE_BOOLEAN);
        if (isBoolean)
            locked = g_variant_get_boolean(boxed);
        g_variant_unref(boxed);
        g_variant_unref(reply);
        // A reply that is not a boolean cannot be trusted as "unlocked", so it is refused rather
        // than guessed.
        if (!isBoolean)
            return KeychainResult::failure(KeychainInternalError);
        return std::nullopt;
    }

    // The unlocked items of the default collection that carry this service and account.
    std::optional<KeychainResult> find(const Connection &connection, const QString &service,
                                       const QString &account, std::vector<std::string> &items) const {
        const QByteArray serviceText = service.toUtf8();
        const QByteArray accountText = account.toUtf8();
        // serviceText and accountText are declared first, so they are destroyed after the table
        // that points into them.
        std::unique_ptr<GHashTable, GHashTableUnref> attributes(newAttributes(serviceText, accountText));
        Deadline deadline(timeouts_.call);
        glib::ErrorSlot error;
        gchar **unlockedPaths = nullptr;
        gchar **lockedPaths = nullptr;
        const bool found = secret_service_search_for_dbus_paths_sync(
            connection.service.get(), itemSchema(), attributes.get(), deadline.cancellable(), &unlockedPaths,
            &lockedPaths, error.out());
        // Both vectors are owned right after the call, so they are freed on every return path,
        // including failure.
        std::unique_ptr<gchar *, GStrvFree> unlocked(unlockedPaths);
        std::unique_ptr<gchar *, GStrvFree> locked(lockedPaths);
        if (!found)
            return failureFor(error.get(), deadline, KeychainNotAvailable);
        // Only unlocked items under the default collection's path count. Locked matches and items
        // in other collections are ignored. The trailing slash keeps a collection whose path
        // merely starts with the same text from matching.
        const std::string prefix = connection.collection + "/";
        for (gchar **path = unlocked.get(); path && *path; ++path)
            if (g_str_has_prefix(*path, prefix.c_str()))
                items.emplace_back(*path);
        return std::nullopt;
    }

    SecretServiceTimeouts timeouts_;
};

} // namespace

// The returned keychain holds no connection; every call opens its own.
std::shared_ptr<Keychain> makeSecretServiceKeychain(SecretServiceTimeouts timeouts) {
    return std::make_shared<SecretServiceKeychain>(timeouts);
}

} // namespace platform
