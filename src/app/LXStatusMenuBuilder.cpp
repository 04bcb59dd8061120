/*
 * Turns a list of menu entries into live Qt actions on a given menu. LXFillStatusMenu first
 * empties the menu and its submenus, then addEntries walks the entries in order and recurses for
 * each submenu. A triggered item first restores the checks the entries gave, then defers the
 * handler to the event loop.
 */
#include "app/LXStatusMenuBuilder.h"

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QMenu>
#include <QTimer>

namespace {

void clearMenu(QMenu &menu) {
    // Submenus are children of their menu; an open one goes when the event loop is free.
    for (QMenu *submenu : menu.findChildren<QMenu *>(Qt::FindDirectChildrenOnly)) {
        // Detaching the submenu's action first keeps clear() below from reaching it; the submenu
        // itself lives until deleteLater runs.
        menu.removeAction(submenu->menuAction());
        submenu->deleteLater();
    }
    menu.clear();
}

// The checks the settings hold, back on the group's items (or on a lone item): what changes
// is the handler's to decide.
void showStoredChecks(QAction *chosen) {
    // An exclusive group has already moved the check to the chosen item when triggered fires; each
    // action's data holds the entry's check, so this undoes that move.
    const QList<QAction *> items = chosen->actionGroup() ? chosen->actionGroup()->actions() : QList{chosen};
    for (QAction *item : items)
        item->setChecked(item->data().toBool());
}

void addEntries(QMenu &menu, const QList<LXStatusMenuEntry> &entries,
                const std::function<void(const LXStatusMenuEntry &)> &handler) {
    // One group per call, so per menu level: in the style submenu the three presets and the custom
    // styles share it across the separator, while a nested submenu gets its own.
    QActionGroup *choices = nullptr;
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
            // Text after a tab stands in the shortcut column.
            QAction *action = menu.addAction(entry.shortcutName.isEmpty()
                                                 ? entry.title
                                                 : entry.title + QLatin1Char('\t') + entry.shortcutName);
            action->setEnabled(entry.enabled);
            action->setCheckable(entry.checkable);
            if (entry.checkable) {
                if (!choices)
                    choices = new QActionGroup(&menu);
                action->setActionGroup(choices);
            }
            action->setChecked(entry.checked);
            action->setData(entry.checked);
            if (!entry.keyEquivalent.isEmpty())
                action->setShortcut(QKeySequence(QStringLiteral("Ctrl+") + entry.keyEquivalent.toUpper()));
            QMenu *owner = &menu;
            QObject::connect(action, &QAction::triggered, owner, [entry, handler, owner, action] {
                showStoredChecks(action);
                // Queued with the menu as context, so the call is dropped if the menu is destroyed
                // first.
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
