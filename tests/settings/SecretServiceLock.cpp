/*
 * Locks the Secret Service's default collection through libsecret's synchronous calls, first
 * resolving the default alias to its D-Bus path and then locking that single path.
 */
#include "SecretServiceLock.h"

#include <libsecret/secret.h>

bool lockDefaultSecretCollection(std::string &problem) {
    GError *error = nullptr;
    SecretService *service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    gchar *collection =
        service ? secret_service_read_alias_dbus_path_sync(service, "default", nullptr, &error) : nullptr;
    bool locked = false;
    if (collection) {
        const gchar *paths[] = {collection, nullptr};
        gchar **lockedPaths = nullptr;
        // Success means exactly one path was locked. Any other count, or a missing service or
        // collection, leaves locked false and fills problem from the error when there is one.
        locked = secret_service_lock_dbus_paths_sync(service, paths, nullptr, &lockedPaths, &error) == 1;
        g_strfreev(lockedPaths);
    }
    if (!locked)
        problem = error ? error->message : "the default collection did not lock";
    g_clear_error(&error);
    g_free(collection);
    if (service)
        g_object_unref(service);
    return locked;
}
