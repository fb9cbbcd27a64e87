/*
 * Edits a description as plain text and tells the information panel's controller when editing
 * starts, ends or moves on by Tab. The controller answers by colouring the frame and shifting the
 * focus. Painting depends on the focus too, because the hint shows only while the field is both
 * empty and unfocused.
 */
#include "playback/Info/QVCustomTextView.h"

#include "core/QVMediaItem.h"
#include "platform/Localization.h"
#include "platform/Typography.h"
#include "playback/Info/QVFullScreenInfoController.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

namespace {
constexpr int kHintFontSize = 11;
constexpr int kHintIndent = 2;
} // namespace

QVCustomTextView::QVCustomTextView(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    // Keeps Tab coming to keyPressEvent while the field is editable; with no delegate set, it is
    // typed as a tab character.
    setTabChangesFocus(false);
}

QString QVCustomTextView::descriptionHint() const
{
    const QString kind
        = mediaItemTypeValue == QVMediaItem::kPhotoItem ? QStringLiteral("Photo") : QStringLiteral("Video");
    return Localization::string(QStringLiteral("No_Description")) + Localization::string(kind) + QLatin1Char('.');
}

void QVCustomTextView::focusInEvent(QFocusEvent* event)
{
    if (isReadOnly()) {
        // A read-only description takes no focus: hand it back.
        clearFocus();
        return;
    }
    if (mDelegate)
        mDelegate->shouldSetFocusRingWhite(true);
    QPlainTextEdit::focusInEvent(event);
    // paintEvent tests hasFocus(), so a repaint is needed for the hint to vanish.
    viewport()->update();
}

void QVCustomTextView::focusOutEvent(QFocusEvent* event)
{
    if (mDelegate)
        mDelegate->shouldSetFocusRingWhite(false);
    QPlainTextEdit::focusOutEvent(event);
    // Back to the start, so that an idle field shows the beginning of a long text.
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
}

void QVCustomTextView::keyPressEvent(QKeyEvent* event)
{
    // Tab goes back to the name field; it is not typed into the description.
    if (event->key() == Qt::Key_Tab && mDelegate) {
        mDelegate->changeResponder();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void QVCustomTextView::paintEvent(QPaintEvent* event)
{
    QPlainTextEdit::paintEvent(event);
    if (!toPlainText().isEmpty() || hasFocus())
        return;
    // The text is painted on the viewport, so the hint must be drawn there and not on the widget
    // itself.
    QPainter painter(viewport());
    QFont font = Typography::interfaceFont();
    font.setPointSize(kHintFontSize);
    painter.setFont(font);
    painter.setPen(Qt::gray);
    painter.drawText(viewport()->rect().translated(kHintIndent, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
        descriptionHint());
}
