/*
 * Each test fills a TestStore or the metrics records, builds a classic window controller over it,
 * and changes its state through the controller's own calls. It then renders the window with
 * renderAndKeep and checks the image size and sampled pixels. The pixel positions are where the
 * save button and plain fills land at the asserted window sizes, so a layout change that moves
 * them fails the checks.
 */
#include "ClassicTestSupport.h"

#include "classic/LXClassicFormWidgets.h"
#include "classic/LXConnectionTestButton.h"
#include "classic/LXDeveloperLinkView.h"
#include "classic/LXMetricsWindowController.h"
#include "classic/LXPersonalDictionaryWindowController.h"
#include "classic/LXSettingsWindowController.h"
#include "pipeline/LXMetricsFile.h"
#include "settings/LXSettingsKeys.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

// Renders every classic window in its states. With BRINDLECOVE_RENDER_DIR set the images
// are kept there to be looked at; the checks here are the colours the drawing puts where a
// user sees them.
namespace {

using classictest::renderAndKeep;
using classictest::TestStore;

// Accepts a range rather than one colour, so antialiasing and small shade differences in the
// accent still pass.
bool isAccentBlue(const QColor &color) {
    return color.red() < 30 && color.green() > 100 && color.green() < 140 && color.blue() > 230;
}

TEST(ClassicRender, SettingsWindowInItsStates) {
    auto store = std::make_shared<TestStore>();
    store->set(LXTranscribeProviderDefaultsKey, QStringLiteral("openai"));
    store->set(LXChatProviderDefaultsKey, QStringLiteral("comfly"));
    // Asserted, so the renders below never run without the stored transcription key.
    ASSERT_TRUE(store->setCredential(QStringLiteral("sk-transcribe-0123456789"), QStringLiteral("openai"),
                                     LXProviderCredentialPurposeTranscribe, nullptr));
    LXSettingsWindowController controller(store);
    QImage image = renderAndKeep(controller.window(), QStringLiteral("classic-settings"));
    // The sampled pixels below assume this exact size.
    ASSERT_EQ(image.size(), QSize(640, 610));
    EXPECT_TRUE(isAccentBlue(image.pixelColor(565, 569)));                  // "保存"
    EXPECT_EQ(image.pixelColor(20, 300).name(), QStringLiteral("#fbfbfc")); // the window's fill

    // Revealed key, custom level with its editor, and the test button's states.
    store->set(LXCustomPolishPromptDefaultsKey, QStringLiteral("保留口语风格，只修正错别字和标点。"));
    // Level 11 with a custom prompt shows the prompt editor. The window grows from 610 to 718
    // high, and the save button's sampled y moves by the same 108, from 569 to 677.
    store->set(LXPolishLevelDefaultsKey, 11);
    LXSettingsWindowController custom(store);
    custom.toggleAPIKeyVisibility(custom.transcribeSection());
    custom.transcribeSection().connectionTestButton->setConnectionState(LXConnectionTestButton::Succeeded);
    custom.chatSection().connectionTestButton->setConnectionState(LXConnectionTestButton::Failed,
                                                                  QStringLiteral("401"));
    image = renderAndKeep(custom.window(), QStringLiteral("classic-settings-custom-level"));
    ASSERT_EQ(image.size(), QSize(640, 718));
    EXPECT_TRUE(isAccentBlue(image.pixelColor(565, 677)));
    custom.chatSection().connectionTestButton->setConnectionState(LXConnectionTestButton::Testing);
    // Five ticks move the spinner off its first frame before the button is rendered on its own.
    for (int i = 0; i < 5; ++i)
        custom.chatSection().connectionTestButton->tickSpinner();
    renderAndKeep(custom.chatSection().connectionTestButton, QStringLiteral("classic-connection-testing"));

    // The developer link under the pointer: a darker pill and its address below it.
    auto *link = controller.contentView()->findChild<LXDeveloperLinkView *>();
    ASSERT_NE(link, nullptr);
    // Enters the link as a pointer would, so the render shows its hover look and the address
    // label.
    classictest::enter(link);
    image = renderAndKeep(controller.window(), QStringLiteral("classic-settings-link-hover"));
    EXPECT_TRUE(link->urlLabel()->isVisible());
}

TEST(ClassicRender, DictionaryWindow) {
    auto store = std::make_shared<TestStore>();
    // The list mixes plain words, # and // comment lines, and both -> and => mappings.
    store->set(
        LXPersonalDictionaryKey,
        QStringLiteral("Brindlecove\nQwen\n# 模型名\nDeepSeek\n千问 -> Qwen\n// 旧写法\n克劳德 => Claude"));
    LXPersonalDictionaryWindowController controller(store);
    // Unsaved text in the entry field is rendered too.
    controller.entryField()->setText(QStringLiteral("豆包 -> Doubao"));
    const QImage image = renderAndKeep(controller.window(), QStringLiteral("classic-dictionary"));
    ASSERT_EQ(image.size(), QSize(640, 560));
    EXPECT_TRUE(isAccentBlue(image.pixelColor(565, 519)));                   // "保存"
    EXPECT_EQ(image.pixelColor(300, 350).name(), QStringLiteral("#ffffff")); // inside the editor
}

TEST(ClassicRender, SpeedRecordWindow) {
    QVariantList rows;
    for (int i = 0; i < 6; ++i) {
        // Six rows that vary by index. Row 3 has a null paste result, row 4 is a failure with its
        // error, and the model and timings change so each column holds distinct values.
        rows.append(QVariantMap{
            {QStringLiteral("time"), QStringLiteral("03-1%1 09:2%1:05").arg(i)},
            {QStringLiteral("transcribeProvider"), QStringLiteral("openai")},
            {QStringLiteral("transcribeModel"),
             i % 2 ? QStringLiteral("whisper-1") : QStringLiteral("gpt-4o-transcribe")},
            {QStringLiteral("chatProvider"), QStringLiteral("aliyun-qwen")},
            {QStringLiteral("polishModel"), QStringLiteral("qwen-plus")},
            {QStringLiteral("recordingSeconds"), 3.2 + i},
            {QStringLiteral("transcribeSeconds"), 0.8 + i * 0.1},
            {QStringLiteral("polishSeconds"), 1.1},
            {QStringLiteral("totalSeconds"), 2.0 + i * 0.3},
            {QStringLiteral("rawLength"), 40 + i},
            {QStringLiteral("finalLength"), 38 + i},
            {QStringLiteral("pasteSuccess"), i == 3 ? QVariant::fromValue(nullptr) : QVariant(i != 4)},
            {QStringLiteral("status"), i == 4 ? QStringLiteral("失败") : QStringLiteral("完成")},
            {QStringLiteral("error"), i == 4 ? QStringLiteral("请求超时") : QStringLiteral("")}});
    }
    // The records are saved before the controller is built.
    ASSERT_TRUE(LXSaveMetricsRecords(rows));
    LXMetricsWindowController controller;
    // Two clicks on the same header render the table in the state that a repeated click on that
    // column leaves.
    controller.columnClicked(QStringLiteral("totalSeconds"));
    controller.columnClicked(QStringLiteral("totalSeconds"));
    const QImage image = renderAndKeep(controller.window(), QStringLiteral("classic-speed-records"));
    ASSERT_EQ(image.size(), QSize(920, 520));
}

} // namespace
