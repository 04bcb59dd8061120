#include "platform/MotionPreference.h"

#include <gio/gio.h>

namespace platform {

bool desktopPrefersReducedMotion() {
    // Looked up first: opening a schema that is not installed would abort the process.
    GSettingsSchemaSource *source = g_settings_schema_source_get_default();
    if (!source)
        return false;
    GSettingsSchema *schema = g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE);
    if (!schema)
        return false;
    const bool known = g_settings_schema_has_key(schema, "enable-animations");
    g_settings_schema_unref(schema);
    if (!known)
        return false;
    GSettings *settings = g_settings_new("org.gnome.desktop.interface");
    const bool enabled = g_settings_get_boolean(settings, "enable-animations");
    g_object_unref(settings);
    return !enabled;
}

} // namespace platform
