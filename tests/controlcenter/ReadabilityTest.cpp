#include "ControlCenterTestSupport.h"

#include "controlcenter/LXControlCenterPageIdentifier.h"
#include "controlcenter/styles/LXCCPolishStyleEditorPanel.h"
#include "controlcenter/styles/LXCCPolishStylesPage.h"
#include "kit/KitTestSupport.h"
#include "kit/LXCCActionView.h"
#include "kit/LXCCHistoryFilterSegmentedControl.h"
#include "kit/LXCCInputView.h"
#include "kit/LXCCPillDrawing.h"
#include "kit/LXCCWindow.h"
#include "support/EventLoop.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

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

// Where a text is drawn and a point of what it is drawn on, in the window's points.
struct Ink {
    QRectF text;
    QPointF fill;
};

// A field's empty-field placeholder: the line of a line edit or the placeholder view of a text
// area, away from the box's border, against the box's fill at its right end.
std::optional<Ink> placeholderInk(QWidget *window, const QString &placeholder) {
    QWidget *drawn = nullptr;
    for (QLineEdit *line : window->findChildren<QLineEdit *>())
        if (line->isVisibleTo(window) && line->text().isEmpty() && line->placeholderText() == placeholder)
            drawn = line;
    for (LXCCInputPlaceholderView *view : window->findChildren<LXCCInputPlaceholderView *>())
        if (view->isVisibleTo(window) && view->stringValue() == placeholder)
            drawn = view;
    if (!drawn)
        return std::nullopt;
    QWidget *box = drawn->parentWidget();
    for (QWidget *up = box; up && up != window; up = up->parentWidget())
        if (auto *scroll = qobject_cast<QScrollArea *>(up))
            scroll->ensureWidgetVisible(box);
    const QRectF boxRect(box->mapTo(window, QPointF(0, 0)), box->size());
    const QRectF drawnRect(drawn->mapTo(window, QPointF(0, 0)), drawn->size());
    QRectF text = drawnRect & boxRect.adjusted(4, 4, -4, -4);
    if (qobject_cast<QLineEdit *>(drawn))
        text = QRectF(text.left(), boxRect.center().y() - 6, text.width(), 12);
    return Ink{text, QPointF(boxRect.right() - 6, boxRect.center().y())};
}

// A label on the overview's hero against what lies right above its text.
std::optional<Ink> labelInk(QWidget *window, const QString &start) {
    const auto *hero = window->findChild<QWidget *>(QStringLiteral("overview-hero"));
    if (!hero)
        return std::nullopt;
    for (QLabel *label : hero->findChildren<QLabel *>())
        if (label->isVisibleTo(window) && label->text().startsWith(start)) {
            const QRectF rect(label->mapTo(window, QPointF(0, 0)), label->size());
            return Ink{rect, rect.topLeft() + QPointF(0.5, 0.5)};
        }
    return std::nullopt;
}

// Texts that say what goes in a field, why it stays empty or what a figure is: placeholders
// (the models page's fixed Base URL among them) and the labels on the overview's hero,
// measured on the rendered window, light and dark.
TEST(ControlCenterReadability, PlaceholdersAndFigureLabelsKeepTheirContrast) {
    const auto placeholder = [](const char *text) {
        return [text](QWidget *window) { return placeholderInk(window, QString::fromUtf8(text)); };
    };
    const auto label = [](const char *text) {
        return [text](QWidget *window) { return labelInk(window, QString::fromUtf8(text)); };
    };
    // The style editor is a window of its own.
    const QString styleEditor = QStringLiteral("style editor");
    const struct {
        const char *what;
        QString page;
        std::function<std::optional<Ink>(QWidget *)> find;
    } cases[] = {
        {"history search", LXCCPageHistory, placeholder("搜索原始转写、最终文本、App...")},
        {"dictionary term", LXCCPageDictionary, placeholder("输入一个专有名词、人名或品牌名")},
        {"dictionary wrong spelling", LXCCPageDictionary, placeholder("错误写法")},
        {"dictionary right spelling", LXCCPageDictionary, placeholder("正确写法")},
        {"fixed Base URL", LXCCPageModels, placeholder("本地服务无需填写")},
        {"comparison result", LXCCPageFeatures, placeholder("点击“润色”后，结果会显示在这里")},
        {"style name", styleEditor, placeholder("输入自定义风格名称")},
        {"style prompt", styleEditor, placeholder("输入自定义提示词")},
        {"hero 完成文字", LXCCPageOverview, label("完成文字")},
        {"hero 完成表达", LXCCPageOverview, label("完成表达")},
        {"hero range", LXCCPageOverview, label("完成一次语音输入后开始统计")},
    };
    for (const bool dark : {false, true}) {
        kittest::AppearanceScope appearance(dark ? platform::AppearanceMode::Dark
                                                 : platform::AppearanceMode::Light);
        cctest::Harness h;
        const std::unique_ptr<LXCCPolishStyleEditorPanel> editor =
            LXCCNewPolishStyleEditorWindowForVisualTesting();
        editor->setAttribute(Qt::WA_DontShowOnScreen);
        editor->show();
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (dark ? " dark" : " light"));
            QWidget *window = editor.get();
            if (c.page != styleEditor) {
                h.controller->showPage(c.page);
                window = h.controller->window();
            }
            // No caret: only the placeholder is drawn in the field. The overview's entrance
            // fades its hero in: measured once it is opaque.
            if (QWidget *focused = window->focusWidget())
                focused->clearFocus();
            ASSERT_TRUE(runUntil([window] {
                const auto *hero = window->findChild<QWidget *>(QStringLiteral("overview-hero"));
                return !hero || !hero->isVisibleTo(window) || !hero->graphicsEffect();
            }));
            const std::optional<Ink> ink = c.find(window);
            ASSERT_TRUE(ink.has_value());
            const QImage image = kittest::renderWindow(window, QStringLiteral("readability"), c.page, dark);
            ASSERT_TRUE(QRectF(QPointF(), image.deviceIndependentSize()).contains(ink->fill))
                << ink->fill.x() << "," << ink->fill.y();
            EXPECT_GE(kittest::inkContrast(image, ink->text, ink->fill), 4.5);
        }
    }
}

} // namespace
