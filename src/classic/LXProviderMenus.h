#pragma once

#include <QList>
#include <QString>

// One entry of a classic provider menu: what it shows and the identifier it stands for.
struct LXProviderMenuItem {
    QString title;
    QString identifier;

    bool operator==(const LXProviderMenuItem &) const = default;
};

// The providers a classic menu offers, in menu order: the recognition menu (with the
// local channels only when the build shows them) or the polish menu.
QList<LXProviderMenuItem> LXProviderMenuItems(bool transcribe);

// The entry that shows a stored provider identifier (already canonical for the recognition
// menu, lower-cased for the polish menu). A provider the menu does not offer (a retired
// relay, a user-defined provider, a local channel the build hides) gets an entry of its
// own, shown by its name, so that the window can show it and save it unchanged.
LXProviderMenuItem LXProviderMenuItemForStoredProvider(const QString &identifier, bool transcribe);
