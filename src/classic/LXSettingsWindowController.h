#pragma once

#include "classic/LXClassicSettingsStore.h"
#include "providers/LXProviderConnectionTests.h"

#include <QObject>
#include <QPointer>
#include <QRectF>

#include <functional>
#include <memory>
#include <vector>

class LXClassicPanel;
class LXConnectionTestButton;
class LXEyeButton;
class LXTextField;
class LXTextView;
class LXWindowContentView;
class QComboBox;
class QWidget;

// The classic settings window: the recognition and the polish provider with their API key,
// base URL and model, a connection test for each, and the polish level with an optional
// custom prompt. It shows what the store holds for the provider chosen in each menu and
// writes it back on "保存"; keys are shown masked unless the eye reveals them.
class LXSettingsWindowController : public QObject {
    Q_OBJECT
public:
    // One section of the form: recognition (transcribe) or polish.
    struct Section {
        bool transcribe = true;
        QComboBox *providerPopup = nullptr;
        QPointer<LXTextField> apiKeyField;
        LXEyeButton *apiKeyRevealButton = nullptr;
        LXClassicPanel *apiKeyContainer = nullptr;
        bool apiKeyVisible = false;
        QString apiKeyValue; // the real key behind a masked field; never displayed
        LXTextField *baseURLField = nullptr;
        LXConnectionTestButton *connectionTestButton = nullptr;
        qint64 connectionTestSerial = 0;
        QString currentProvider;
    };

    // Without connection tests the two test buttons are disabled.
    explicit LXSettingsWindowController(std::shared_ptr<LXClassicSettingsStore> store,
                                        std::shared_ptr<LXProviderConnectionTests> connectionTests = nullptr);
    ~LXSettingsWindowController() override;

    QWidget *window() const;
    LXWindowContentView *contentView() const { return contentView_.get(); }

    // The masked text of a key: bullets as many as its characters, 18 at least, 42 at most.
    static QString maskedKeyText(const QString &key);
    // Identifier of the custom polish level.
    static constexpr int customLevel = 11;

    Section &transcribeSection() { return transcribe_; }
    Section &chatSection() { return chat_; }
    QComboBox *transcribeModelCombo() const { return transcribeModelCombo_; }
    LXTextField *polishModelField() const { return polishModelField_; }
    QComboBox *levelPopup() const { return levelPopup_; }
    LXTextView *customPromptTextView() const { return customPromptTextView_; }
    LXClassicPanel *customPromptScrollView() const { return customPromptScrollView_; }
    QWidget *formContainer() const { return formContainer_; }
    bool customPromptVisible() const { return customPromptVisible_; }

    QString providerValueFromPopup(const Section &section) const;
    QString transcribeModelValue() const;
    QString apiKeyValueFromField(const Section &section) const;

    // The user's actions.
    void providerChanged(Section &section);
    void toggleAPIKeyVisibility(Section &section);
    void levelPopupChanged();
    void transcribeModelSelected();
    void testConnection(Section &section);
    void save();
    void closeWindow();
    // An input of the section was edited: its finished or running test no longer applies.
    void resetConnectionTestState(Section &section);

    // Shows a credential-store failure; by default a window-modal message box while the
    // window is visible. Tests replace it.
    using AlertPresenter = std::function<void(const QString &message, const QString &informativeText)>;
    void setAlertPresenter(AlertPresenter presenter) { alertPresenter_ = std::move(presenter); }

private:
    void buildUI();
    LXClassicPanel *controlRow(const QString &title, double y, QWidget *control, const QRectF &controlFrame);
    LXClassicPanel *controlShell(const QRectF &frame);
    void buildSection(Section &section, double top);
    QComboBox *providerPopup(const Section &section);
    LXTextField *makeAPIKeyField(const QRectF &frame, const QString &key, bool visible, Section &section);
    void setAPIKeyField(Section &section, const QString &key);
    LXTextField *plainTextField(double y, const QString &title, Section *resetsSection);
    QString providerStoredValue(bool transcribe, const QString &provider, const QString &field,
                                const QString &fallback);
    void loadProviderFields(Section &section, const QString &provider);
    bool saveProviderFields(Section &section, const QString &provider);
    void populateTranscribeModelCombo(const QString &provider, const QString &model);
    void setCustomPromptVisible(bool visible);
    void placeBottomAnchoredViews();
    void updateFocusLooks();
    void presentCredentialStoreError(const platform::Error &error);
    void placeInContent(QWidget *view, const QRectF &bottomLeftFrame);

    std::shared_ptr<LXClassicSettingsStore> store_;
    std::shared_ptr<LXProviderConnectionTests> connectionTests_;
    std::unique_ptr<LXWindowContentView> contentView_;
    QWidget *formContainer_ = nullptr;
    Section transcribe_;
    Section chat_;
    QComboBox *transcribeModelCombo_ = nullptr;
    LXTextField *polishModelField_ = nullptr;
    QComboBox *levelPopup_ = nullptr;
    LXClassicPanel *customPromptScrollView_ = nullptr;
    LXTextView *customPromptTextView_ = nullptr;
    bool customPromptVisible_ = false;
    std::vector<std::pair<QPointer<QWidget>, QRectF>> bottomAnchored_;
    AlertPresenter alertPresenter_;
};
