#pragma once

#include "kit/LXCCHoverControl.h"

// A setting row for one boolean setting: an icon tile (speaker or streaming bars), a title,
// a subtitle, a switch at the right end and an optional hairline at the bottom. A click
// sends the action without changing `selected`: the owner stores the new value and sets it
// back. A switch-only row reacts only inside its switch and shows no hover fill.
class LXCCSoundOptionView : public LXCCHoverControl {
    Q_OBJECT
public:
    explicit LXCCSoundOptionView(QWidget *parent = nullptr);

    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    QString subtitle() const { return m_subtitle; }
    void setSubtitle(const QString &subtitle) { m_subtitle = subtitle; }
    QString defaultsKey() const { return m_defaultsKey; }
    void setDefaultsKey(const QString &key) { m_defaultsKey = key; }
    bool selected() const { return m_selected; }
    void setSelected(bool selected);
    bool drawsSeparator() const { return m_drawsSeparator; }
    void setDrawsSeparator(bool draws) { m_drawsSeparator = draws; }
    bool streamingIcon() const { return m_streamingIcon; }
    void setStreamingIcon(bool streaming) { m_streamingIcon = streaming; }
    bool mutedSpeakerIcon() const { return m_mutedSpeakerIcon; }
    void setMutedSpeakerIcon(bool muted) { m_mutedSpeakerIcon = muted; }
    bool switchOnlyInteraction() const { return m_switchOnlyInteraction; }
    void setSwitchOnlyInteraction(bool only) { m_switchOnlyInteraction = only; }

    // The switch's place: 56 points from the right edge, 18.5 from the top, 38 by 23.
    QRectF switchRect() const;

    QString accessibleDefaultName() const override { return m_title; }
    std::optional<bool> accessibleChecked() const override { return m_selected; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void drawSpeakerIcon(QPainter &painter, const QRectF &rect) const;
    void drawStreamingIcon(QPainter &painter, const QRectF &rect) const;

    QString m_title;
    QString m_subtitle;
    QString m_defaultsKey;
    bool m_selected = false;
    bool m_drawsSeparator = false;
    bool m_streamingIcon = false;
    bool m_mutedSpeakerIcon = false;
    bool m_switchOnlyInteraction = false;
};
