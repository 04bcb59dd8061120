/*
 * Builds two showcase windows holding the kit's controls in fixed states. It renders them in light
 * and dark at scales 1 and 2 and checks a few sample pixels. When the render-folder environment
 * variable names a folder, each image is also written there as PNG. Gallery and FormsGallery place
 * every view through place(), and they keep pointers to the few views the tests sample or focus.
 * Focus and pointer state are set before the appearance loop, so each pass re-renders the same
 * views, and sampled colours must follow the mode without rebuilding anything.
 */
#include "KitTestSupport.h"

#include "kit/LXCCActionView.h"
#include "kit/LXCCAppearance.h"
#include "kit/LXCCAppearanceSegmentedControl.h"
#include "kit/LXCCConfirmationAlert.h"
#include "kit/LXCCCustomEntryPanel.h"
#include "kit/LXCCGeometry.h"
#include "kit/LXCCHistoryFilterSegmentedControl.h"
#include "kit/LXCCHoverButton.h"
#include "kit/LXCCIconView.h"
#include "kit/LXCCInputView.h"
#include "kit/LXCCIntegerStepperView.h"
#include "kit/LXCCLabel.h"
#include "kit/LXCCLayer.h"
#include "kit/LXCCModelSelectView.h"
#include "kit/LXCCNavItemView.h"
#include "kit/LXCCPalette.h"
#include "kit/LXCCResizableTextAreaView.h"
#include "kit/LXCCRoundedView.h"
#include "kit/LXCCScrollView.h"
#include "kit/LXCCSelectView.h"
#include "kit/LXCCSeparatorView.h"
#include "kit/LXCCSidebarModeSegmentedControl.h"
#include "kit/LXCCSoundOptionView.h"
#include "kit/LXCCSwitchView.h"
#include "kit/LXCCTextFields.h"
#include "kit/LXCCTransparentButton.h"
#include "kit/LXCCWindow.h"
#include "platform/UiFont.h"

#include <QApplication>
#include <QDir>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

using platform::AppearanceMode;

// Creates a View parented to parent, so the parent frees it, and sets its frame from a QRectF
// through LXCCSetFrame, which accepts fractional points.
template <typename View> View *place(QWidget *parent, const QRectF &frame) {
    auto *view = new View(parent);
    LXCCSetFrame(view, frame);
    return view;
}

// A test-only window with every control of the toolkit in its states: a sidebar of
// navigation items (plain, hovered, active) and the mode switch, and cards of buttons,
// icons, segmented controls, switches and setting rows.
class Gallery {
public:
    // In the 980×700 window, a 224-wide sidebar and a 756-wide content area starting at x 224 fill
    // the width exactly.
    Gallery() {
        window.resize(980, 700);
        auto *sidebar = place<LXCCBackdropView>(&window, {0, 0, 224, 700});
        LXCCLayer(sidebar, LXCCSidebarColor(), 0, LXCCColor(), 0);
        const struct {
            const char *title;
            int icon;
        } items[] = {{"概览", LXCCIconHouse},     {"模型", LXCCIconChip},
                     {"历史记录", LXCCIconClock}, {"功能", LXCCIconGear},
                     {"词典", LXCCIconBook},      {"润色风格", LXCCIconSparkle},
                     {"测速", LXCCIconBarChart},  {"开发者", LXCCIconArrowOutOfBox}};
        // Eight items are stacked 38 apart from y 60, each 34 high, leaving 4 between. Item 0 is
        // active and item 2 hovered, so both highlight states show together.
        for (int i = 0; i < 8; ++i) {
            auto *item = place<LXCCNavItemView>(sidebar, {12, 60.0 + 38 * i, 200, 34});
            item->setTitle(QString::fromUtf8(items[i].title));
            // An empty receiver makes each item actionable; the nav item test shows hover is
            // ignored without one.
            QObject::connect(item, &LXCCNavItemView::triggered, [] {});
            item->setActive(i == 0);
            item->setHovered(i == 2);
            auto *icon = place<LXCCIconView>(item, {10, 8, 18, 18});
            icon->setKind(items[i].icon);
            icon->setIconColor(i == 0 ? LXCCAccent() : LXCCSecondaryText());
            LXCCLabel(item->title(), {39, 8, 150, 18}, 13, QFont::Normal, LXCCPrimaryText())->setParent(item);
        }
        // A 0.5-wide separator at x 223.5 runs along the sidebar's right edge for its full height.
        auto *separator = place<LXCCSeparatorView>(sidebar, {223.5, 0, 0.5, 700});
        separator->show();
        auto *mode = place<LXCCSidebarModeSegmentedControl>(sidebar, {24, 620, 176, 26});
        mode->setSegmentCount(2);
        mode->setLabel(QStringLiteral("Free（极客）"), 0);
        mode->setLabel(QStringLiteral("会员（省心）"), 1);
        mode->setSelectedSegment(0);

        auto *content = place<LXCCBackdropView>(&window, {224, 0, 756, 700});
        // The content backdrop fills the content area and lets clicks fall through, as the base
        // view test shows.
        place<LXCCContentBackdropView>(content, {0, 0, 756, 700});
        LXCCLabel(QStringLiteral("控件一览"), {30, 24, 560, 29}, 24, QFont::DemiBold, LXCCPrimaryText())
            ->setParent(content);

        // Three cards stacked 20 apart: 70+176+20 = 266, 266+150+20 = 436, and 436+240 = 676
        // leaves 24 to the bottom at 700.
        buildButtons(place<LXCCRoundedView>(content, {30, 70, 696, 176}));
        buildChoices(place<LXCCRoundedView>(content, {30, 266, 696, 150}));
        buildRows(place<LXCCRoundedView>(content, {30, 436, 696, 240}));
    }

    LXCCWindow window;
    // Sampled by the test for the accent track colour. primary is sampled for the accent button
    // face, and filter is given focus.
    LXCCSwitchView *onSwitch = nullptr;
    LXCCActionView *primary = nullptr;
    LXCCHistoryFilterSegmentedControl *filter = nullptr;

private:
    // Shared card style: card fill, a 0.5 border, radius 14 and elevation, so each card casts a
    // shadow into the content view.
    static void makeCard(LXCCRoundedView *card) {
        card->setFillColor(LXCCCardColor());
        card->setStrokeColor(LXCCBorder());
        card->setStrokeWidth(0.5);
        card->setRadius(14);
        card->setElevated(true);
    }

    // Primary buttons get an accent fill, white text and a transparent border, while the others
    // keep what setPrimaryStyle(false) gives. An empty receiver is connected to triggered on every
    // button.
    static LXCCActionView *button(QWidget *card, const QRectF &frame, const QString &title, bool primary) {
        auto *view = place<LXCCActionView>(card, frame);
        view->setTitle(title);
        view->setRadius(9);
        view->setPrimaryStyle(primary);
        if (primary) {
            view->setFillColor(LXCCAccent());
            view->setTextColor(LXCCColor::fixed(Qt::white));
            view->setBorderColor(LXCCColor::fixed(Qt::transparent));
        }
        QObject::connect(view, &LXCCActionView::triggered, [] {});
        return view;
    }

    void buildButtons(LXCCRoundedView *card) {
        makeCard(card);
        const struct {
            const char *title;
            bool primary;
            bool hovered, pressed, disabled, border;
            int accessory;
        } buttons[] = {
            {"保存", true, false, false, false, false, 0},
            {"悬停", true, true, false, false, false, 0},
            {"按下", true, false, true, false, false, 0},
            {"取消", false, false, false, false, false, 0},
            {"悬停", false, true, false, false, true, 0},
            {"按下", false, false, true, false, true, 0},
            {"停用", false, false, false, true, false, 0},
            {"测试连接", false, false, false, false, false, 1},
            {"测试中", false, false, false, true, false, 2},
            {"连接成功", false, false, false, false, false, 3},
            {"连接失败", false, false, false, false, false, 4},
            {"编辑", false, false, false, false, false, 5},
            {"", false, false, false, false, false, 2},
            {"已停用", false, false, false, true, false, 3},
        };
        // Fourteen buttons in two rows of seven: x = 18 + 96·(i mod 7) and y = 18 + 48·(i div 7).
        // For example, i 9 sits at (210, 66). A fixed spinner phase of 90 keeps every render of
        // the spinning accessory the same.
        for (int i = 0; i < 14; ++i) {
            const auto &b = buttons[i];
            auto *view = button(card, {18.0 + 96 * (i % 7), 18.0 + 48 * (i / 7), 84, 32},
                                QString::fromUtf8(b.title), b.primary);
            view->setHovered(b.hovered);
            view->setPressed(b.pressed);
            view->setShowsInteractionBorder(b.border);
            view->setAccessoryKind(b.accessory);
            view->setSpinnerPhase(90);
            view->setEnabled(!b.disabled);
            // Button 0, the first primary, is kept for the face colour check.
            if (i == 0)
                primary = view;
        }
        const struct {
            const char *title;
            int state; // 0 rest, 1 hover, 2 pressed
        } hoverButtons[] = {{"添加示例", 0}, {"添加示例", 1}, {"添加示例", 2}};
        // These buttons reach their states through real events: state 1 enters, and state 2 enters
        // and presses. The background then comes from the fallback chain the controls test covers.
        for (int i = 0; i < 3; ++i) {
            auto *view = place<LXCCHoverButton>(card, {18.0 + 112 * i, 122, 100, 32});
            view->setText(QString::fromUtf8(hoverButtons[i].title));
            view->setFont(platform::uiFont(12.5, QFont::Medium));
            view->setTitleColor(LXCCAccent());
            LXCCLayer(view, LXCCColor(), 9, LXCCBorderStrong(), 0.5);
            view->setBaseBackgroundColor(LXCCColor());
            view->setHoverBackgroundColor(LXCCAccentTint());
            view->setPressedBackgroundColor(LXCCAccent().withAlpha(0.16));
            if (hoverButtons[i].state >= 1)
                kittest::enter(view);
            if (hoverButtons[i].state == 2)
                kittest::press(view, {10, 10});
        }
        // Kind 6 is left out, since the icon test shows it draws nothing. The thirteen icons are
        // 24 apart from x 360, in one row at y 129.
        const int kinds[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13};
        for (int i = 0; i < 13; ++i) {
            auto *icon = place<LXCCIconView>(card, {360.0 + 24 * (i % 13), 129, 18, 18});
            icon->setKind(kinds[i]);
            // Every third icon, starting with the second, takes the accent colour.
            if (i % 3 == 1)
                icon->setIconColor(LXCCAccent());
        }
    }

    void buildChoices(LXCCRoundedView *card) {
        makeCard(card);
        LXCCLabel(QStringLiteral("界面外观"), {18, 12, 300, 18}, 13, QFont::Medium, LXCCCardTitleText())
            ->setParent(card);
        LXCCLabel(QStringLiteral("独立选择跟随系统、浅色或深色，切换后立即生效"), {18, 33, 390, 16}, 11.5,
                  QFont::Normal, LXCCCardDescriptionText())
            ->setParent(card);
        auto *appearance = place<LXCCAppearanceSegmentedControl>(card, {438, 14, 240, 32});
        appearance->setSegmentCount(3);
        const QStringList names{QStringLiteral("跟随系统"), QStringLiteral("浅色"), QStringLiteral("深色")};
        for (int i = 0; i < 3; ++i)
            appearance->setLabel(names[i], i);
        appearance->setSelectedSegment(0);

        // filter selects its second segment and is later given focus by the test, while period
        // selects its last segment.
        filter = place<LXCCHistoryFilterSegmentedControl>(card, {18, 66, 240, 30});
        filter->setSegmentLabels({QStringLiteral("全部"), QStringLiteral("成功"), QStringLiteral("失败")});
        filter->setSelectedSegment(1);
        auto *period = place<LXCCHistoryFilterSegmentedControl>(card, {278, 66, 180, 30});
        period->setSegmentLabels({QStringLiteral("周"), QStringLiteral("月"), QStringLiteral("全部")});
        period->setSelectedSegment(2);

        // On and interactive, off and interactive, on but display-only; the first becomes
        // onSwitch.
        const struct { bool on, interactive; } switches[] = {{true, true}, {false, true}, {true, false}};
        for (int i = 0; i < 3; ++i) {
            auto *view = place<LXCCSwitchView>(card, {18.0 + 54 * i, 112, 38, 23});
            view->setOn(switches[i].on);
            view->setInteractive(switches[i].interactive);
            if (i == 0)
                onSwitch = view;
        }
        // A smaller 30×16 switch shown on, which exercises the knob geometry for a short track.
        auto *small = place<LXCCSwitchView>(card, {180, 115, 30, 16});
        small->setOn(true);
    }

    void buildRows(LXCCRoundedView *card) {
        makeCard(card);
        const struct {
            const char *title, *subtitle;
            bool selected, streaming, muted, hovered, switchOnly;
        } rows[] = {
            {"录音提示音", "开始和结束录音时播放提示音", true, false, false, false, false},
            {"录音时降低音量", "录音期间自动降低其他应用的音量", false, false, true, true, false},
            {"流式识别", "边说边出字，结束后再校对整段文本", true, true, false, false, true},
            {"一个很长很长的设置项标题，用来看看截断的效果是否正确显示省略号在末尾位置", "副标题", false,
             false, false, false, false},
        };
        // Rows are 60 high from the card top, and 4×60 = 240 fills the card. Only the first three
        // draw a separator, so none sits on the bottom edge.
        for (int i = 0; i < 4; ++i) {
            auto *row = place<LXCCSoundOptionView>(card, {0, 60.0 * i, 696, 60});
            row->setTitle(QString::fromUtf8(rows[i].title));
            row->setSubtitle(QString::fromUtf8(rows[i].subtitle));
            row->setSelected(rows[i].selected);
            row->setStreamingIcon(rows[i].streaming);
            row->setMutedSpeakerIcon(rows[i].muted);
            row->setSwitchOnlyInteraction(rows[i].switchOnly);
            row->setDrawsSeparator(i < 3);
            row->setHovered(rows[i].hovered);
        }
    }
};

// The controls a user types into or picks from, in their states: inputs (plain, placeholder,
// masked, revealed with the eye under the pointer, search with the focus, read-only),
// selects, steppers, model selects, text areas and a scroll view showing its knob.
class FormsGallery {
public:
    FormsGallery() {
        window.resize(756, 620);
        auto *content = place<LXCCBackdropView>(&window, {0, 0, 756, 620});
        place<LXCCContentBackdropView>(content, {0, 0, 756, 620});
        LXCCLabel(QStringLiteral("输入控件"), {30, 20, 560, 29}, 24, QFont::DemiBold, LXCCPrimaryText())
            ->setParent(content);
        auto *card = place<LXCCRoundedView>(content, {30, 64, 696, 536});
        card->setFillColor(LXCCCardColor());
        card->setStrokeColor(LXCCBorder());
        card->setStrokeWidth(0.5);
        card->setRadius(14);

        // Places an input on the card, sets its text and placeholder, and returns it so callers
        // can set more.
        auto input = [&](const QRectF &frame, const QString &text, const QString &placeholder) {
            auto *view = place<LXCCInputView>(card, frame);
            view->setText(text);
            view->setPlaceholder(placeholder);
            return view;
        };
        input({18, 18, 320, 31}, QStringLiteral("https://dashscope.example.com/v1"), {});
        input({358, 18, 320, 31}, {}, QStringLiteral("默认本地服务无需填写"));
        input({18, 61, 320, 31}, QStringLiteral("sk-1234567890"), {})->setSecureDisplay(true);
        revealed = input({358, 61, 320, 31}, QStringLiteral("sk-1234567890"), {});
        revealed->setSecureDisplay(true);
        revealed->setRevealsSecureText(true);
        // The pointer enters the eye button, so the revealed field renders with its eye hovered.
        kittest::enter(revealed->eyeButton());
        search = input({18, 104, 320, 31}, {}, QStringLiteral("搜索历史记录"));
        search->setShowsSearchIcon(true);
        auto *readOnly = input({358, 104, 320, 31}, QStringLiteral("只读内容"), {});
        readOnly->setEditable(false);

        auto *select = place<LXCCSelectView>(card, {18, 147, 200, 31});
        select->setOptions({QStringLiteral("7 天"), QStringLiteral("30 天"), QStringLiteral("永久")});
        select->setText(QStringLiteral("30 天"));
        place<LXCCSelectView>(card, {238, 147, 120, 31});
        auto *stepper = place<LXCCIntegerStepperView>(card, {378, 147, 140, 31});
        stepper->setValue(500);
        auto *disabled = place<LXCCIntegerStepperView>(card, {538, 147, 140, 31});
        disabled->setValue(20);
        disabled->setEnabled(false);

        auto *model = place<LXCCModelSelectView>(card, {18, 190, 320, 31});
        model->setBuiltInModels({QStringLiteral("qwen-max"), QStringLiteral("qwen-plus")});
        model->setText(QStringLiteral("qwen-plus"));
        auto *direct = place<LXCCModelSelectView>(card, {358, 190, 320, 31});
        direct->setAllowsDirectEntry(true);
        direct->textField()->setPlaceholderText(QStringLiteral("输入模型名称"));

        auto *emptyArea = place<LXCCResizableTextAreaView>(card, {18, 236, 320, 110});
        emptyArea->setPlaceholder(QStringLiteral("描述这个风格应该如何润色文本"));
        area = place<LXCCResizableTextAreaView>(card, {358, 236, 320, 110});
        QString prompt;
        for (int i = 1; i <= 12; ++i)
            prompt += QStringLiteral("第 %1 行：保留原意，修正错别字与标点。\n").arg(i);
        area->setText(prompt);

        scroll = place<LXCCScrollView>(card, {18, 362, 660, 156});
        // The list has no parent until setDocumentView takes it. Twenty labels 30 apart from y 6
        // reach 576, inside the 600 height and well past the 156-high viewport, so the view has
        // room to scroll.
        auto *list = new LXCCFlippedView;
        list->resize(660, 600);
        for (int i = 0; i < 20; ++i)
            LXCCLabel(QStringLiteral("滚动内容第 %1 行").arg(i + 1), {12, 6.0 + 30 * i, 300, 20}, 13,
                      QFont::Normal, LXCCPrimaryText())
                ->setParent(list);
        scroll->setDocumentView(list);
        LXCCLayer(scroll, LXCCInsetColor(), 9, LXCCBorderStrong(), 0.5);
    }

    LXCCWindow window;
    LXCCInputView *revealed = nullptr;
    LXCCInputView *search = nullptr;
    LXCCResizableTextAreaView *area = nullptr;
    LXCCScrollView *scroll = nullptr;
};

// Reads the render folder from the environment and creates it when set. An empty result means
// nothing is saved.
QString renderFolder() {
    const QString folder = qEnvironmentVariable("BRINDLECOVE_RENDER_DIR");
    if (!folder.isEmpty())
        QDir().mkpath(folder);
    return folder;
}

// Files are named name-mode-scale, e.g. name-dark-2x.png. An empty folder writes nothing.
void saveRender(const QImage &image, const QString &folder, const QString &name, bool dark, double scale) {
    if (!folder.isEmpty())
        image.save(QDir(folder).filePath(
            QStringLiteral("%1-%2-%3x.png").arg(name).arg(dark ? "dark" : "light").arg(int(scale))));
}

// The form controls, the entry sheet with a rejected entry and the confirmation alert, in
// light and dark at 1x and 2x; written as PNG when BRINDLECOVE_RENDER_DIR is set.
TEST(GalleryRender, FormControlsSheetAndAlertLightAndDark) {
    // Focus on the search field, scroll position 120 and the pointer over the scroll view are set
    // once, so every pass shows the focused field and the overlay knob.
    FormsGallery gallery;
    gallery.window.show();
    QApplication::setActiveWindow(&gallery.window);
    gallery.search->plainField()->setFocus(Qt::TabFocusReason);
    gallery.scroll->verticalScrollBar()->setValue(120);
    kittest::enter(gallery.scroll);

    // The validator lambda returns a rejection message for any entry, so saveEntry below is
    // rejected and the sheet renders its error state.
    LXCCCustomEntryPanel *panel = LXCCBeginCustomEntrySheet(
        &gallery.window, QStringLiteral("添加自定义模型"),
        QStringLiteral("输入模型名称，保存后会加入当前渠道的模型列表。"),
        QStringLiteral("例如：my-model-name"),
        [](const QString &) { return QStringLiteral("这个模型已经在列表中。"); }, nullptr);
    panel->entryField()->setText(QStringLiteral("qwen-max"));
    panel->saveEntry();
    // A destructive confirmation is opened as a sheet on the same window, with nullptr passed
    // where a handler would go.
    LXCCAlert *alert = LXCCDestructiveConfirmationAlert(
        QStringLiteral("移除自定义模型？"),
        QStringLiteral("“my-model”将从当前模型列表中移除。需要时可以重新添加。"), QStringLiteral("移除"));
    alert->beginSheetModalForWindow(&gallery.window, nullptr);

    const QString folder = renderFolder();
    for (const AppearanceMode mode : {AppearanceMode::Light, AppearanceMode::Dark}) {
        kittest::AppearanceScope appearance(mode);
        const bool dark = mode == AppearanceMode::Dark;
        for (const double scale : {1.0, 2.0}) {
            SCOPED_TRACE(std::string(dark ? "dark" : "light") + (scale > 1 ? " 2x" : " 1x"));
            const QImage image = kittest::render(&gallery.window, scale);
            saveRender(image, folder, QStringLiteral("controlcenter-kit-forms"), dark, scale);
            saveRender(kittest::render(panel, scale), folder, QStringLiteral("controlcenter-kit-entry-sheet"),
                       dark, scale);
            saveRender(kittest::render(alert, scale), folder, QStringLiteral("controlcenter-kit-alert"), dark,
                       scale);
            // The knob rect is mapped from the scroller into window coordinates, then scaled, to
            // sample its centre in this render.
            const QRectF knob = LXCCOverlayKnobRect(gallery.scroll->verticalScroller()->knobRect());
            const QPointF knobCentre =
                gallery.scroll->verticalScroller()->mapTo(&gallery.window, knob.center());
            EXPECT_GT(image.pixelColor((knobCentre * scale).toPoint()).red(), 150) << "the knob shows";
        }
    }
    // Both the sheet and the alert are closed before the gallery goes out of scope.
    panel->cancelEntry();
    alert->reject();
}

// Renders the gallery in light and dark at 1x and 2x. With BRINDLECOVE_RENDER_DIR set the
// images are written there as PNG for a person to compare with the intended look.
TEST(GalleryRender, EveryControlInItsStatesLightAndDark) {
    Gallery gallery;
    gallery.window.show();
    QApplication::setActiveWindow(&gallery.window);
    // Tab focus on the history filter puts it into its focused state for every render.
    gallery.filter->setFocus(Qt::TabFocusReason);
    const QString folder = qEnvironmentVariable("BRINDLECOVE_RENDER_DIR");
    if (!folder.isEmpty())
        QDir().mkpath(folder);
    for (const AppearanceMode mode : {AppearanceMode::Light, AppearanceMode::Dark}) {
        kittest::AppearanceScope appearance(mode);
        const bool dark = mode == AppearanceMode::Dark;
        for (const double scale : {1.0, 2.0}) {
            SCOPED_TRACE(std::string(dark ? "dark" : "light") + (scale > 1 ? " 2x" : " 1x"));
            const QImage image = kittest::render(&gallery.window, scale);
            if (!folder.isEmpty())
                image.save(QDir(folder).filePath(QStringLiteral("controlcenter-kit-%1-%2x.png")
                                                     .arg(dark ? "dark" : "light")
                                                     .arg(int(scale))));
            // (6, 11.5) lies left of centre in the 38×23 on switch, on the track outside the knob
            // at x 17–36, so it must show the accent resolved for the mode.
            const QPointF track = gallery.onSwitch->mapTo(&gallery.window, QPointF(6, 11.5));
            EXPECT_EQ(image.pixelColor((track * scale).toPoint()), LXCCAccent().resolved(dark));
            // The bottom-right pixel (979,699), scaled, must be fully opaque.
            const QPointF corner = QPointF(979, 699) * scale;
            EXPECT_EQ(image.pixelColor(corner.toPoint()).alpha(), 255) << "the window is opaque";
            // (6,16) is inside the 84×32 primary face near its left edge and clear of the title,
            // so it shows the accent fill.
            const QPointF face = gallery.primary->mapTo(&gallery.window, QPointF(6, 16));
            EXPECT_EQ(image.pixelColor((face * scale).toPoint()), LXCCAccent().resolved(dark));
        }
    }
}

} // namespace
