/*
 * Builds and runs the personal dictionary window. It is a fixed 640×560 view with an add field and
 * an add button, a monospaced editor loaded from the store's personal dictionary text, an entry
 * count and three bottom buttons. Typing, addEntry, clearDictionary and setDictionaryText all
 * change the editor, and its textChanged signal recounts through dictionaryEntries. Only save
 * touches the store: it trims the text, stores it, has the store prepare it for recognition, then
 * closes the window. Return in the add field is consumed by a filter, so it adds an entry instead
 * of reaching the window's default action, which is save.
 */
#include "classic/LXPersonalDictionaryWindowController.h"

#include "classic/LXClassicControls.h"
#include "classic/LXClassicFormWidgets.h"
#include "classic/LXClassicGeometry.h"
#include "classic/LXClassicLook.h"
#include "platform/UiFont.h"
#include "settings/LXPersonalDictionary.h"
#include "settings/LXSettingsKeys.h"

#include <QApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace {

// Return in the add field adds the entry and goes no further (it is not the window's Save).
class ReturnAddsEntry : public QObject {
public:
    // The controller pointer is not owned; the filter object is parented to the field it watches,
    // so both go away together.
    ReturnAddsEntry(LXPersonalDictionaryWindowController *controller, QObject *parent)
        : QObject(parent), controller_(controller) {}

protected:
    // Returning true swallows the key press; every other event, and every other key, is passed on
    // untouched by returning false. Both the main Return key and keypad Enter count.
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        // On a blank field addEntry only beeps, so Return there still never falls through to
        // saving.
        controller_->addEntry();
        return true;
    }

private:
    LXPersonalDictionaryWindowController *controller_;
};

} // namespace

// buildUI runs at once and reads the stored dictionary through store_, so the store given here
// must not be null.
LXPersonalDictionaryWindowController::LXPersonalDictionaryWindowController(
    std::shared_ptr<LXClassicSettingsStore> store)
    : store_(std::move(store)) {
    buildUI();
}

LXPersonalDictionaryWindowController::~LXPersonalDictionaryWindowController() = default;

// The controller keeps ownership through contentView_; the returned widget lives exactly as long
// as the controller.
QWidget *LXPersonalDictionaryWindowController::window() const {
    return contentView_.get();
}

void LXPersonalDictionaryWindowController::buildUI() {
    // Frames given to LXClassicPlace count y from the parent's bottom edge. For example, the title
    // placed at y 516 with height 24 ends 20 points below the top of this 560-high view.
    contentView_ = std::make_unique<LXWindowContentView>(LXClassicColor(0.984, 0.984, 0.988));
    contentView_->setWindowTitle(QStringLiteral("Brindlecove 个人词典"));
    contentView_->setFixedSize(640, 560);
    // Whatever fires the view's default action commits through save, which also closes the window.
    contentView_->setDefaultAction([this] { save(); });
    QWidget *content = contentView_.get();
    const QColor titleColor = LXClassicColor(0.141, 0.145, 0.161);

    LXClassicPlace(LXClassicMakeLabel(QStringLiteral("个人词典"), 18, QFont::DemiBold, titleColor, content),
                   {36, 516, 568, 24});
    QLabel *note = LXClassicMakeLabel(
        QStringLiteral("把容易识别错的专有名词、模型名、人名、品牌名放在这里。也可以写“错误"
                       "写法 -> 正确写法”。"),
        13, QFont::Normal, LXClassicColor(0.373, 0.376, 0.4), content);
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LXClassicPlace(note, {36, 476, 568, 36});

    auto *card = new LXClassicPanel(
        {Qt::white, 14, LXClassicColor(0.906, 0.91, 0.922), {Qt::black, 0.025, 3, -1}}, content);
    LXClassicPlace(card, {36, 382, 568, 78});
    LXClassicPlace(LXClassicMakeLabel(QStringLiteral("新词"), 13, QFont::Medium, titleColor, card),
                   {18, 48, 160, 18});
    entryField_ = new QLineEdit(card);
    entryField_->setPlaceholderText(QStringLiteral("输入一个词，或：错误写法 -> 正确写法"));
    entryField_->setFont(platform::uiFont(13));
    LXClassicPlace(entryField_, {18, 14, 408, 30});
    // The filter is parented to entryField_, so it is deleted with the field; it keeps only a raw
    // pointer back to this controller.
    entryField_->installEventFilter(new ReturnAddsEntry(this, entryField_));
    auto *add = new LXClassicButton(QStringLiteral("添加词条"), LXClassicButton::primaryLook(), card);
    LXClassicPlace(add, {440, 14, 110, 30});
    connect(add, &LXClassicButton::triggered, this, [this] { addEntry(); });

    LXClassicPlace(LXClassicMakeLabel(QStringLiteral("词条列表"), 13, QFont::Medium, titleColor, content),
                   {36, 348, 160, 20});
    countLabel_ = LXClassicMakeLabel(QStringLiteral("0 个词条"), 12, QFont::Normal,
                                     LXClassicColor(0.431, 0.435, 0.459), content);
    countLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LXClassicPlace(countLabel_, {444, 348, 160, 20});

    auto *editorBox = new LXClassicPanel(
        {Qt::white, 12, LXClassicColor(0.906, 0.91, 0.922), {Qt::black, 0.025, 1, -1}}, content);
    LXClassicPlace(editorBox, {36, 82, 568, 254});
    textView_ = new LXTextView(editorBox);
    textView_->setScrollView(editorBox);
    LXClassicStyleInput(textView_, 13, LXClassicInputTextColor());
    // The system's fixed-pitch family is used at the same point size as the 13-point UI font used
    // elsewhere in the window.
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(platform::uiFont(13).pointSizeF());
    textView_->setFont(mono);
    textView_->document()->setDocumentMargin(0);
    textView_->setTextInsets(12, 10);
    LXClassicPlace(textView_, {0, 1, 568, 252});
    // A missing key loads as an empty editor; nothing typed here reaches the store until save.
    textView_->setPlainText(store_->text(LXPersonalDictionaryKey, QStringLiteral("")));
    // textChanged fires for typing and for setPlainText, so the count follows every change to the
    // editor.
    connect(textView_, &QPlainTextEdit::textChanged, this, [this] { updateCountLabel(); });

    auto *separator = new QWidget(content);
    separator->setAutoFillBackground(true);
    QPalette palette = separator->palette();
    palette.setColor(QPalette::Window, LXClassicColor(0, 0, 0, 0.1));
    separator->setPalette(palette);
    LXClassicPlace(separator, {36, 66, 568, 1});

    // Each row gives a button's title, frame, whether it uses the primary look, and the member
    // function its trigger calls.
    const struct {
        const char *title;
        QRectF frame;
        bool primary;
        void (LXPersonalDictionaryWindowController::*action)();
    } buttons[] = {
        {"清空列表", {36, 26, 90, 30}, false, &LXPersonalDictionaryWindowController::clearDictionary},
        {"关闭", {436, 26, 78, 30}, false, &LXPersonalDictionaryWindowController::closeWindow},
        {"保存", {526, 26, 78, 30}, true, &LXPersonalDictionaryWindowController::save}};
    for (const auto &spec : buttons) {
        auto *button = new LXClassicButton(
            QString::fromUtf8(spec.title),
            spec.primary ? LXClassicButton::primaryLook() : LXClassicButton::secondaryLook(), content);
        LXClassicPlace(button, spec.frame);
        // The member pointer is captured by value because spec is local to the loop iteration.
        connect(button, &LXClassicButton::triggered, this,
                [this, action = spec.action] { (this->*action)(); });
    }
    updateCountLabel();
}

// Suppose the line helper splits at newlines and the trim helper strips surrounding spaces. Then "
// foo \n\n  # note\n// x\nfoo" gives ["foo", "foo"], a count of 2. Comment markers are tested
// after trimming, so indented comments are skipped too.
QStringList LXPersonalDictionaryWindowController::dictionaryEntries(const QString &text) {
    QStringList entries;
    for (const QString &line : LXPersonalDictionaryTextLines(text)) {
        const QString entry = LXRecognitionTrimmedString(line);
        if (entry.isEmpty() || entry.startsWith(u'#') || entry.startsWith(QLatin1String("//")))
            continue;
        entries.append(entry);
    }
    return entries;
}

void LXPersonalDictionaryWindowController::setDictionaryText(const QString &text) {
    // A null QString is turned into an empty one before it is shown.
    textView_->setPlainText(text.isNull() ? QStringLiteral("") : text);
    updateCountLabel();
}

QStringList LXPersonalDictionaryWindowController::dictionaryLinesFromTextView() const {
    return dictionaryEntries(textView_->toPlainText());
}

void LXPersonalDictionaryWindowController::updateCountLabel() {
    // The count includes repeated entries, because dictionaryEntries keeps them.
    countLabel_->setText(QStringLiteral("%1 个词条").arg(dictionaryLinesFromTextView().size()));
}

void LXPersonalDictionaryWindowController::addEntry() {
    const QString entry = LXRecognitionTrimmedString(entryField_->text());
    // A blank or whitespace-only field beeps and leaves the editor untouched.
    if (entry.isEmpty()) {
        QApplication::beep();
        return;
    }
    // The duplicate test is an exact, case-sensitive match against the current entries; for a
    // duplicate only the field is cleared.
    if (!dictionaryLinesFromTextView().contains(entry)) {
        // Trimming first drops trailing blank lines, so "a\n\n" plus "b" becomes "a\nb".
        // setPlainText also resets the editor's undo history.
        const QString existing = LXRecognitionTrimmedString(textView_->toPlainText());
        textView_->setPlainText(existing.isEmpty() ? entry : existing + u'\n' + entry);
    }
    entryField_->clear();
    updateCountLabel();
}

void LXPersonalDictionaryWindowController::clearDictionary() {
    // Only the editor is emptied; the stored dictionary keeps its old text unless save follows.
    textView_->setPlainText(QStringLiteral(""));
    updateCountLabel();
}

void LXPersonalDictionaryWindowController::save() {
    // The same trimmed text is both stored and handed to prepareRecognitionDictionary, so the
    // stored value and the prepared one match.
    const QString text = LXRecognitionTrimmedString(textView_->toPlainText());
    store_->set(LXPersonalDictionaryKey, text);
    store_->prepareRecognitionDictionary(text);
    updateCountLabel();
    closeWindow();
}

void LXPersonalDictionaryWindowController::closeWindow() {
    contentView_->close();
}
