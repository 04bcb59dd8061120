#pragma once

#include <QImage>

// The application's icon as windows show it: the tray icon's three bows in white on a teal
// to blue square, `pixels` wide, for views that clip their own corners.
QImage LXApplicationIconImage(int pixels);
