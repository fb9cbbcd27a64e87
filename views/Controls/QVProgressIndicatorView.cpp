/*
 * Builds one row of wheel, title and stop button, then passes the three to the shared controller.
 * The view sets no title text and connects no signal itself; it settles only the look and layout
 * of the parts. It is the Qt parent of all three, so they are deleted with it.
 */
#include "views/Controls/QVProgressIndicatorView.h"

#include "views/Controls/QVProgressIndicatorController.h"
#include "views/Controls/QVProgressWheel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

QVProgressIndicatorView::QVProgressIndicatorView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ProgressIndicatorView"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 8, 0);
    layout->setSpacing(6);
    mWheel = new QVProgressWheel(this);
    mTitleField = new QLabel(this);
    mTitleField->setObjectName(QStringLiteral("ProgressStateField"));
    mTitleField->setMaximumWidth(kTitleWidth); // the stop button follows the title closely
    QFont font = mTitleField->font();
    font.setPointSizeF(font.pointSizeF() * 0.9);
    font.setBold(true);
    mTitleField->setFont(font);
    mStopButton = new QToolButton(this);
    mStopButton->setObjectName(QStringLiteral("StopExportButton"));
    mStopButton->setAutoRaise(true);
    mStopButton->setIcon(style()->standardIcon(QStyle::SP_BrowserStop));
    mStopButton->setIconSize(QSize(12, 12));
    layout->addWidget(mWheel);
    layout->addWidget(mTitleField);
    layout->addWidget(mStopButton);
    // Comes last because the controller is given all three pointers, and each is null until its
    // widget has been made above.
    QVProgressIndicatorController::sharedProgressIndicatorController()->setViews(mWheel, mTitleField, mStopButton);
}
