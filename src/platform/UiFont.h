#pragma once

#include <QFont>

namespace platform {

// The one user-interface font (Noto Sans CJK SC, which also covers the Chinese texts) at a
// size given in points, the unit of every window layout here: one point is one logical
// pixel, fractional sizes included.
QFont uiFont(double points, QFont::Weight weight = QFont::Normal);

} // namespace platform
