#include "app/LXStatusMenuBuilder.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QTimer>

namespace {

void clearMenu(QMenu &menu) {
    // Submenus are children of their menu; an open one goes when the event loop is free.
    for (QMenu *submenu : menu.findChildren<QMenu *>(Qt::FindDirectChildrenOnly)) {
        menu.removeAction(submenu->menuAction());
        submenu->deleteLater();
    }
    menu.clear();
}

void addEntries(QMenu &menu, const QList<LXStatusMenuEntry> &entries,
                const std::function<void(const LXStatusMenuEntry &)> &handler) {
    for (const LXStatusMenuEntry &entry : entries) {
        switch (entry.kind) {
        case LXStatusMenuEntry::Kind::Separator:
            menu.addSeparator();
            break;
        case LXStatusMenuEntry::Kind::Submenu: {
            auto *submenu = new QMenu(entry.title, &menu);
            addEntries(*submenu, entry.submenu, handler);
            QAction *action = menu.addMenu(submenu);
            action->setEnabled(entry.enabled);
            break;
        }
        case LXStatusMenuEntry::Kind::Item: {
            QAction *action = menu.addAction(entry.title);
            action->setEnabled(entry.enabled);
            action->setCheckable(entry.checkable);
            action->setChecked(entry.checked);
            if (!entry.keyEquivalent.isEmpty())
                action->setShortcut(QKeySequence(QStringLiteral("Ctrl+") + entry.keyEquivalent.toUpper()));
            QMenu *owner = &menu;
            QObject::connect(action, &QAction::triggered, owner, [entry, handler, owner, action] {
                // The check shown stays the stored one; the handler decides what changes
                // and rebuilds the menu.
                action->setChecked(entry.checked);
                QTimer::singleShot(0, owner, [entry, handler] { handler(entry); });
            });
            break;
        }
        }
    }
}

} // namespace

void LXFillStatusMenu(QMenu &menu, const QList<LXStatusMenuEntry> &entries,
                      const std::function<void(const LXStatusMenuEntry &)> &handler) {
    clearMenu(menu);
    addEntries(menu, entries, handler);
}
