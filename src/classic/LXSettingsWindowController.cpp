/*
 * Builds and runs the model settings window. It has two Section records, one for recognition and
 * one for polishing, each with a provider popup, masked key field, base URL field and connection
 * test button; a recognition model combo; a polish model field; and a level popup with an optional
 * prompt editor. Each section remembers currentProvider. Switching providers first writes the old
 * provider's key, base URL and model to the store, then loads the new provider's stored values or
 * table defaults. save writes both sections and the global keys, announces the change and closes;
 * a failed keyring write stops it. Connection tests run on the thread pool, and serial numbers
 * discard stale results.
 */
#include "classic/LXSettingsWindowController.h"

#include "classic/LXClassicControls.h"
#include "classic/LXClassicFormWidgets.h"
#include "classic/LXClassicGeometry.h"
#include "classic/LXClassicLook.h"
#include "classic/LXConnectionTestButton.h"
#include "classic/LXDeveloperLinkView.h"
#include "classic/LXEyeButton.h"
#include "classic/LXProviderMenus.h"
#include "settings/LXPolishPrompts.h"
#include "settings/LXProviderTable.h"
#include "settings/LXSettingsKeys.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QThreadPool>

#include <algorithm>

namespace {

// Window and form sizes in points; promptExtraHeight is what the window grows by while the custom
// prompt editor is shown.
constexpr double contentWidth = 640;
constexpr double formHeight = 610;
constexpr double promptExtraHeight = 108;
constexpr double labelX = 36;
constexpr double labelWidth = 112;
constexpr double fieldX = 164;
constexpr double fieldWidth = 440;
// This object name marks a key field in masked mode; setAPIKeyField and apiKeyValueFromField
// branch on it rather than on apiKeyVisible.
const QString maskedKeyIdentifier = QStringLiteral("masked-api-key");

// Popup index 0 to 2 stands for levels 1 to 3 and index 3 for the custom level; buildUI and save
// convert with minus and plus one.
const QStringList levelTitles = {
    QStringLiteral("1 · 自然，流畅但贴近原文"), QStringLiteral("2 · 整理，必要时轻度分段"),
    QStringLiteral("3 · 结构化，适合任务或说明"), QStringLiteral("自定义 · 使用自己的润色提示词")};

QWidget *makeSeparator(QWidget *parent) {
    auto *line = new QWidget(parent);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, LXClassicColor(0, 0, 0, 0.1));
    line->setPalette(palette);
    return line;
}

// A null key is shown and stored as an empty string.
QString keyText(const QString &key) {
    return key.isNull() ? QStringLiteral("") : key;
}

LXProviderCredentialPurpose purposeOf(bool transcribe) {
    return transcribe ? LXProviderCredentialPurposeTranscribe : LXProviderCredentialPurposeChat;
}

} // namespace

LXSettingsWindowController::LXSettingsWindowController(
    std::shared_ptr<LXClassicSettingsStore> store, std::shared_ptr<LXProviderConnectionTests> connectionTests)
    : store_(std::move(store)), connectionTests_(std::move(connectionTests)) {
    chat_.transcribe = false;
    // Alerts are dropped while the window is hidden. The message serves as both window title and
    // main text; the box is window-modal and deletes itself when closed.
    alertPresenter_ = [this](const QString &message, const QString &informativeText) {
        if (!contentView_->isVisible())
            return;
        auto *alert = new QMessageBox(QMessageBox::Warning, message, message, QMessageBox::NoButton,
                                      contentView_.get());
        alert->setInformativeText(informativeText);
        // The informative text may be a service's error message: shown as written.
        alert->setTextFormat(Qt::PlainText);
        alert->addButton(QStringLiteral("知道了"), QMessageBox::AcceptRole);
        alert->setWindowModality(Qt::WindowModal);
        alert->setAttribute(Qt::WA_DeleteOnClose);
        alert->open();
    };
    buildUI();
}

LXSettingsWindowController::~LXSettingsWindowController() = default;

QWidget *LXSettingsWindowController::window() const {
    return contentView_.get();
}

// The bullet count follows the key's length only between 18 and 42. An empty or 8-character key
// shows 18 bullets, a 60-character key shows 42.
QString LXSettingsWindowController::maskedKeyText(const QString &key) {
    return QString(std::clamp<qsizetype>(key.size(), 18, 42), QChar(u'•'));
}

// The frame is recorded so placeBottomAnchoredViews can place the view again when the window's
// height changes. These views sit on the content view, not in formContainer_.
void LXSettingsWindowController::placeInContent(QWidget *view, const QRectF &bottomLeftFrame) {
    LXClassicPlace(view, bottomLeftFrame);
    bottomAnchored_.emplace_back(view, bottomLeftFrame);
}

// Shells are children of formContainer_, so they move with the form when the prompt editor opens.
LXClassicPanel *LXSettingsWindowController::controlShell(const QRectF &frame) {
    auto *shell = new LXClassicPanel(LXClassicPanel::inputShellLook(), formContainer_);
    LXClassicPlace(shell, frame);
    return shell;
}

// A row: the right-aligned label in the label column and the control's shell beside it,
// holding the control at its frame in the shell.
LXClassicPanel *LXSettingsWindowController::controlRow(const QString &title, double y, QWidget *control,
                                                       const QRectF &controlFrame) {
    // y + 5 centres the 24-high label against the 34-high shell.
    auto *label =
        LXClassicMakeLabel(title, 13, QFont::Medium, LXClassicColor(0.373, 0.376, 0.4), formContainer_);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LXClassicPlace(label, {labelX, y + 5, labelWidth, 24});
    LXClassicPanel *shell = controlShell({fieldX, y, fieldWidth, 34});
    // With no control the row is left empty for the caller to fill, as the key row is.
    if (control) {
        control->setParent(shell);
        LXClassicPlace(control, controlFrame);
    }
    return shell;
}

// The field has no parent until controlRow moves it into its shell. If resetsSection is set, user
// edits reset that section's test result. textEdited is not fired by setText, so loading values
// does not reset it.
LXTextField *LXSettingsWindowController::plainTextField(double y, const QString &title,
                                                        Section *resetsSection) {
    auto *field = new LXTextField;
    LXClassicStyleInput(field, 13, LXClassicInputTextColor());
    field->setShellView(controlRow(title, y, field, {12, 5, fieldWidth - 24, 24}));
    if (resetsSection) {
        Section *section = resetsSection;
        connect(field, &QLineEdit::textEdited, this, [this, section] { resetConnectionTestState(*section); });
    }
    return field;
}

// findData matches on identifier only, so the title is compared as well. An identifier the menu
// does not offer is appended as an extra item, keeping it selectable and saved unchanged. The chat
// default used when nothing is stored is not in the polish menu, so it appears as an appended
// entry named from otherProviderNames.
QComboBox *LXSettingsWindowController::providerPopup(const Section &section) {
    auto *popup = new LXClassicPopupButton;
    for (const LXProviderMenuItem &item : LXProviderMenuItems(section.transcribe))
        popup->addItem(item.title, item.identifier);
    const QString stored = section.transcribe
                               ? LXCanonicalTranscribeProviderIdentifier(store_->text(
                                     LXTranscribeProviderDefaultsKey, QStringLiteral("apple-speech")))
                               : store_->text(LXChatProviderDefaultsKey, QStringLiteral("comfly")).toLower();
    const LXProviderMenuItem shown = LXProviderMenuItemForStoredProvider(stored, section.transcribe);
    int index = popup->findData(shown.identifier);
    if (index < 0 || popup->itemText(index) != shown.title) {
        popup->addItem(shown.title, shown.identifier);
        index = popup->count() - 1;
    }
    popup->setCurrentIndex(index);
    return popup;
}

// The lambdas capture section by reference; the sections are members, so they live as long as the
// connections. The rows sit at top - 46, top - 92 and top - 138, one row every 46 points.
void LXSettingsWindowController::buildSection(Section &section, double top) {
    const QColor titleColor = LXClassicColor(0.553, 0.557, 0.576);
    auto *title =
        LXClassicMakeLabel(section.transcribe ? QStringLiteral("语音转写") : QStringLiteral("文字润色"), 11,
                           QFont::DemiBold, titleColor, formContainer_);
    LXClassicPlace(title, {fieldX, top, fieldWidth, 14});
    section.connectionTestButton = new LXConnectionTestButton(formContainer_);
    LXClassicPlace(section.connectionTestButton, {514, top - 6, 90, 24});
    // Without a connection tests object the button stays disabled, and testConnection also returns
    // early.
    section.connectionTestButton->setEnabled(connectionTests_ != nullptr);
    connect(section.connectionTestButton, &LXConnectionTestButton::triggered, this,
            [this, &section] { testConnection(section); });

    section.providerPopup = providerPopup(section);
    controlRow(section.transcribe ? QStringLiteral("转写服务") : QStringLiteral("润色服务"), top - 46,
               section.providerPopup, {8, 0, fieldWidth - 16, 34});
    connect(section.providerPopup, &QComboBox::activated, this,
            [this, &section] { providerChanged(section); });

    // The key row starts empty; makeAPIKeyField puts the key field into this container, and the
    // eye button takes the 30 points on its right.
    section.apiKeyContainer = controlRow(
        section.transcribe ? QStringLiteral("转写 Key") : QStringLiteral("润色 Key"), top - 92, nullptr, {});
    // The key starts masked and empty; loadProviderFields fills in the real key at the end of
    // buildUI.
    section.apiKeyField = makeAPIKeyField({12, 5, fieldWidth - 54, 24}, QString(), false, section);
    section.apiKeyRevealButton = new LXEyeButton(section.apiKeyContainer);
    LXClassicPlace(section.apiKeyRevealButton, {fieldWidth - 37, 3, 30, 28});
    connect(section.apiKeyRevealButton, &LXEyeButton::triggered, this,
            [this, &section] { toggleAPIKeyVisibility(section); });

    section.baseURLField = plainTextField(
        top - 138, section.transcribe ? QStringLiteral("转写 Base URL") : QStringLiteral("润色 Base URL"),
        &section);
}

// Order matters here. loadProviderFields uses transcribeModelCombo_ and polishModelField_, so both
// sections' providers are read and their fields loaded only after every widget exists.
void LXSettingsWindowController::buildUI() {
    contentView_ = std::make_unique<LXWindowContentView>(LXClassicColor(0.984, 0.984, 0.988));
    contentView_->setWindowTitle(QStringLiteral("Brindlecove 模型选择"));
    contentView_->setFixedSize(int(contentWidth), int(formHeight));
    contentView_->setDefaultAction([this] { save(); });
    // Every form row is placed in this container; setCustomPromptVisible moves it when the window
    // grows.
    formContainer_ = new LXClassicShadowHost(contentView_.get());
    formContainer_->setGeometry(0, 0, int(contentWidth), int(formHeight));

    buildSection(transcribe_, 572);
    transcribeModelCombo_ = new LXClassicPopupButton;
    // The combo is editable for custom model names. NoInsert keeps typed names out of the list,
    // and inline completion fills in matching list entries.
    transcribeModelCombo_->setEditable(true);
    transcribeModelCombo_->setInsertPolicy(QComboBox::NoInsert);
    transcribeModelCombo_->setMaxVisibleItems(8);
    transcribeModelCombo_->completer()->setCompletionMode(QCompleter::InlineCompletion);
    controlRow(QStringLiteral("转写模型"), 388, transcribeModelCombo_, {8, 2, fieldWidth - 16, 30});
    // Only typing into the combo's edit resets the recognition test; choosing an item goes through
    // transcribeModelSelected.
    connect(transcribeModelCombo_->lineEdit(), &QLineEdit::textEdited, this,
            [this] { resetConnectionTestState(transcribe_); });
    connect(transcribeModelCombo_, &QComboBox::activated, this, [this] { transcribeModelSelected(); });

    LXClassicPlace(makeSeparator(formContainer_), {36, 366, 568, 1});

    buildSection(chat_, 328);
    polishModelField_ = plainTextField(144, QStringLiteral("润色模型"), &chat_);

    auto *levelLabel = LXClassicMakeLabel(QStringLiteral("润色等级"), 13, QFont::Medium,
                                          LXClassicColor(0.373, 0.376, 0.4), formContainer_);
    levelLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LXClassicPlace(levelLabel, {labelX, 103, labelWidth, 24});
    LXClassicPanel *levelShell = controlShell({fieldX, 98, fieldWidth, 34});
    levelPopup_ = new LXClassicPopupButton(levelShell);
    levelPopup_->addItems(levelTitles);
    // The level popup sits directly in its shell rather than through controlRow, and it is not
    // among the inputs whose shells updateFocusLooks repaints.
    LXClassicPlace(levelPopup_, {8, 0, 424, 34});
    connect(levelPopup_, &QComboBox::activated, this, [this] { levelPopupChanged(); });

    // The editor's frame is fixed to the content view's bottom. Once the window has grown by 108
    // points, the editor spans y 98 to 194 from the bottom. The level row, which stays fixed to
    // the top, then spans 206 to 240, leaving a 12-point gap.
    customPromptScrollView_ = new LXClassicPanel(LXClassicPanel::inputShellLook(), contentView_.get());
    placeInContent(customPromptScrollView_, {fieldX, 98, fieldWidth, 96});
    customPromptScrollView_->hide();
    customPromptTextView_ = new LXTextView(customPromptScrollView_);
    customPromptTextView_->setScrollView(customPromptScrollView_);
    LXClassicStyleInput(customPromptTextView_, 13, LXClassicInputTextColor());
    customPromptTextView_->document()->setDocumentMargin(0);
    customPromptTextView_->setTextInsets(10, 8);
    customPromptTextView_->setGeometry(0, 1, int(fieldWidth), 94);
    // The stored prompt is loaded whatever the level, so switching to the custom level shows it
    // again.
    customPromptTextView_->setPlainText(store_->text(LXCustomPolishPromptDefaultsKey, QStringLiteral("")));
    customPromptTextView_->setToolTip(
        QStringLiteral("填写自定义润色要求。程序仍会保留只改写、不回答、不执行的安全规则。"));

    placeInContent(makeSeparator(contentView_.get()), {36, 76, 568, 1});
    auto *close =
        new LXClassicButton(QStringLiteral("关闭"), LXClassicButton::secondaryLook(), contentView_.get());
    placeInContent(close, {436, 26, 78, 30});
    connect(close, &LXClassicButton::triggered, this, [this] { closeWindow(); });
    auto *saveButton =
        new LXClassicButton(QStringLiteral("保存"), LXClassicButton::primaryLook(), contentView_.get());
    placeInContent(saveButton, {526, 26, 78, 30});
    connect(saveButton, &LXClassicButton::triggered, this, [this] { save(); });
    placeInContent(new LXDeveloperLinkView(contentView_.get()), {36, 20, 220, 42});

    // currentProvider must be set before any provider change, because providerChanged saves the
    // old fields under it.
    transcribe_.currentProvider = providerValueFromPopup(transcribe_);
    chat_.currentProvider = providerValueFromPopup(chat_);
    loadProviderFields(transcribe_, transcribe_.currentProvider);
    loadProviderFields(chat_, chat_.currentProvider);

    // A missing stored level is passed on as 0; the custom level selects index 3, any other level
    // selects level - 1.
    const int level =
        LXDisplayPolishLevelFromStoredLevel(store_->integer(LXPolishLevelDefaultsKey).value_or(0));
    levelPopup_->setCurrentIndex(level == customLevel ? 3 : level - 1);
    setCustomPromptVisible(level == customLevel);

    // Shell looks are refreshed on every focus change in the application; the connection ends when
    // this controller is destroyed.
    connect(qApp, &QApplication::focusChanged, this, [this] { updateFocusLooks(); });
    contentView_->move(0, 0);
}

// Keys are masked unless revealed: the masked field holds bullets only, and can be neither
// edited nor selected; the section keeps the real key.
LXTextField *LXSettingsWindowController::makeAPIKeyField(const QRectF &frame, const QString &key,
                                                         bool visible, Section &section) {
    // Each call makes a new field; the caller deletes the old one. In masked mode the field cannot
    // be focused, clicked, edited or opened with a context menu, so the bullets are all it offers.
    // The real key is kept in apiKeyValue, while in visible mode the field's text is the key
    // itself.
    auto *field = new LXTextField(section.apiKeyContainer);
    LXClassicStyleInput(field, 13, LXClassicInputTextColor());
    LXClassicPlace(field, frame);
    field->setShellView(section.apiKeyContainer);
    if (visible) {
        field->setText(keyText(key));
        connect(field, &QLineEdit::textEdited, this, [this, &section] { resetConnectionTestState(section); });
    } else {
        field->setObjectName(maskedKeyIdentifier);
        field->setText(maskedKeyText(keyText(key)));
        field->setReadOnly(true);
        field->setFocusPolicy(Qt::NoFocus);
        field->setAttribute(Qt::WA_TransparentForMouseEvents);
        field->setContextMenuPolicy(Qt::NoContextMenu);
        section.apiKeyValue = keyText(key);
    }
    field->show();
    return field;
}

// In masked mode both the bullets and apiKeyValue change; in visible mode only the text does.
void LXSettingsWindowController::setAPIKeyField(Section &section, const QString &key) {
    if (section.apiKeyField->objectName() == maskedKeyIdentifier) {
        section.apiKeyField->setText(maskedKeyText(keyText(key)));
        section.apiKeyValue = keyText(key);
    } else {
        section.apiKeyField->setText(keyText(key));
    }
}

// Returns an empty key when the section has no key field.
QString LXSettingsWindowController::apiKeyValueFromField(const Section &section) const {
    if (!section.apiKeyField)
        return QStringLiteral("");
    if (section.apiKeyField->objectName() == maskedKeyIdentifier)
        return section.apiKeyValue;
    return section.apiKeyField->text();
}

// Visibility is changed by replacing the field, not by changing its echo mode. The key and frame
// carry over, stackUnder keeps the eye button clickable on top, a revealed field takes focus, and
// masking clears focus from whatever held it.
void LXSettingsWindowController::toggleAPIKeyVisibility(Section &section) {
    const QString key = apiKeyValueFromField(section);
    const QRectF frame = section.apiKeyField->geometry();
    delete section.apiKeyField.data();
    section.apiKeyVisible = !section.apiKeyVisible;
    LXTextField *field = makeAPIKeyField(frame, key, section.apiKeyVisible, section);
    field->stackUnder(section.apiKeyRevealButton);
    section.apiKeyRevealButton->setEyeOpen(section.apiKeyVisible);
    section.apiKeyField = field;
    if (section.apiKeyVisible)
        field->setFocus(Qt::OtherFocusReason);
    else if (QWidget *focused = contentView_->focusWidget())
        focused->clearFocus();
}

// With no selection a default provider is assumed for each menu.
QString LXSettingsWindowController::providerValueFromPopup(const Section &section) const {
    if (section.providerPopup->currentIndex() < 0)
        return section.transcribe ? QStringLiteral("apple-speech") : QStringLiteral("aliyun-qwen");
    return section.providerPopup->currentData().toString();
}

// The "apiKey" field is read from the credential store for this provider and purpose; every other
// field comes from that provider's own defaults key, with a null provider treated as "custom". An
// empty or missing value yields fallback.
QString LXSettingsWindowController::providerStoredValue(bool transcribe, const QString &provider,
                                                        const QString &field, const QString &fallback) {
    if (field == QLatin1String("apiKey")) {
        const QString key = store_->credential(provider, purposeOf(transcribe));
        return key.isEmpty() ? fallback : key;
    }
    const QString name = provider.isNull() ? QStringLiteral("custom") : provider;
    return store_->text(transcribe ? LXTranscribeProviderDefaultsKeyFor(name, field)
                                   : LXChatProviderDefaultsKeyFor(name, field),
                        fallback);
}

void LXSettingsWindowController::loadProviderFields(Section &section, const QString &provider) {
    setAPIKeyField(section, providerStoredValue(section.transcribe, provider, QStringLiteral("apiKey"), {}));
    if (section.transcribe) {
        // Local speech recognition has no base URL default; every other recognition provider falls
        // back to the provider table.
        const QString baseURLFallback = provider == QLatin1String("apple-speech")
                                            ? QStringLiteral("")
                                            : LXProviderBaseURL(provider, QStringLiteral("transcribe"));
        section.baseURLField->setText(
            providerStoredValue(true, provider, LXProviderBaseURLField, baseURLFallback));
        populateTranscribeModelCombo(provider, providerStoredValue(true, provider, LXProviderModelField,
                                                                   LXProviderTranscribeModel(provider)));
    } else {
        section.baseURLField->setText(providerStoredValue(
            false, provider, LXProviderBaseURLField, LXProviderBaseURL(provider, QStringLiteral("chat"))));
        polishModelField_->setText(
            providerStoredValue(false, provider, LXProviderModelField, LXProviderChatModel(provider)));
    }
}

// The current widget values are written under the given provider, so callers must do this before
// the widgets are reloaded for another provider. An empty provider is nothing to save and counts
// as success. The credential goes first: if it fails, an alert is shown and nothing else is
// written.
bool LXSettingsWindowController::saveProviderFields(Section &section, const QString &provider) {
    if (provider.isEmpty())
        return true;
    platform::Error error;
    if (!store_->setCredential(apiKeyValueFromField(section), provider, purposeOf(section.transcribe),
                               &error)) {
        presentCredentialStoreError(error);
        return false;
    }
    if (section.transcribe) {
        store_->set(LXTranscribeProviderDefaultsKeyFor(provider, LXProviderBaseURLField),
                    section.baseURLField->text());
        store_->set(LXTranscribeProviderDefaultsKeyFor(provider, LXProviderModelField),
                    transcribeModelValue());
    } else {
        store_->set(LXChatProviderDefaultsKeyFor(provider, LXProviderBaseURLField),
                    section.baseURLField->text());
        store_->set(LXChatProviderDefaultsKeyFor(provider, LXProviderModelField), polishModelField_->text());
    }
    return true;
}

// The popup already shows the new provider, so the outgoing one comes from currentProvider. Saving
// before loading keeps the previous provider's edits in the store even if the window is later
// closed without saving.
void LXSettingsWindowController::providerChanged(Section &section) {
    const QString provider = providerValueFromPopup(section);
    saveProviderFields(section, section.currentProvider);
    section.currentProvider = provider;
    loadProviderFields(section, provider);
    resetConnectionTestState(section);
}

// Options are shown by display name, except the "自定义" item, which stays literal. An empty or "自定义"
// model falls back to the provider's default. A model not in the list leaves no row selected and
// shows its display name as editable text.
void LXSettingsWindowController::populateTranscribeModelCombo(const QString &provider, const QString &model) {
    const QString canonical = LXCanonicalTranscribeProviderIdentifier(provider);
    QStringList items;
    for (const QString &option : LXTranscribeModelOptions(canonical))
        items.append(option == QStringLiteral("自定义") ? option
                                                        : LXTranscribeModelDisplayName(canonical, option));
    transcribeModelCombo_->clear();
    transcribeModelCombo_->addItems(items);
    QString chosen = model.trimmed();
    if (chosen.isEmpty() || chosen == QStringLiteral("自定义"))
        chosen = LXProviderTranscribeModel(canonical);
    const QString display = LXTranscribeModelDisplayName(canonical, chosen);
    const int index = items.indexOf(display);
    transcribeModelCombo_->setCurrentIndex(index);
    if (index < 0)
        transcribeModelCombo_->setEditText(display);
}

// This reverses populateTranscribeModelCombo: the shown text is mapped back to a canonical model
// identifier, and an empty or "自定义" text becomes the provider default.
QString LXSettingsWindowController::transcribeModelValue() const {
    const QString provider = transcribe_.currentProvider.isNull() ? providerValueFromPopup(transcribe_)
                                                                  : transcribe_.currentProvider;
    QString text = transcribeModelCombo_->currentText().trimmed();
    if (text.isEmpty() || text == QStringLiteral("自定义"))
        text = LXProviderTranscribeModel(provider);
    return LXCanonicalTranscribeModelIdentifier(provider, text);
}

// Picking "自定义" clears the edit and focuses it so a model name can be typed.
void LXSettingsWindowController::transcribeModelSelected() {
    resetConnectionTestState(transcribe_);
    if (transcribeModelCombo_->currentText() == QStringLiteral("自定义")) {
        transcribeModelCombo_->setEditText(QStringLiteral(""));
        transcribeModelCombo_->setFocus(Qt::OtherFocusReason);
    }
}

void LXSettingsWindowController::levelPopupChanged() {
    setCustomPromptVisible(levelPopup_->currentIndex() == 3);
}

// The editor opens below the level row: the window grows at the bottom by 108 points while
// its top edge and the form stay where they are.
void LXSettingsWindowController::setCustomPromptVisible(bool visible) {
    // In the same state only the editor's visibility is brought in line, so the window is not
    // resized again.
    if (visible == customPromptVisible_) {
        customPromptScrollView_->setHidden(!visible);
        return;
    }
    customPromptVisible_ = visible;
    const double extra = visible ? promptExtraHeight : 0;
    contentView_->setFixedSize(int(contentWidth), int(formHeight + extra));
    // The form keeps its top-left position: as a bottom-left frame at y = extra inside a view
    // extra points taller, it still starts at the top.
    formContainer_->setGeometry(
        LXClassicTopLeftFrame({0, extra, contentWidth, formHeight}, formHeight + extra).toRect());
    placeBottomAnchoredViews();
    customPromptScrollView_->setHidden(!visible);
    if (visible)
        customPromptTextView_->setFocus(Qt::OtherFocusReason);
}

// After a height change the same bottom-left frames map to new top-left positions, so each
// recorded view is placed again. Views already destroyed are skipped.
void LXSettingsWindowController::placeBottomAnchoredViews() {
    for (const auto &[view, frame] : bottomAnchored_) {
        if (view)
            LXClassicPlace(view, frame);
    }
}

// An input's shell is its parent widget. For key fields this is apiKeyContainer, so the field swap
// in toggleAPIKeyVisibility keeps the same shell. A shell counts as focused when focus is on the
// input or inside it, as with the combo's line edit. The look is replaced only when the border
// differs.
void LXSettingsWindowController::updateFocusLooks() {
    const auto shellLook = [](bool focused) {
        return focused ? LXClassicPanel::focusedInputShellLook() : LXClassicPanel::inputShellLook();
    };
    const QWidget *inputs[] = {transcribe_.apiKeyField, transcribe_.baseURLField, transcribeModelCombo_,
                               chat_.apiKeyField,       chat_.baseURLField,       polishModelField_};
    for (const QWidget *input : inputs) {
        if (!input)
            continue;
        auto *shell = dynamic_cast<LXClassicPanel *>(input->parentWidget());
        if (!shell || shell == formContainer_)
            continue;
        const QWidget *focused = QApplication::focusWidget();
        const bool hasFocus = focused && (focused == input || input->isAncestorOf(focused));
        if (shell->look().border != shellLook(hasFocus).border)
            shell->setLook(shellLook(hasFocus));
    }
    const bool promptFocused = customPromptTextView_->hasFocus();
    customPromptScrollView_->setLook(shellLook(promptFocused));
}

// Raising the serial makes any test still running drop its result when it arrives.
void LXSettingsWindowController::resetConnectionTestState(Section &section) {
    ++section.connectionTestSerial;
    section.connectionTestButton->setConnectionState(LXConnectionTestButton::Idle);
}

// The test runs on a pool thread with a copy of the inputs; only the newest test of the
// section may show its result.
void LXSettingsWindowController::testConnection(Section &section) {
    // Every input is copied here on the main thread; the pool thread sees only these copies and
    // the shared tests object, which the shared_ptr keeps alive.
    if (!connectionTests_)
        return;
    if (QWidget *focused = contentView_->focusWidget())
        focused->clearFocus();
    const qint64 serial = ++section.connectionTestSerial;
    section.connectionTestButton->setConnectionState(LXConnectionTestButton::Testing);
    const QString provider = providerValueFromPopup(section);
    const QString key = apiKeyValueFromField(section);
    const QString baseURL = keyText(section.baseURLField->text());
    const QString model = section.transcribe ? transcribeModelValue() : keyText(polishModelField_->text());
    const bool transcribe = section.transcribe;
    std::shared_ptr<LXProviderConnectionTests> tests = connectionTests_;
    QPointer<LXSettingsWindowController> self(this);
    Section *target = &section;
    QThreadPool::globalInstance()->start([=] {
        const LXConnectionTestOutcome outcome =
            transcribe ? tests->testTranscribeConnection(provider, key, baseURL, model)
                       : tests->testChatConnection(provider, key, baseURL, model);
        // The queued call on qApp runs the result on the main thread. The result is dropped if the
        // controller has been destroyed, which the QPointer checks before target is touched, or if
        // a newer test or edit has changed the serial since.
        QMetaObject::invokeMethod(
            qApp,
            [self, target, serial, outcome] {
                if (!self || target->connectionTestSerial != serial)
                    return;
                target->connectionTestButton->setConnectionState(
                    outcome.succeeded ? LXConnectionTestButton::Succeeded : LXConnectionTestButton::Failed,
                    outcome.errorText);
            },
            Qt::QueuedConnection);
    });
}

// Both sections' per-provider values are saved first. A keyring failure in either one returns
// early with the window still open and no global keys written. Then the global keys are written,
// the chat base URL going to two keys. The level is stored as index + 1, so index 1 stores 2,
// while index 3 stores customLevel. Finally the change is announced and the window closes.
void LXSettingsWindowController::save() {
    const QString transcribeProvider = providerValueFromPopup(transcribe_);
    const QString chatProvider = providerValueFromPopup(chat_);
    if (!saveProviderFields(transcribe_, transcribeProvider) || !saveProviderFields(chat_, chatProvider))
        return;
    store_->set(LXTranscribeProviderDefaultsKey, transcribeProvider);
    store_->set(LXTranscribeBaseURLDefaultsKey, transcribe_.baseURLField->text());
    store_->set(LXTranscribeModelDefaultsKey, transcribeModelValue());
    store_->set(LXChatProviderDefaultsKey, chatProvider);
    store_->set(LXChatBaseURLDefaultsKey, chat_.baseURLField->text());
    store_->set(LXPolishModelDefaultsKey, polishModelField_->text());
    store_->set(LXBaseURLDefaultsKey, chat_.baseURLField->text());
    store_->set(LXModeDefaultsKey, QStringLiteral("flow"));
    store_->set(LXPolishLevelDefaultsKey,
                qint64(levelPopup_->currentIndex() == 3 ? customLevel : levelPopup_->currentIndex() + 1));
    store_->set(LXCustomPolishPromptDefaultsKey, customPromptTextView_->toPlainText());
    store_->announceSettingsChanged();
    closeWindow();
}

void LXSettingsWindowController::closeWindow() {
    contentView_->close();
}

// An error with neither domain nor message shows no alert; an empty message falls back to fixed
// advice text.
void LXSettingsWindowController::presentCredentialStoreError(const platform::Error &error) {
    if (error.domain.isEmpty() && error.message.isEmpty())
        return;
    const QString description = error.message;
    alertPresenter_(QStringLiteral("API Key 未能保存到密钥环"),
                    description.isEmpty()
                        ? QStringLiteral("请允许 Brindlecove 访问登录密钥环后重试。旧 API Key 不会被删除。")
                        : description);
}
