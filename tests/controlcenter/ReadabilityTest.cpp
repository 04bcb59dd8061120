#include "ControlCenterTestSupport.h"

#include "controlcenter/LXControlCenterPageIdentifier.h"
#include "kit/KitTestSupport.h"
#include "kit/LXCCActionView.h"
#include "kit/LXCCHistoryFilterSegmentedControl.h"
#include "kit/LXCCPillDrawing.h"
#include "kit/LXCCWindow.h"

#include <QImage>

#include <gtest/gtest.h>

#include <functional>

namespace {

QWidget *actionTitled(QWidget *window, const QString &title) {
    for (LXCCActionView *view : window->findChildren<LXCCActionView *>())
        if (view->isVisibleTo(window) && view->title() == title)
            return view;
    return nullptr;
}

// The titles on filled controls that were hard to read, measured on the rendered window: the
// strongest ink inside the title against the control's own fill, light and dark.
TEST(ControlCenterReadability, TitlesOnFilledControlsKeepTheirContrast) {
    const auto action = [](const char *title) {
        return [title](QWidget *window) { return actionTitled(window, QString::fromUtf8(title)); };
    };
    const auto period = [](QWidget *window) -> QWidget * {
        for (auto *control : window->findChildren<LXCCHistoryFilterSegmentedControl *>())
            if (control->isVisibleTo(window) && control->accessibleName() == QStringLiteral("概览统计周期"))
                return control;
        return nullptr;
    };
    const auto readiness = [](QWidget *window) {
        return window->findChild<QWidget *>(QStringLiteral("overview-readiness"));
    };
    // The title's area and a point of the fill beside it, in the control's points.
    const auto wholeControl = [](const QWidget *control) {
        return std::pair{QRectF(control->rect()).adjusted(3, 3, -3, -3), QPointF(4, control->height() / 2.0)};
    };
    const auto firstSegment = [](const QWidget *control) {
        return std::pair{LXCCPillLabelRect(QRectF(control->rect()), 3, 0, control->font()),
                         QPointF(5, control->height() / 2.0)};
    };
    const auto pill = [](const QWidget *control) {
        return std::pair{QRectF(control->rect()).adjusted(6, 4, -6, -4), QPointF(control->width() / 2.0, 3)};
    };
    const struct {
        const char *what;
        QString page;
        std::function<QWidget *(QWidget *)> find;
        std::function<std::pair<QRectF, QPointF>(const QWidget *)> title;
    } cases[] = {
        {"添加", LXCCPageDictionary, action("添加"), wholeControl},
        {"添加纠错", LXCCPageDictionary, action("添加纠错"), wholeControl},
        {"本周", LXCCPageOverview, period, firstSegment},
        {"需要设置", LXCCPageOverview, readiness, pill},
        {"打开登录 / 注册窗口", LXCCPageAccount, action("打开登录 / 注册窗口"), wholeControl},
    };
    for (const bool dark : {false, true}) {
        kittest::AppearanceScope appearance(dark ? platform::AppearanceMode::Dark
                                                 : platform::AppearanceMode::Light);
        cctest::Harness h;
        LXCCWindow *window = h.controller->window();
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (dark ? " dark" : " light"));
            h.controller->showPage(c.page);
            QWidget *control = c.find(window);
            ASSERT_NE(control, nullptr);
            const QImage image = kittest::renderWindow(window, QStringLiteral("readability"), c.page, dark);
            const QPointF origin = control->mapTo(window, QPointF(0, 0));
            const auto [title, fill] = c.title(control);
            EXPECT_GE(kittest::inkContrast(image, title.translated(origin), fill + origin), 4.5);
        }
    }
}

} // namespace
