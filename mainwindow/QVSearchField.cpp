/*
 * Builds a line edit with two embedded actions and turns what the user does into signals. Return
 * and a chosen recent search both go through returnWasPressed, which records the text before it
 * sends searchRequested, while the clear button picks its signal by the mode flag. The recent list
 * is kept newest first, without repeats or empty texts. The menu is filled from that list when it
 * is about to show, so a change to the list needs no menu update.
 */
#include "mainwindow/QVSearchField.h"

#include "platform/Localization.h"
#include "views/Controls/QVDeviceImage.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

namespace {

constexpr int kIconSide = 16;

// A magnifying glass with a small arrow: the button that opens the recent searches.
QIcon recentSearchesIcon(const QColor& colour)
{
    return QVDeviceImage::icon(QSize(kIconSide, kIconSide), [colour](QPainter& painter) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(colour, 1.6));
        painter.drawEllipse(QRectF(2.0, 2.5, 7.0, 7.0));
        painter.drawLine(QPointF(8.2, 8.7), QPointF(11.0, 11.5));
        QPainterPath arrow;
        arrow.moveTo(11.5, 4.0);
        arrow.lineTo(15.0, 4.0);
        arrow.lineTo(13.25, 6.0);
        arrow.closeSubpath();
        painter.fillPath(arrow, colour);
    });
}

} // namespace

QVSearchField::QVSearchField(QWidget* parent)
    : QLineEdit(parent)
{
    setObjectName(QStringLiteral("SearchField"));
    setAccessibleName(Localization::string(QStringLiteral("Search_Field_Name")));
    mRecentSearchMenu = new QMenu(this);
    mRecentSearchMenu->setObjectName(QStringLiteral("RecentSearchMenu"));
    connect(mRecentSearchMenu, &QMenu::aboutToShow, this, [this] { rebuildRecentSearchMenu(); });

    mRecentAction = addAction(recentSearchesIcon(QColor(0x55, 0x5a, 0x62)), QLineEdit::LeadingPosition);
    mRecentAction->setObjectName(QStringLiteral("RecentSearchButton"));
    connect(mRecentAction, &QAction::triggered, this,
        [this] { mRecentSearchMenu->popup(mapToGlobal(QPoint(0, height()))); });

    // Our own clear button rather than Qt's: in the whole-text mode clearing is a search of its own (it gives up
    // the current one), which Qt's button could not be told from a deleted last letter.
    mClearAction = addAction(style()->standardIcon(QStyle::SP_LineEditClearButton), QLineEdit::TrailingPosition);
    mClearAction->setObjectName(QStringLiteral("ClearSearchButton"));
    mClearAction->setVisible(false);
    connect(mClearAction, &QAction::triggered, this, [this] { clearWasClicked(); });
    // textChanged also fires for setText and clear, unlike textEdited, so the button follows text
    // set from code too.
    connect(this, &QLineEdit::textChanged, this,
        [this](const QString& text) { mClearAction->setVisible(!text.isEmpty() && isEnabled()); });
    connect(this, &QLineEdit::returnPressed, this, [this] { returnWasPressed(); });
}

void QVSearchField::setRecentSearches(const QStringList& searches)
{
    mRecentSearches.clear();
    for (const QString& text : searches) {
        // The cap counts kept entries: of 12 different texts the first 10 stay, in the order
        // given, and a repeat or an empty text takes no place.
        if (!text.isEmpty() && !mRecentSearches.contains(text) && mRecentSearches.size() < kMaxRecentSearches)
            mRecentSearches.append(text);
    }
}

void QVSearchField::addRecentSearch(const QString& text)
{
    if (text.isEmpty())
        return;
    // Removing before prepending makes a repeat move to the front: c added to a, b, c gives c, a,
    // b.
    mRecentSearches.removeAll(text);
    mRecentSearches.prepend(text);
    while (mRecentSearches.size() > kMaxRecentSearches)
        mRecentSearches.removeLast();
}

void QVSearchField::returnWasPressed()
{
    // Empty text is not recorded, but the request still goes out.
    addRecentSearch(text());
    Q_EMIT searchRequested(text());
}

void QVSearchField::clearWasClicked()
{
    // clear() emits textChanged but not textEdited, so the user's action has to be signalled by
    // hand in either mode.
    clear();
    if (mSendsWholeSearchString)
        Q_EMIT searchRequested(QString());
    else
        Q_EMIT textEdited(QString());
}

void QVSearchField::rebuildRecentSearchMenu()
{
    mRecentSearchMenu->clear();
    QAction* title = mRecentSearchMenu->addAction(Localization::string(QStringLiteral("Recent_Searches")));
    title->setEnabled(false);
    if (mRecentSearches.isEmpty()) {
        mRecentSearchMenu->addAction(Localization::string(QStringLiteral("No_Recent_Searches")))->setEnabled(false);
        return;
    }
    for (const QString& text : mRecentSearches) {
        QAction* item = mRecentSearchMenu->addAction(text);
        // The text is captured by value because returnWasPressed reorders the list while this
        // handler runs.
        connect(item, &QAction::triggered, this, [this, text] {
            // The menu may still be open when the field gets disabled; a choice made then is
            // dropped.
            if (!isEnabled())
                return;
            setText(text);
            returnWasPressed();
        });
    }
    mRecentSearchMenu->addSeparator();
    connect(mRecentSearchMenu->addAction(Localization::string(QStringLiteral("Clear_Recent_Searches"))),
        &QAction::triggered, this, [this] { mRecentSearches.clear(); });
}
