#pragma once

#include <QPlainTextEdit>

class QVFullScreenInfoController;

// The information panel's description field. While it is empty and not being edited it shows a grey hint
// ("No description for this photo."); its frame turns white while it is edited.
class QVCustomTextView : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit QVCustomTextView(QWidget* parent = nullptr);

    void setMediaItemType(int type) { mediaItemTypeValue = type; }
    int mediaItemType() const { return mediaItemTypeValue; }
    // Told when the focus comes or goes and when Tab moves it on. Not owned.
    void setInfoDelegate(QVFullScreenInfoController* delegate) { mDelegate = delegate; }
    // The hint shown for the item type.
    QString descriptionHint() const;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int mediaItemTypeValue = 0; // 0 video, 1 photo
    QVFullScreenInfoController* mDelegate = nullptr;
};
