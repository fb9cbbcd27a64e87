#pragma once

#include <QAbstractButton>

// A button of the channel-mode window drawn from a picture that swaps to its highlighted picture while the
// mouse is over it (only when enabled); a disabled one is drawn dimmed. The tag gives its role: 0 play, 1 info,
// 2 next row (scroll down), 3 previous row (scroll up). Main thread.
class QVChannelButton : public QAbstractButton {
    Q_OBJECT

public:
    enum Tag { kPlay = 0, kInfo = 1, kNextRow = 2, kPreviousRow = 3 };
    static constexpr qreal kDisabledOpacity = 0.4;

    explicit QVChannelButton(int tag, QWidget* parent = nullptr);

    static QString normalImageName(int tag);
    static QString hoverImageName(int tag);

    int tag() const { return mTag; }
    QString imageName() const { return mImageName; }
    // The channel controller gives the normal picture when it opens the window.
    void setImageName(const QString& name);
    bool isMouseEntered() const { return mMouseEntered; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int mTag;
    QString mImageName;
    bool mMouseEntered = false;
};
