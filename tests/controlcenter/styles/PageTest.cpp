/*
 * Tests the polish styles page of the control center against the stored style settings. A fixture
 * shows the page in a controller harness. Each case writes the settings, posts
 * LXPostPolishStyleDidChange and processes events so the page rebuilds, then reads the result
 * back: selection flags, label texts, geometries and the current-style line. A derived fixture
 * passes in an ApplyingTarget, which records each style action and applies it to the settings, so
 * tests can compare the calls with what was stored. Without that target the page writes the
 * settings itself. The last tests render rows, the page and the editor, and save the images only
 * when an environment folder is named.
 */
#include "controlcenter/ControlCenterTestSupport.h"
#include "controlcenter/LXControlCenterPageIdentifier.h"
#include "controlcenter/dictionary/LXCCDictionaryIconButton.h"
#include "controlcenter/layout/LXCCAdaptiveLayout.h"
#include "controlcenter/styles/LXCCPolishStyleCards.h"
#include "controlcenter/styles/LXCCPolishStyleEditorPanel.h"
#include "controlcenter/styles/LXCCPolishStylesPage.h"
#include "kit/KitTestSupport.h"
#include "kit/LXCCAppearance.h"
#include "kit/LXCCConfirmationAlert.h"
#include "kit/LXCCHoverButton.h"
#include "kit/LXCCInputView.h"
#include "kit/LXCCLabel.h"
#include "kit/LXCCResizableTextAreaView.h"
#include "kit/LXCCScrollView.h"
#include "platform/Defaults.h"
#include "settings/LXCustomPolishStyles.h"
#include "settings/LXPolishPrompts.h"
#include "settings/LXSettingsKeys.h"
#include "support/EventLoop.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

// Decodes a UTF-8 literal, which the expected titles, names and lines need because they hold
// non-ASCII text.
QString u(const char *text) {
    return QString::fromUtf8(text);
}

// Builds a style map with the keys the stored list uses: id, name, prompt (a fixed default text
// unless given) and an empty examples list.
QVariantMap style(const QString &id, const QString &name,
                  const QString &prompt = QStringLiteral("整理成书面语")) {
    return {{QStringLiteral("id"), id},
            {QStringLiteral("name"), name},
            {QStringLiteral("prompt"), prompt},
            {QStringLiteral("examples"), QVariantList()}};
}

// Stores the styles, the level and the selected id as the settings layer keeps them.
void store(const QVariantList &styles, int level, const QString &selected = QString()) {
    platform::Defaults &defaults = platform::Defaults::standard();
    defaults.set(LXCustomPolishStylesKey, styles);
    defaults.set(LXPolishLevelDefaultsKey, level);
    // A null QString, which is the default, removes the key instead of storing an id, so a case
    // can stand for a user who has no custom style selected.
    if (selected.isNull())
        defaults.remove(LXSelectedCustomPolishStyleIDKey);
    else
        defaults.set(LXSelectedCustomPolishStyleIDKey, selected);
}

// The ids and names share the index: styles(3) gives s0, s1 and s2, named 风格0 to 风格2. That is why
// selecting s1 shows 风格1 in the tests below.
QVariantList styles(int count) {
    QVariantList list;
    for (int i = 0; i < count; ++i)
        list << style(QStringLiteral("s%1").arg(i), QStringLiteral("风格%1").arg(i));
    return list;
}

// The style actions as the application answers them: through the settings, recorded.
class ApplyingTarget : public LXControlCenterActionTarget, public LXControlCenterPolishStyleActions {
public:
    // Records the call before applying it, so tests can check the order of actions, for example
    // "level 2" before "custom <id>".
    void selectPolishLevel(int level) override {
        calls << QStringLiteral("level %1").arg(level);
        LXSelectPresetPolishStyle(level);
    }
    // The recorded text is "custom " followed by the id, which the tests rebuild the same way to
    // compare.
    void selectCustomPolishStyle(const QString &id) override {
        calls << QStringLiteral("custom ") + id;
        LXSelectCustomPolishStyle(id);
    }
    QStringList calls;
};

// The page in a controller whose window counts as shown (so style changes rebuild the page),
// never on screen.
class StylesPageTest : public testing::Test {
protected:
    // With no target (nullptr) the harness has no application style actions. The page then stores
    // the choices directly, as WithoutTheApplicationChoicesAreStoredDirectly checks.
    explicit StylesPageTest(LXControlCenterActionTarget *target = nullptr) : harness(target) {}

    // The appearance mode is global and the render test leaves it dark, so every test ends by
    // going back to light.
    void TearDown() override { LXCCSetAppearanceMode(platform::AppearanceMode::Light); }

    // Processing events after showPage lets the page build before the test looks for its views.
    void show() {
        harness.controller->showPage(LXCCPagePolishStyles);
        QCoreApplication::processEvents();
    }
    QWidget *view() const { return harness.controller->page(LXCCPagePolishStyles); }
    LXCCPolishStylesPage *page() const {
        return dynamic_cast<LXCCPolishStylesPage *>(harness.controller->pageObject(LXCCPagePolishStyles));
    }
    // qobject_cast yields nullptr when the view found is not a View, so callers that need the view
    // ASSERT on it first.
    template <typename View = QWidget> View *find(const QString &identifier) const {
        return qobject_cast<View *>(LXCCSubviewWithIdentifier(view(), identifier));
    }
    QList<LXCCPolishStylePresetCard *> presets() const {
        return view()->findChildren<LXCCPolishStylePresetCard *>();
    }
    QList<LXCCPolishStyleCustomRow *> customs() const {
        return view()->findChildren<LXCCPolishStyleCustomRow *>();
    }
    LXCCCurrentPolishStyleLine *currentLine() const {
        return find<LXCCCurrentPolishStyleLine>(QStringLiteral("polish-style-current-selection"));
    }
    // "1" per selected card, presets first.
    QString selection() const {
        // For three presets and two custom rows, with the second preset selected, this gives
        // "010|00". The string's length also pins down how many cards there are.
        QString flags;
        for (const auto *card : presets())
            flags += card->isSelected() ? QLatin1Char('1') : QLatin1Char('0');
        flags += QLatin1Char('|');
        for (const auto *card : customs())
            flags += card->isSelected() ? QLatin1Char('1') : QLatin1Char('0');
        return flags;
    }
    QStringList labelTexts() const {
        QStringList texts;
        for (const QLabel *label : view()->findChildren<QLabel *>())
            texts << label->text();
        return texts;
    }
    // A click in the middle of a card or tile, then the rebuild it may cause.
    void click(QWidget *control) {
        kittest::click(control, QRectF(control->rect()).center());
        QCoreApplication::processEvents();
    }
    void clickButton(QAbstractButton *button) {
        button->click();
        QCoreApplication::processEvents();
    }
    LXCCPolishStyleEditorPanel *editor() const { return page()->editorPanel(); }
    // Button 0 confirms and button 1 declines. A failed ASSERT here only returns from this helper,
    // so the test goes on running after it.
    void answer(bool confirm) {
        LXCCAlert *alert = page()->deleteAlert();
        ASSERT_NE(alert, nullptr);
        ASSERT_TRUE(alert->isVisible());
        alert->buttons().value(confirm ? 0 : 1)->click();
        QCoreApplication::processEvents();
    }
    QString storedSelection() const { return LXSelectedCustomPolishStyleIdentifier(); }

    cctest::Harness harness;
};

// Only the title function is checked, with no page shown. Level 7 expects the same title as level
// 2. Level 11 with s1 selected names the custom style alone. Level 11 with the id gone or unset
// expects the same title as level 1.
TEST_F(StylesPageTest, TheCurrentStyleTitleNamesTheSelectedCustomStyleElseThePreset) {
    const struct {
        int level;
        QString selected;
        QString title;
    } cases[] = {
        {2, QString(), u("风格2 · 整理")},
        {3, QStringLiteral("s1"), u("风格3 · 结构")},
        {7, QString(), u("风格2 · 整理")},
        {11, QStringLiteral("s1"), u("风格1")},
        // The selected style is gone.
        {11, QStringLiteral("gone"), u("风格1 · 自然")},
        {11, QString(), u("风格1 · 自然")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.level);
        store(styles(3), c.level, c.selected);
        EXPECT_EQ(LXCCCurrentPolishStyleTitle(), c.title);
    }
}

// The page is shown once and reused for every case, so each case checks a rebuild after
// LXPostPolishStyleDidChange, not a first build.
TEST_F(StylesPageTest, ExactlyTheStoredStylesCardIsSelectedAndTheLineNamesIt) {
    const struct {
        int level;
        QString selected;
        QString flags;
        QString line;
    } cases[] = {
        {1, QString(), QStringLiteral("100|00"), u("当前使用：风格1 · 自然")},
        {3, QStringLiteral("s1"), QStringLiteral("001|00"), u("当前使用：风格3 · 结构")},
        {11, QStringLiteral("s1"), QStringLiteral("000|01"), u("当前使用：风格1")},
        {11, QStringLiteral("gone"), QStringLiteral("000|00"), u("当前使用：风格1 · 自然")},
    };
    show();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.flags.toStdString());
        // styles(2) means two custom rows, which is why each flag string ends with two digits
        // after the bar.
        store(styles(2), c.level, c.selected);
        LXPostPolishStyleDidChange();
        QCoreApplication::processEvents();
        EXPECT_EQ(selection(), c.flags);
        EXPECT_EQ(currentLine()->text(), c.line);
        // mid(5) drops the five-character "当前使用：" prefix, so title() is expected to be just the
        // style's name.
        EXPECT_EQ(currentLine()->title(), c.line.mid(5));
    }
}

// Each '\n' becomes a space and '\r' stays as it is: "a\r\nb" previews as "a\r b". An empty prompt
// previews as an empty string.
TEST_F(StylesPageTest, PromptsArePreviewedOnOneLine) {
    const struct {
        QString prompt;
        QString preview;
    } cases[] = {
        {QStringLiteral("第一行\n第二行\n"), QStringLiteral("第一行 第二行 ")},
        {QStringLiteral("a\r\nb"), QStringLiteral("a\r b")},
        {QString(), QStringLiteral("")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LXCCPolishStylePromptPreview(c.prompt), c.preview) << c.prompt.toStdString();

    store({style(QStringLiteral("a"), QStringLiteral("多行"), QStringLiteral("第一行\n第二行"))}, 1);
    show();
    ASSERT_EQ(customs().size(), 1);
    // The row's subtitle and tooltip both use the one-line preview of the stored prompt.
    EXPECT_EQ(customs().first()->subtitleText(), QStringLiteral("第一行 第二行"));
    EXPECT_EQ(customs().first()->toolTip(), QStringLiteral("第一行 第二行"));
}

// The add tile takes a grid slot, so rows = count / 3 + 1. For example, 5 styles give 2 rows and 6
// give 3. Each row is 132 high with 12 between rows: 132, 276, 420. The page scrolls only from the
// third row.
TEST_F(StylesPageTest, TheCustomGridGrowsByRowsOfThreeAndThePageScrollsFromTheThirdRow) {
    const struct {
        int count;
        int rows;
        double gridHeight;
        double documentHeight;
        bool scrolls;
        const char *title;
    } cases[] = {
        {0, 1, 132, 531, false, "自定义风格"},     {2, 1, 132, 531, false, "自定义风格 · 2"},
        {3, 2, 276, 531, false, "自定义风格 · 3"}, {5, 2, 276, 531, false, "自定义风格 · 5"},
        {6, 3, 420, 638, true, "自定义风格 · 6"},  {8, 3, 420, 638, true, "自定义风格 · 8"},
    };
    show();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.count);
        // The metrics are checked as a pure function first, and then against the geometry the
        // rebuilt page actually has.
        const LXCCPolishStylesPageMetrics metrics = LXCCPolishStylesPageMetricsFor(c.count);
        EXPECT_EQ(metrics.rows, c.rows);
        EXPECT_EQ(metrics.customGridHeight, c.gridHeight);
        EXPECT_EQ(metrics.documentHeight, c.documentHeight);
        EXPECT_EQ(metrics.scrolls, c.scrolls);

        store(styles(c.count), 1);
        LXPostPolishStyleDidChange();
        QCoreApplication::processEvents();
        QWidget *grid = find(QStringLiteral("polish-style-custom-grid"));
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->geometry(), QRect(30, 200, 696, int(c.gridHeight)));
        auto *scrollView = view()->findChild<LXCCPolishStylesScrollView *>();
        // Built 531 high, then stretched with the page to the window's content height.
        EXPECT_EQ(scrollView->geometry(), QRect(0, 83, 756, view()->height() - 83));
        // The document widget is never shorter than the scroll view, so with few rows it fills the
        // visible height instead of being 531 high.
        EXPECT_EQ(scrollView->widget()->height(), std::max(c.documentHeight, double(scrollView->height())));
        EXPECT_EQ(scrollView->hasVerticalScroller(), c.scrolls);
        EXPECT_TRUE(labelTexts().contains(u(c.title)));
        EXPECT_EQ(customs().size(), c.count);
        QWidget *add = find(QStringLiteral("polish-style-add-action"));
        // The add tile sits in the slot after the last style. For 5 styles: x = (5 % 3) * 236 =
        // 472 and y = (5 / 3) * 144 = 144.
        EXPECT_EQ(add->geometry(), QRect((c.count % 3) * 236, (c.count / 3) * 144, 224, 132));
        if (c.count > 4) {
            EXPECT_EQ(customs()[4]->geometry(), QRect(236, 144, 224, 132));
        }
    }
    // The preset grid uses the same 224-wide cards on the 236 step as the custom grid, so the
    // third preset starts at x = 472.
    EXPECT_EQ(find(QStringLiteral("polish-style-preset-grid"))->geometry(), QRect(30, 20, 696, 132));
    EXPECT_EQ(presets()[2]->geometry(), QRect(472, 0, 224, 132));
}

// Forty repeats of one character followed by a two-character ending overflow the 320-wide line.
// The cut has to keep the ending, which is the test's point.
TEST_F(StylesPageTest, AVeryLongNameIsCutAtItsStartSoItsEndStaysVisible) {
    const QString name = QString(40, QChar(u'长')) + QStringLiteral("结尾");
    store({style(QStringLiteral("a"), name)}, 11, QStringLiteral("a"));
    show();
    LXCCCurrentPolishStyleLine *line = currentLine();
    EXPECT_EQ(line->geometry(), QRect(406, 37, 320, 18));
    const QString shown = line->shownText();
    EXPECT_TRUE(shown.startsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("结尾")));
    // accentLength counts the shown characters of the name, so a two-character name such as 短名
    // gives 2.
    EXPECT_EQ(line->accentLength(), shown.size() - 1); // all but the ellipsis is the name

    // After the store, the change is posted again so the page rebuilds with the short name before
    // the line is read.
    store({style(QStringLiteral("a"), QStringLiteral("短名"))}, 11, QStringLiteral("a"));
    LXPostPolishStyleDidChange();
    QCoreApplication::processEvents();
    EXPECT_EQ(currentLine()->shownText(), u("当前使用：短名"));
    EXPECT_EQ(currentLine()->accentLength(), 2);
}

// Add, edit, select and delete through the page against the stored styles, with the
// application answering the style actions.
struct ApplyingTargetHolder {
    ApplyingTarget target;
};
// Base classes are built in declaration order and destroyed in reverse. The holder's target
// therefore also outlives the harness that points at it.
class StylesPageWithApplicationTest : protected ApplyingTargetHolder, public StylesPageTest {
protected:
    // The target is made before the controller that holds it.
    StylesPageWithApplicationTest() : StylesPageTest(&target) {}
};

TEST_F(StylesPageWithApplicationTest, AddEditSelectAndDeleteAStyle) {
    show();
    // Add: the tile opens the editor; a cancel stores nothing.
    click(find(QStringLiteral("polish-style-add-action")));
    ASSERT_NE(editor(), nullptr);
    clickButton(editor()->cancelButton());
    // Cancelling the editor leaves the stored list empty, while the editor still opened.
    EXPECT_TRUE(LXCustomPolishStyles().isEmpty());

    click(find(QStringLiteral("polish-style-add-action")));
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->editorTitleLabel()->text(), u("添加自定义风格"));
    // The name and the raw example carry outer spaces, which the stored values are expected to
    // lack, so saving trims them.
    editor()->nameInput()->setText(QStringLiteral(" 会议纪要 "));
    editor()->promptInput()->textView()->setPlainText(QStringLiteral("整理成纪要"));
    clickButton(editor()->addExampleButton());
    editor()->exampleEditors().first().raw->setText(QStringLiteral(" 嗯 明天开会 "));
    editor()->exampleEditors().first().expected->setText(QStringLiteral("明天开会。"));
    clickButton(editor()->saveButton());

    const QVariantList stored = LXCustomPolishStyles();
    ASSERT_EQ(stored.size(), 1);
    const QVariantMap added = stored.first().toMap();
    const QString id = added.value(QStringLiteral("id")).toString();
    EXPECT_EQ(added.value(QStringLiteral("name")), QStringLiteral("会议纪要"));
    EXPECT_EQ(added.value(QStringLiteral("examples")),
              QVariantList{QVariantMap({{QStringLiteral("rawText"), QStringLiteral("嗯 明天开会")},
                                        {QStringLiteral("expectedOutput"), QStringLiteral("明天开会。")}})});
    // Saving a new style makes exactly one action call, which selects the new id. The stored level
    // then becomes the custom level.
    EXPECT_EQ(target.calls, QStringList{QStringLiteral("custom ") + id});
    EXPECT_EQ(LXStoredPolishStyleLevel(), LXPolishStyleCustomLevel);
    EXPECT_EQ(selection(), QStringLiteral("000|1"));
    EXPECT_EQ(customs().first()->nameText(), QStringLiteral("会议纪要"));
    EXPECT_TRUE(labelTexts().contains(u("自定义风格 · 1")));
    EXPECT_EQ(currentLine()->text(), u("当前使用：会议纪要"));

    // Edit keeps the id and the examples shown.
    clickButton(customs().first()->editButton());
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->editorTitleLabel()->text(), u("编辑自定义风格"));
    EXPECT_EQ(editor()->exampleEditors().size(), 1);
    editor()->nameInput()->setText(QStringLiteral("周会纪要"));
    clickButton(editor()->saveButton());
    ASSERT_EQ(LXCustomPolishStyles().size(), 1);
    EXPECT_EQ(LXCustomPolishStyles().first().toMap().value(QStringLiteral("id")), id);
    EXPECT_EQ(customs().first()->nameText(), QStringLiteral("周会纪要"));

    // A second style, then choices: a preset, then the first style again.
    LXUpsertCustomPolishStyleWithExamples(QString(), QStringLiteral("邮件"), QStringLiteral("写成邮件"));
    QCoreApplication::processEvents();
    EXPECT_EQ(selection(), QStringLiteral("000|01"));
    target.calls.clear();
    // Clicking the second preset card sends "level 2", so a card's level is its index plus one.
    click(presets()[1]);
    EXPECT_EQ(selection(), QStringLiteral("010|00"));
    click(customs().first());
    EXPECT_EQ(target.calls, (QStringList{QStringLiteral("level 2"), QStringLiteral("custom ") + id}));
    EXPECT_EQ(selection(), QStringLiteral("000|10"));

    // Delete asks first; declining keeps it, confirming falls back to the first preset.
    clickButton(customs().first()->deleteButton());
    // The confirmation text names the style being deleted (周会纪要 at this point).
    EXPECT_EQ(page()->deleteAlert()->informativeText(), u("“周会纪要”及其提示词将被删除，删除后无法恢复。"));
    answer(false);
    EXPECT_EQ(LXCustomPolishStyles().size(), 2);
    clickButton(customs().first()->deleteButton());
    answer(true);
    ASSERT_EQ(LXCustomPolishStyles().size(), 1);
    // Deleting the selected style leaves no selection and falls back to level 1.
    EXPECT_EQ(LXStoredPolishStyleLevel(), 1);
    EXPECT_EQ(storedSelection(), QString());
    EXPECT_EQ(selection(), QStringLiteral("100|0"));
    EXPECT_EQ(customs().first()->nameText(), QStringLiteral("邮件"));
}

// An unknown or null id opens no editor and no alert, and deletes nothing.
TEST_F(StylesPageWithApplicationTest, ActionsForStylesThatAreGoneDoNothing) {
    store(styles(1), 1);
    show();
    LXCCPolishStylesPage *stylesPage = page();
    stylesPage->editCustomPolishStyle(QStringLiteral("gone"));
    stylesPage->editCustomPolishStyle(QString());
    stylesPage->deleteCustomPolishStyle(QStringLiteral("gone"));
    EXPECT_EQ(stylesPage->editorPanel(), nullptr);
    EXPECT_EQ(stylesPage->deleteAlert(), nullptr);
    EXPECT_EQ(LXCustomPolishStyles().size(), 1);
}

TEST_F(StylesPageWithApplicationTest, TheMenuEntryShowsThePageAndThenOpensTheEditorForANewStyle) {
    harness.controller->showAddCustomPolishStyleEditor();
    EXPECT_EQ(harness.controller->currentPageIdentifier(), LXCCPagePolishStyles);
    // The page switch happens at once, but the editor opens only on a later event loop turn, so it
    // is still nullptr here.
    EXPECT_EQ(editor(), nullptr); // on the next turn
    QCoreApplication::processEvents();
    ASSERT_NE(editor(), nullptr);
    EXPECT_TRUE(editor()->isVisible());
    // An empty style identifier marks the editor as adding a new style, not editing one.
    EXPECT_EQ(editor()->styleIdentifier(), QStringLiteral(""));
}

// Without the application's style actions the choices go straight to the settings.
TEST_F(StylesPageTest, WithoutTheApplicationChoicesAreStoredDirectly) {
    store(styles(2), 1);
    show();
    // With no target, the third preset click writes level 3 itself and the custom click writes the
    // custom level and id s1.
    click(presets()[2]);
    EXPECT_EQ(LXStoredPolishStyleLevel(), 3);
    EXPECT_EQ(selection(), QStringLiteral("001|00"));
    click(customs()[1]);
    EXPECT_EQ(LXStoredPolishStyleLevel(), LXPolishStyleCustomLevel);
    EXPECT_EQ(storedSelection(), QStringLiteral("s1"));
    EXPECT_EQ(selection(), QStringLiteral("000|01"));
    EXPECT_EQ(harness.beeps, 0);
}

// The page with no custom style and with five, and the editor with two examples, light and
// dark, written to $BRINDLECOVE_RENDER_DIR when it is set.
// Pixels of strong colour: an emoji drawn in colour has many, text and an empty box none.
int colouredPixels(const QImage &image) {
    // Checks every pixel. Both HSV saturation and value must be above 0.5, so grey text, dark
    // pixels and pale tints are not counted.
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            if (colour.hsvSaturationF() > 0.5 && colour.valueF() > 0.5)
                ++count;
        }
    return count;
}

TEST_F(StylesPageTest, AStyleNamedWithAnEmojiShowsTheEmojiNotABox) {
    store({style(QStringLiteral("a"), u("小红书文案 ✨")), style(QStringLiteral("b"), u("小红书文案"))}, 2);
    show();
    ASSERT_EQ(customs().size(), 2);
    ASSERT_EQ(customs()[0]->nameText(), u("小红书文案 ✨"));
    const QImage withEmoji = kittest::render(customs()[0], 2);
    const QImage without = kittest::render(customs()[1], 2);
    // The two rows differ only by the emoji, so the emoji row needs more than 40 extra strongly
    // coloured pixels.
    EXPECT_GT(colouredPixels(withEmoji), colouredPixels(without) + 40);
    const QString folder = qEnvironmentVariable("BRINDLECOVE_RENDER_DIR");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        withEmoji.save(QDir(folder).filePath(QStringLiteral("polish-style-emoji-name.png")));
    }
}

TEST_F(StylesPageTest, RendersThePageAndTheEditorLightAndDark) {
    const QString folder = qEnvironmentVariable("BRINDLECOVE_RENDER_DIR");
    auto save = [&folder](const QImage &image, const QString &name) {
        EXPECT_FALSE(image.isNull());
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            image.save(QDir(folder).filePath(name + QStringLiteral(".png")));
        }
    };
    QVariantList five;
    const char *names[] = {"会议纪要", "邮件回复", "小红书文案 ✨", "Slack 消息",
                           "一个特别特别长的自定义风格名字用来看看截断"};
    const char *prompts[] = {"把口述整理成会议纪要：议题、结论、待办分条列出。",
                             "写成礼貌简洁的邮件回复，\n保留原意。", "按完成、进行中、计划三段整理。",
                             "Keep it short and casual, no headings.", "短"};
    for (int i = 0; i < 5; ++i)
        five << style(QStringLiteral("r%1").arg(i), u(names[i]), u(prompts[i]));
    show();
    for (bool dark : {false, true}) {
        const QString suffix = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        LXCCSetAppearanceMode(dark ? platform::AppearanceMode::Dark : platform::AppearanceMode::Light);
        // An empty list at level 2 gives the page with no custom style, which is rendered as the
        // first image.
        store({}, 2);
        LXPostPolishStyleDidChange();
        QCoreApplication::processEvents();
        save(kittest::render(harness.controller->window(), 2),
             QStringLiteral("polish-styles-empty") + suffix);
        store(five, 11, QStringLiteral("r1"));
        LXPostPolishStyleDidChange();
        QCoreApplication::processEvents();
        // The row's buttons fade in on hover, so the loop waits for full opacity before rendering.
        kittest::enter(customs()[0]);
        ASSERT_TRUE(runUntil([this] { return customs()[0]->actionOpacity() == 1; })); // its buttons show
        save(kittest::render(harness.controller->window(), 2), QStringLiteral("polish-styles-five") + suffix);

        // A panel built directly from the first style's map, outside the page, so it can be sized
        // and rendered by itself.
        LXCCPolishStyleEditorPanel panel(five[0].toMap());
        panel.promptInput()->setText(u("把口述整理成会议纪要：\n1. 议题\n2. 结论\n3. 待办"));
        panel.addExample();
        panel.addExample();
        panel.exampleEditors()[0].raw->setText(u("嗯那个明天下午三点我们开个会讨论一下预算"));
        panel.exampleEditors()[0].expected->setText(u("议题：预算讨论\n时间：明天 15:00"));
        panel.exampleEditors()[1].raw->setText(u("就是说小王负责出方案然后周五前给我"));
        panel.saveEditor(); // the second example lacks its output
        // The size is fixed so the light and dark images have the same dimensions.
        panel.resize(720, 780);
        QCoreApplication::processEvents();
        save(kittest::render(&panel, 2), QStringLiteral("polish-style-editor") + suffix);
    }
}

} // namespace
