/*
 * Puts the dictionary page inside the Control Center's page object and provides a factory and a
 * lookup. The object builds the page into a titled base view, reloads the list each time the page
 * is about to show, and passes the page width and content height on each layout. The lookup finds
 * the controller's page object for LXCCPageDictionary and returns its dictionary page.
 */
#include "controlcenter/dictionary/LXCCDictionaryControlCenterPage.h"

#include "controlcenter/LXControlCenterPage.h"
#include "controlcenter/LXControlCenterPageIdentifier.h"
#include "controlcenter/LXControlCenterWindowController.h"
#include "controlcenter/dictionary/LXCCDictionaryPage.h"

namespace {

// The frame's page object around the dictionary page: the list is read again on every show,
// since the classic dictionary window may have changed the entries meanwhile.
class DictionaryControlCenterPage : public LXControlCenterPage {
public:
    explicit DictionaryControlCenterPage(LXControlCenterWindowController &controller)
        : LXControlCenterPage(controller),
          page_({[&controller] { return static_cast<QWidget *>(controller.window()); }}) {}

    QWidget *buildPage() override {
        LXCCFlippedView *view = controller().basePageTitle(QStringLiteral("个人词典"), QString(), false);
        page_.buildInto(view);
        return view;
    }
    void pageWillShow() override { page_.reloadList(false); }
    void layoutForMetrics(const LXCCLayoutMetrics &metrics) override {
        // Only the page width and the content height from the metrics reach the page.
        page_.layoutForPageSize(metrics.pageWidth, metrics.contentHeight);
    }
    LXCCDictionaryPage &page() { return page_; }

private:
    LXCCDictionaryPage page_;
};

} // namespace

std::unique_ptr<LXControlCenterPage> LXMakeDictionaryPage(LXControlCenterWindowController &controller) {
    return std::make_unique<DictionaryControlCenterPage>(controller);
}

LXCCDictionaryPage *LXControlCenterDictionaryPage(const LXControlCenterWindowController &controller) {
    // dynamic_cast gives null both when no object is stored under LXCCPageDictionary and when it
    // is another page type, so the caller gets null in either case.
    auto *object = dynamic_cast<DictionaryControlCenterPage *>(controller.pageObject(LXCCPageDictionary));
    return object ? &object->page() : nullptr;
}
