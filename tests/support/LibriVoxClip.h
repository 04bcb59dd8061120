#pragma once

#include <QByteArray>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

// A human English recording from Debian's pocketsphinx test data (package
// pocketsphinx-testdata): about 7 s of a LibriVox reading, 16 kHz mono 16-bit, and its
// transcription.
namespace librivox {

inline const QString kFolder = QStringLiteral("/usr/share/pocketsphinx/test/data/librivox");
inline const QString kClip = QStringLiteral("sense_and_sensibility_01_austen_64kb-0870");

inline QString clipPath() {
    return kFolder + "/" + kClip + ".wav";
}

// The words spoken in the clip, lower case.
inline QString transcription() {
    QFile file(kFolder + "/transcription");
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QString &line : QString::fromUtf8(file.readAll()).split('\n'))
        if (line.contains("(" + kClip + ")"))
            return line.section('(', 0, 0).remove("<s>").remove("</s>").simplified();
    return {};
}

// The samples of a 16-bit PCM WAV file (its "data" chunk); empty when there is none.
inline QByteArray wavSamples(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    for (qsizetype at = 12; at + 8 <= bytes.size();) {
        const QByteArray id = bytes.mid(at, 4);
        const quint32 size = quint32(quint8(bytes[at + 4])) | quint32(quint8(bytes[at + 5])) << 8 |
                             quint32(quint8(bytes[at + 6])) << 16 | quint32(quint8(bytes[at + 7])) << 24;
        if (id == "data")
            return bytes.mid(at + 8, size);
        at += 8 + qsizetype(size) + (size % 2);
    }
    return {};
}

// The share of the reference's content words (not the small function words) that the
// recognised text also holds.
inline double sharedContentWords(const QString &reference, const QString &recognised) {
    static const QSet<QString> functionWords{"a",  "an", "and", "the", "to",   "of",   "in",    "on",  "at",
                                             "is", "be", "he",  "his", "had",  "was",  "for",   "do",  "it",
                                             "by", "as", "how", "him", "them", "then", "there", "not", "but"};
    const auto words = [](const QString &text) {
        QSet<QString> set;
        for (const QString &word : text.toLower().split(QRegularExpression("[^a-z']+"), Qt::SkipEmptyParts))
            if (!functionWords.contains(word))
                set.insert(word);
        return set;
    };
    const QSet<QString> expected = words(reference);
    if (expected.isEmpty())
        return 0;
    return double(QSet<QString>(expected).intersect(words(recognised)).size()) / double(expected.size());
}

} // namespace librivox
