/*
 * Builds the temporary polish comparison section of the features page: a heading, a recording
 * card, one card per polish module and an add button, stacked down from the given top. The section
 * holds its comparison tools for as long as it lives; they receive the controller's comparison
 * operations and a callback that rebuilds the page. The page asks the section to build on each
 * page build and to refresh the tools' controls afterwards, and skips its activation rebuild while
 * the tools are busy. A reload happens only while the features page is showing; after an add it
 * also scrolls to the bottom once the new layout is in place.
 */
#include "controlcenter/features/LXCCPolishComparisonSection.h"

#include "controlcenter/LXControlCenterPageIdentifier.h"
#include "controlcenter/LXControlCenterWindowController.h"
#include "controlcenter/comparison/LXCCComparisonOperationsBridge.h"
#include "controlcenter/comparison/LXCCComparisonTools.h"
#include "kit/LXCCActionView.h"
#include "kit/LXCCLabel.h"
#include "kit/LXCCPageParts.h"
#include "kit/LXCCPalette.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace {

// Heights and gaps, in points, of the section's vertical stack; module cards are spaced by a fixed
// 12 points instead of kCardGap.
constexpr double kRecordingCardHeight = 272;
constexpr double kModuleCardHeight = 416;
constexpr double kCardGap = 24;
constexpr double kHeadingGap = 26;
constexpr double kAddButtonHeight = 56;

class PolishComparisonSection : public LXCCFeaturesPageSection {
public:
    explicit PolishComparisonSection(LXControlCenterWindowController &controller)
        : controller_(controller), tools_(environment(controller)) {}

    double buildInto(LXCCFlippedView *document, double top) override {
        LXCCPolishComparisonTool &polish = tools_.polish();
        LXCCLabel(QStringLiteral("润色对比测试（临时）"), QRectF(32, top, 260, 16), 11.5, QFont::Medium,
                  LXCCSecondaryText())
            ->setParent(document);
        // Worked layout for top T with two modules: recording card at T+26, first module at T+322,
        // second at T+750, add button at T+1178, returned bottom T+1234.
        double y = top + kHeadingGap;
        polish.populateRecordingCard(LXCCMakeCard(document, QRectF(30, y, 696, kRecordingCardHeight)));
        y += kRecordingCardHeight + kCardGap;
        // The module count is read at every build, and each card is given its index in the list.
        for (int i = 0; i < polish.modules().size(); ++i) {
            polish.populateModuleCard(LXCCMakeCard(document, QRectF(30, y, 696, kModuleCardHeight)),
                                      polish.modules()[i], i);
            y += kModuleCardHeight + 12;
        }
        LXCCActionView *add = LXCCMakeButton(document, QStringLiteral("＋ 添加润色模块"),
                                             QRectF(30, y, 696, kAddButtonHeight), false);
        // The add button draws with no fill, border or shadow, so it shows as accent text with
        // only an accent interaction colour.
        add->setFillColor(LXCCColor::fixed(Qt::transparent));
        add->setBorderColor(LXCCColor::fixed(Qt::transparent));
        add->setShowsInteractionBorder(false);
        add->setTextColor(LXCCAccentText());
        add->setInteractionColor(LXCCAccent());
        add->setAllowsPrimaryShadow(false);
        // The button is the connection's context, so the connection ends when a rebuild destroys
        // the button.
        QObject::connect(add, &LXCCControl::triggered, add, [this] { tools_.polish().addModule(); });
        return y + kAddButtonHeight;
    }

    // Runs once the whole page exists, so the tools refresh controls that this build created.
    void pageDidBuild() override { tools_.polish().refreshControls(); }
    // While the tools report busy, bringing the application to the front does not rebuild the
    // page.
    bool interruptsActivationRefresh() const override { return tools_.busy(); }

private:
    LXCCComparisonTools::Environment environment(LXControlCenterWindowController &controller) {
        LXCCComparisonTools::Environment environment;
        // The comparison operations come from the controller's application action target.
        environment.operations = LXCCComparisonOperationsForActionTarget(controller.appActionTarget());
        // The callback captures this; it lives in tools_, a member of this section, so it is not
        // kept beyond the section.
        environment.reloadPage = [this](bool scrollToBottom) { reloadPage(scrollToBottom); };
        return environment;
    }

    // The page is built again in place (keeping its scroll position) and, after a module was
    // added, scrolled to its bottom once the new document has its size.
    void reloadPage(bool scrollToBottom) {
        // A reload requested while another page is showing does nothing.
        if (controller_.currentPageIdentifier() != LXCCPageFeatures)
            return;
        // Rebuild, reveal and layout run in this order, so the rebuilt page is the one shown and
        // sized to the window.
        controller_.refreshDynamicPage(LXCCPageFeatures);
        controller_.reveal(LXCCPageFeatures);
        controller_.layoutControlCenterForCurrentSize();
        if (!scrollToBottom)
            return;
        // The scroll area is held through a guarded pointer and the timer uses it as its context,
        // so the deferred scroll is dropped if the area is gone.
        QPointer<QScrollArea> scrollView = controller_.featuresScrollView();
        // A zero-length timer runs after the current event has been handled, once the rebuilt
        // document's size has been applied, so the maximum it reads already counts the new module
        // card.
        QTimer::singleShot(0, scrollView, [scrollView] {
            if (scrollView)
                scrollView->verticalScrollBar()->setValue(scrollView->verticalScrollBar()->maximum());
        });
    }

    LXControlCenterWindowController &controller_;
    LXCCComparisonTools tools_;
};

} // namespace

std::unique_ptr<LXCCFeaturesPageSection>
LXCCMakePolishComparisonSection(LXControlCenterWindowController &controller) {
    return std::make_unique<PolishComparisonSection>(controller);
}
