#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

// The text of channel mode's information bubble: white text on a grey rounded rectangle with a white border.
class QVInfoTextView : public QWidget {
    Q_OBJECT
public:
    static constexpr double kFontSize = 11.0;
    static QColor bubbleColor() { return QColor::fromRgbF(0.298f, 0.302f, 0.298f, 1.0f); }

    explicit QVInfoTextView(QWidget* parent = nullptr);

    void setString(const QString& text);
    QString string() const { return mText; }
    // The width of the text on one line in the bubble's font.
    double textWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString mText;
};
