#pragma once

#include <QColor>
#include <QString>

// A colour of the Control Center: a name with one colour for the light and one for the dark
// appearance, resolved each time something is drawn with it. A default-made colour is
// absent: controls then draw their own default instead.
class LXCCColor {
public:
    LXCCColor() = default;
    LXCCColor(const QString &name, const QColor &light, const QColor &dark);
    // The same colour in both appearances, without a name.
    static LXCCColor fixed(const QColor &color);

    bool isNull() const { return !m_light.isValid(); }
    QString name() const { return m_name; }
    QColor light() const { return m_light; }
    QColor dark() const { return m_dark; }

    QColor resolved(bool dark) const { return dark ? m_dark : m_light; }
    // For the appearance in force now.
    QColor resolved() const;

    // Both variants with their alpha replaced; the result has no name of its own.
    LXCCColor withAlpha(double alpha) const;
    // Both variants moved `fraction` of the way towards `other`, alpha included.
    LXCCColor blended(double fraction, const QColor &other) const;

    bool operator==(const LXCCColor &) const = default;

private:
    QString m_name;
    QColor m_light;
    QColor m_dark;
};

// An sRGB colour from components of 0 to 255 and an alpha of 0 to 1.
QColor LXCCRGB(double red, double green, double blue, double alpha);
LXCCColor LXCCDynamicColor(const QString &name, const QColor &lightColor, const QColor &darkColor);
