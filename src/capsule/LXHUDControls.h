#pragma once

#include "capsule/LXHUDFrameClock.h"
#include "capsule/LXVoiceHUDWave.h"

#include <QAbstractButton>
#include <QFont>
#include <QWidget>

// The capsule's small controls. None of them takes the keyboard focus: the capsule never
// moves it away from the application being typed into.

// The capsule's text colour.
QColor LXHUDTextColor();

class LXHUDFrameClock;

// A round button with a stroked glyph (the check mark for the primary finish button, a
// cross otherwise), or, for an action message, a text button with rounded corners. It acts
// on mouse-down, so one click works on the capsule, which never takes the focus. Hovering
// tints the fill and grows the primary button a little, eased on the capsule's frame clock
// unless the desktop asks for reduced motion.
class LXHUDButton : public QAbstractButton, private LXHUDFrameClient {
    Q_OBJECT
public:
    enum class Shape { Round, Text };
    LXHUDButton(const QString &title, bool primary, Shape shape, LXHUDFrameClock *clock,
                QWidget *parent = nullptr);

    bool isPrimary() const { return primary_; }
    bool isHovered() const { return hovered_; }
    void setHovered(bool hovered);
    // The button's own frame in its parent. A round button's widget reaches one point beyond
    // it on every side, so that its hover growth is not cut; only the frame takes clicks.
    void setButtonFrame(const QRect &frame);
    QRect buttonFrame() const;
    // What the button looks like now, for the painting and for tests.
    QColor currentFill() const;
    double currentScale() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    bool advanceFrame(double now) override;
    QColor targetFill() const;
    double targetScale() const;
    double transitionFraction() const;

    bool primary_;
    Shape shape_;
    LXHUDFrameClock *clock_;
    bool hovered_ = false;
    // The desktop's wish, read at each change of hover.
    bool reduceMotion_ = false;
    QColor fillFrom_;
    double scaleFrom_ = 1;
    double transitionStart_ = 0;
    bool transitioning_ = false;
};

// The level meter of the recording presentation: ten rounded bars in a travelling wave whose
// height and speed follow the smoothed activity of the level. It moves only while shown.
class LXWaveView : public QWidget, private LXHUDFrameClient {
    Q_OBJECT
public:
    LXWaveView(LXHUDFrameClock *clock, QWidget *parent = nullptr);
    // Limited to 0.05 ... 1.1 (NaN gives 0.05).
    void setLevel(double level);
    double level() const { return level_; }
    double targetActivity() const { return targetActivity_; }
    double smoothedActivity() const { return motion_.smoothedActivity; }
    double animationPhase() const { return motion_.phase; }
    bool isAnimating() const { return animating_; }
    void setVisible(bool visible) override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool advanceFrame(double now) override;
    void startAnimation();
    void stopAnimation();

    LXHUDFrameClock *clock_;
    double level_ = 0.05;
    double targetActivity_ = 0;
    LXVoiceHUDWaveMotion motion_;
    double lastAnimationTime_ = 0;
    bool animating_ = false;
};

// Text centred vertically in its frame, wrapped at word boundaries and inside words that do
// not fit (as the message sizing measures it), on at most `maximumLines` lines (0 = no
// limit), the last visible line elided.
class LXHUDTextLabel : public QWidget {
    Q_OBJECT
public:
    LXHUDTextLabel(const QFont &font, int maximumLines, QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const { return text_; }
    void setMaximumLines(int lines);
    int maximumLines() const { return maximumLines_; }
    void setLabelFont(const QFont &font);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString text_;
    QFont font_;
    int maximumLines_;
};
