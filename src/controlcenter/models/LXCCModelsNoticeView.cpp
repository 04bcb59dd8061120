/*
 * Draws a tinted rounded card holding one word-wrapped label, inset 16 horizontally and 12
 * vertically. setText also sets the accessible name. Its preferred height for a width is the
 * label's wrapped height plus both vertical paddings, and each resize stretches the label over the
 * inner area.
 */
#include "controlcenter/models/LXCCModelsNoticeView.h"

#include "kit/LXCCGeometry.h"
#include "kit/LXCCLabel.h"
#include "kit/LXCCLayer.h"
#include "kit/LXCCPalette.h"

#include <algorithm>

namespace {

constexpr int kPaddingX = 16;
constexpr int kPaddingY = 12;

} // namespace

LXCCModelsNoticeView::LXCCModelsNoticeView(QWidget *parent) : LXCCRoundedView(parent) {
    LXCCLayer(this, LXCCAccentTint(), 10, LXCCColor(), 0);
    label_ = LXCCAddLabel(this, QString(), QRectF(kPaddingX, kPaddingY, 1, 1), 12.5, QFont::Medium,
                          LXCCPrimaryText());
    label_->setWordWrap(true);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

QString LXCCModelsNoticeView::text() const {
    return label_->text();
}

void LXCCModelsNoticeView::setText(const QString &text) {
    label_->setText(text);
    setAccessibleName(text);
}

int LXCCModelsNoticeView::heightForWidth(int width) const {
    // For a width of 696 the label is measured at 664, and 24 is added for the padding. The max
    // keeps the label's width at least 1 for tiny widths.
    return label_->heightForWidth(std::max(1, width - 2 * kPaddingX)) + 2 * kPaddingY;
}

void LXCCModelsNoticeView::resizeEvent(QResizeEvent *event) {
    LXCCRoundedView::resizeEvent(event);
    LXCCSetFrame(label_, QRectF(kPaddingX, kPaddingY, std::max(1, width() - 2 * kPaddingX),
                                std::max(1, height() - 2 * kPaddingY)));
}
