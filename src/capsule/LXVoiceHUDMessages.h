#pragma once

#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

// Every text the capsule shows passes through these pure functions: cleaning, the
// "no speech" recognition of error texts, the short lines of action messages and the size
// a message capsule needs.

inline constexpr double LXVoiceHUDMessageHorizontalInset = 24;
inline constexpr double LXVoiceHUDMessageVerticalInset = 18;
inline constexpr int LXVoiceHUDActionCharactersPerLine = 6;

// Line breaks unified to "\n", invisible characters removed, every line's horizontal white
// space collapsed, leading blank lines dropped, runs of blank lines made one, trailing blank
// lines dropped. A null text gives the empty string.
QString LXVoiceHUDNormalizedMessage(const QString &text);

// The line's words (split at tabs and Unicode space separators) joined by one space.
QString LXHUDCollapsedHorizontalWhitespace(const QString &line);

// The normalized text broken into lines of at most six user-visible characters.
QString LXVoiceHUDFormattedActionMessage(const QString &text);

// The normalized error text without its failure prefix; the known "no speech" texts become
// "未检测到语音"; never empty ("处理失败").
QString LXVoiceHUDNormalizedErrorMessage(const QString &text);

// The message font: the system font of 14 points, medium weight.
QFont LXVoiceHUDMessageFont();

// The capsule size a message needs on a screen of the given visible frame (empty when there
// is none); `wraps` tells whether the label must show several lines. Without a font the
// message font is used.
QSizeF LXVoiceHUDMessageCapsuleSize(const QString &message, const std::optional<QFont> &font, bool *wraps,
                                    const QRectF &screen);

// Height of the text laid out into the given width, wrapping at word boundaries and inside
// words that do not fit; the message label draws with the same layout.
double LXVoiceHUDWrappedTextHeight(const QString &text, const QFont &font, double width);

QRectF LXVoiceHUDMessageLabelFrame(double width, double height);
