#pragma once

#include "app/LXStatusMenuModel.h"

#include <functional>

class QMenu;

// Makes the menu's actions from its entries, replacing what the menu held. A key equivalent
// and a shortcut's name both stand in the menu's shortcut column; the checkable items of a
// menu are one exclusive group, drawn as radio items (and exported as such to a
// StatusNotifierItem host). A chosen item reaches `handler` on the next turn of the event
// loop, so a handler may rebuild the menu whose action it came from.
void LXFillStatusMenu(QMenu &menu, const QList<LXStatusMenuEntry> &entries,
                      const std::function<void(const LXStatusMenuEntry &)> &handler);
