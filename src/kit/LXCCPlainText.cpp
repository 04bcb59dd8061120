#include "kit/LXCCPlainText.h"

#include <QTextDocument>

QString LXCCPlainToolTip(const QString &text) {
    // Text that would not be taken for markup stays as it is, so its tooltip keeps the plain
    // look; the rest becomes markup that shows the text literally.
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}
