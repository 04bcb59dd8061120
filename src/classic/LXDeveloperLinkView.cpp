/*
 * Builds the footer pill plus an address label that hangs below it; the label is created in the
 * view's parent so it can extend past the view's bottom edge. Enter and leave restyle the pill and
 * show or hide the label, and move and resize re-place it so it follows the view. The destructor
 * deletes the label because the parent owns it, and the QPointer lets each use skip it once it is
 * gone.
 */
#include "classic/LXDeveloperLinkView.h"

#include "classic/LXClassicControls.h"
#include "classic/LXClassicGeometry.h"
#include "classic/LXClassicLook.h"
#include "kit/LXDeveloperLink.h"
#include "platform/UiFont.h"

#include <QLabel>

namespace {

LXClassicButton::Look pillLook(bool hovered) {
    LXClassicButton::Look look;
    look.fill = hovered ? LXClassicColor(0.89, 0.89, 0.906) : LXClassicColor(0.925, 0.925, 0.937);
    look.tint = hovered ? LXClassicColor(0.22, 0.224, 0.243) : LXClassicColor(0.408, 0.412, 0.439);
    look.weight = QFont::Medium;
    look.fontSize = 12;
    return look;
}

} // namespace

LXDeveloperLinkView::LXDeveloperLinkView(QWidget *parent) : QWidget(parent) {
    resize(220, 42);
    button_ = new LXClassicButton(QStringLiteral("↗ 开发者：岑远"), pillLook(false), this);
    LXClassicPlace(button_, {0, 6, 112, 30});
    QObject::connect(button_, &LXClassicButton::triggered, this, [] { LXOpenDeveloperLink(); });
    urlLabel_ = new QLabel(LXDeveloperLinkAddress(), parent);
    urlLabel_->setFont(platform::uiFont(10));
    QPalette palette = urlLabel_->palette();
    palette.setColor(QPalette::WindowText, LXClassicSecondaryLabelColor());
    urlLabel_->setPalette(palette);
    urlLabel_->hide();
    setAttribute(Qt::WA_Hover);
}

LXDeveloperLinkView::~LXDeveloperLinkView() {
    delete urlLabel_.data();
}

// The label's frame is (4, -10, width, 18) in the view's upward-growing coordinates: it
// starts 10 points below the view's bottom edge and overlaps it by 8.
void LXDeveloperLinkView::placeLabel() {
    if (!urlLabel_)
        return;
    const QRectF inView = LXClassicTopLeftFrame({4, -10, double(width()), 18}, height());
    // The label is a sibling, so translating by pos() turns view coordinates into the parent's;
    // raise keeps it above the view and other siblings.
    urlLabel_->setGeometry(inView.translated(pos()).toRect());
    urlLabel_->raise();
}

void LXDeveloperLinkView::setHovered(bool hovered) {
    button_->setLook(pillLook(hovered));
    if (urlLabel_) {
        // Re-placing before showing puts the label at the view's current spot.
        placeLabel();
        urlLabel_->setVisible(hovered);
    }
}

void LXDeveloperLinkView::enterEvent(QEnterEvent *) {
    setHovered(true);
}

void LXDeveloperLinkView::leaveEvent(QEvent *) {
    setHovered(false);
}

void LXDeveloperLinkView::moveEvent(QMoveEvent *) {
    placeLabel();
}

void LXDeveloperLinkView::resizeEvent(QResizeEvent *) {
    placeLabel();
}
