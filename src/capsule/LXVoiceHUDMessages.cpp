/*
 * Cleans the texts the capsule shows and works out the capsule size a message needs. Every public
 * function first runs its text through LXVoiceHUDNormalizedMessage, so the later steps can rely on
 * "\n" breaks, single spaces and no blank lines at either end. Error texts then lose one failure
 * prefix and are compared with a fixed list of no-speech texts. Action messages are cut into lines
 * by grapheme count. Sizing takes the width from font metrics of the widest line and lays the text
 * out with QTextLayout only when it wraps.
 */
#include "capsule/LXVoiceHUDMessages.h"

#include "capsule/LXVoiceHUDMetrics.h"
#include "platform/UiFont.h"

#include <QFontMetricsF>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// A tab has the control category rather than a space category, so it needs its own test; line
// breaks never get here because lines are split beforehand.
bool isHorizontalWhitespace(QChar c) {
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// By this point normalization has turned every horizontal space into a plain space, so that is the
// only space to trim; full stops and exclamation marks in both widths are trimmed too.
bool isTrimmedAroundNoSpeech(QChar c) {
    return c == u' ' || c == u'.' || c == u'。' || c == u'!' || c == u'！';
}

QString trimmedForNoSpeech(const QString &text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmedAroundNoSpeech(text.at(begin)))
        ++begin;
    while (end > begin && isTrimmedAroundNoSpeech(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

const std::array<QString, 7> &errorPrefixes() {
    static const std::array<QString, 7> prefixes = {
        QStringLiteral("✕ 失败："), QStringLiteral("× 失败："), QStringLiteral("X 失败："),
        QStringLiteral("✕失败："),  QStringLiteral("×失败："),  QStringLiteral("X失败："),
        QStringLiteral("失败："),
    };
    return prefixes;
}

// Expects a key already lowercased and trimmed, and matches it exactly: "no speech detected"
// matches, "no speech here" does not.
bool isNoSpeechText(const QString &key) {
    static const QStringList texts = {
        QStringLiteral("no speech"),
        QStringLiteral("no speech detected"),
        QStringLiteral("no speech recognized"),
        QStringLiteral("no speech recognised"),
        QStringLiteral("emptyaudio"),
        QStringLiteral("未检测到语音"),
        QStringLiteral("转写结果为空"),
        QStringLiteral("没有识别到语音"),
        QStringLiteral("mac 本地没有识别到语音"),
        QStringLiteral("本机识别没有识别到语音"),
        QStringLiteral("云端实时转写没有识别到语音"),
        QStringLiteral("云端实时转写和录音后回退转写均未识别到语音"),
    };
    return texts.contains(key);
}

} // namespace

QString LXHUDCollapsedHorizontalWhitespace(const QString &line) {
    QStringList words;
    QString word;
    // A word is stored only when it is non-empty, so runs of separators and any at either end
    // leave no empty words; "\ta  b " becomes "a b".
    for (const QChar c : line) {
        if (isHorizontalWhitespace(c)) {
            if (!word.isEmpty())
                words.append(std::exchange(word, QString()));
        } else {
            word.append(c);
        }
    }
    if (!word.isEmpty())
        words.append(word);
    return words.join(u' ');
}

QString LXVoiceHUDNormalizedMessage(const QString &text) {
    QString unified = text;
    // "\r\n" must be replaced before lone "\r"; in the other order a Windows break would turn into
    // two breaks and leave a blank line.
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    unified.replace(u'\r', u'\n');
    // These three removals drop the zero width space, the word joiner and the byte order mark,
    // none of which would show.
    unified.remove(QChar(0x200B));
    unified.remove(QChar(0x2060));
    unified.remove(QChar(0xFEFF));

    QStringList lines;
    for (const QString &line : unified.split(u'\n')) {
        const QString collapsed = LXHUDCollapsedHorizontalWhitespace(line);
        // A blank line is kept only right after a non-blank one, so leading blanks vanish and runs
        // shrink to one; "\n\na\n\n\nb\n" becomes "a\n\nb".
        if (!collapsed.isEmpty())
            lines.append(collapsed);
        else if (!lines.isEmpty() && !lines.last().isEmpty())
            lines.append(QString());
    }
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines.join(u'\n');
}

QString LXVoiceHUDFormattedActionMessage(const QString &text) {
    const QString normalized = LXVoiceHUDNormalizedMessage(text);
    QString output;
    unsigned count = 0;
    // Counting graphemes keeps a character made of several code units, such as an accented letter,
    // whole on one line.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, normalized);
    qsizetype start = 0;
    for (qsizetype end = graphemes.toNextBoundary(); end != -1; end = graphemes.toNextBoundary()) {
        const QString character = normalized.mid(start, end - start);
        start = end;
        if (character == u"\n") {
            // The check also swallows the single blank line that normalization can leave, so
            // action messages never show an empty line.
            if (!output.endsWith(u'\n'))
                output.append(u'\n');
            count = 0;
            continue;
        }
        // The break is inserted only before the next character, so there is no trailing break; 14
        // characters give lines of 6, 6 and 2.
        if (count >= static_cast<unsigned>(LXVoiceHUDActionCharactersPerLine)) {
            output.append(u'\n');
            count = 0;
        }
        output.append(character);
        ++count;
    }
    return output;
}

QString LXVoiceHUDNormalizedErrorMessage(const QString &text) {
    QString message = LXVoiceHUDNormalizedMessage(text);
    for (const QString &prefix : errorPrefixes()) {
        if (message.startsWith(prefix)) {
            // Stripping a prefix can leave a leading space, so the rest is normalized again; the
            // loop breaks, so only one prefix is removed.
            message = LXVoiceHUDNormalizedMessage(message.mid(prefix.size()));
            break;
        }
    }
    // The text is lowercased only for the comparison; a message that does not match keeps its own
    // case.
    if (isNoSpeechText(trimmedForNoSpeech(message.toLower())))
        message = QStringLiteral("未检测到语音");
    if (message.isEmpty())
        message = QStringLiteral("处理失败");
    return message;
}

QFont LXVoiceHUDMessageFont() {
    return platform::uiFont(14, QFont::Medium);
}

double LXVoiceHUDWrappedTextHeight(const QString &text, const QFont &font, double width) {
    QString laidOut = text;
    // QTextLayout starts a new line at the Unicode line separator, not at "\n", so explicit breaks
    // are converted first.
    laidOut.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(laidOut, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(width, 0.0));
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

QSizeF LXVoiceHUDMessageCapsuleSize(const QString &message, const std::optional<QFont> &font, bool *wraps,
                                    const QRectF &screen) {
    const QString text = LXVoiceHUDNormalizedMessage(message);
    const QFont usedFont = font.value_or(LXVoiceHUDMessageFont());
    const double horizontal = 2 * LXVoiceHUDMessageHorizontalInset;
    const double vertical = 2 * LXVoiceHUDMessageVerticalInset;
    // The limits never fall below the default capsule. An empty screen frame gives width 0 − 80,
    // so the width limit becomes 202, and the height limit becomes 54.
    const double maxWidth = std::max(LXVoiceHUDCapsuleWidth, std::min(screen.width() - 80, 720.0));
    const double maxHeight = std::max(LXVoiceHUDCapsuleHeight, std::min(0.62 * screen.height(), 420.0));

    const QFontMetricsF metrics(usedFont);
    double widest = 0;
    // Splitting an empty string would give one empty line; skipping that leaves an empty message
    // with width 0 and no wrapping.
    const QStringList lines = text.isEmpty() ? QStringList() : text.split(u'\n');
    for (const QString &line : lines)
        widest = std::max(widest, std::ceil(metrics.horizontalAdvance(line)));

    const double fitting = horizontal + widest;
    // A short message keeps the standard width; a widest line of 120 gives 168 and so 202, while
    // 300 gives 348, capped at the screen limit.
    const double width =
        fitting <= LXVoiceHUDCapsuleWidth ? LXVoiceHUDCapsuleWidth : std::min(fitting, maxWidth);
    const bool wrapping = lines.size() > 1 || fitting > maxWidth;
    double height = LXVoiceHUDCapsuleHeight;
    if (wrapping) {
        const double block = LXVoiceHUDWrappedTextHeight(text, usedFont, width - horizontal);
        // The block is laid out in the inner width, then the height is clamped between the default
        // capsule height and the screen limit.
        height = std::min(std::max(std::ceil(block) + vertical, LXVoiceHUDCapsuleHeight), maxHeight);
    }
    if (wraps)
        *wraps = wrapping;
    return QSizeF(width, height);
}

QRectF LXVoiceHUDMessageLabelFrame(double width, double height) {
    return QRectF(LXVoiceHUDMessageHorizontalInset, 0,
                  std::max(width - 2 * LXVoiceHUDMessageHorizontalInset, 0.0), std::max(height, 0.0));
}
