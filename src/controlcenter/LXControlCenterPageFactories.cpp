/*
 * Maps a page identifier to the page object the window controller keeps, using a fixed table of
 * identifiers, titles and factories. LXMakeControlCenterPage searches the table and, when no
 * factory is given or the identifier is unknown, builds a placeholder page that shows only a
 * title.
 */
#include "controlcenter/LXControlCenterPage.h"
#include "controlcenter/LXControlCenterPageIdentifier.h"
#include "controlcenter/LXControlCenterWindowController.h"
#include "controlcenter/account/LXCCAccountControlCenterPage.h"
#include "controlcenter/dictionary/LXCCDictionaryControlCenterPage.h"
#include "controlcenter/features/LXCCFeaturesPage.h"
#include "controlcenter/history/LXCCHistoryControlCenterPage.h"
#include "controlcenter/models/LXCCModelsControlCenterPage.h"
#include "controlcenter/overview/LXCCOverviewPage.h"
#include "controlcenter/speedtest/LXCCSpeedtestControlCenterPage.h"
#include "controlcenter/styles/LXCCPolishStylesPage.h"

#include <array>

namespace {

using PageFactory = std::unique_ptr<LXControlCenterPage> (*)(LXControlCenterWindowController &);

// The identifier is held by reference, so each entry refers to the shared identifier constant
// itself.
struct PageEntry {
    const QString &identifier;
    const char *title;
    // Null until the page is built: the placeholder shows the title.
    PageFactory factory;
};

// A page plugs in by giving its factory here (declared in its own header).
const std::array<PageEntry, 8> kPages{{
    {LXCCPageOverview, "概览", LXMakeOverviewPage},
    {LXCCPageHistory, "历史记录", LXMakeHistoryPage},
    {LXCCPageModels, "模型选择", LXMakeModelsPage},
    {LXCCPagePolishStyles, "润色风格", LXMakePolishStylesPage},
    {LXCCPageDictionary, "个人词典", LXMakeDictionaryPage},
    {LXCCPageFeatures, "功能设置", LXMakeFeaturesPage},
    {LXCCPageSpeedtest, "测速记录", LXMakeSpeedtestPage},
    {LXCCPageAccount, "账号与会员", LXMakeAccountPage},
}};

} // namespace

LXCCPlaceholderPage::LXCCPlaceholderPage(LXControlCenterWindowController &controller, QString title)
    : LXControlCenterPage(controller), title_(std::move(title)) {}

QWidget *LXCCPlaceholderPage::buildPage() {
    return controller().basePageTitle(title_, QString(), false);
}

// Linear search over the eight entries; the first entry whose identifier matches decides.
std::unique_ptr<LXControlCenterPage> LXMakeControlCenterPage(const QString &identifier,
                                                             LXControlCenterWindowController &controller) {
    for (const PageEntry &entry : kPages) {
        if (entry.identifier != identifier)
            continue;
        if (entry.factory)
            return entry.factory(controller);
        // The titles are UTF-8 literals, so they are decoded as UTF-8 into the placeholder's
        // title.
        return std::make_unique<LXCCPlaceholderPage>(controller, QString::fromUtf8(entry.title));
    }
    // An identifier outside the table gets a placeholder titled with the identifier itself.
    return std::make_unique<LXCCPlaceholderPage>(controller, identifier);
}
