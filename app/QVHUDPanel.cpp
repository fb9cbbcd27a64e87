/*
 * Builds a small dark panel once, with a text label and a close button, and then only moves,
 * refills, shows and hides it. Each displayText() call works out the position again before
 * showing, and the window flags together with the show-without-activating attribute keep the
 * keyboard focus where it was.
 */
#include "app/QVHUDPanel.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QScreen>
#include <QToolButton>

QVHUDPanel::QVHUDPanel(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("QVHUDPanel"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(kPanelSize);

    // The dark, light-on-dark look of a heads-up display, whatever the desktop's theme.
    QPalette hud = palette();
    hud.setColor(QPalette::Window, QColor(30, 30, 30, 235));
    hud.setColor(QPalette::WindowText, Qt::white);
    hud.setColor(QPalette::ButtonText, Qt::white);
    hud.setColor(QPalette::Button, QColor(30, 30, 30));
    setPalette(hud);
    setAutoFillBackground(true);

    mErrorTextField = new QLabel(this);
    mErrorTextField->setObjectName(QStringLiteral("mErrorTextField"));
    mErrorTextField->setTextFormat(Qt::PlainText); // the text may hold a pasted link: never markup
    mErrorTextField->setWordWrap(true);
    mErrorTextField->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    mErrorTextField->setTextInteractionFlags(Qt::TextSelectableByMouse);
    mErrorTextField->setPalette(hud);

    mCloseButton = new QToolButton(this);
    mCloseButton->setObjectName(QStringLiteral("closeButton"));
    mCloseButton->setText(QStringLiteral("\u00d7"));
    mCloseButton->setAutoRaise(true);
    // A click on the button must not take the keyboard focus either.
    mCloseButton->setFocusPolicy(Qt::NoFocus);
    mCloseButton->setPalette(hud);
    // Closing only hides the panel, so the next displayText() can show the same one again.
    connect(mCloseButton, &QToolButton::clicked, this, &QWidget::hide);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 8, 6, 8);
    layout->addWidget(mErrorTextField, 1);
    layout->addWidget(mCloseButton, 0, Qt::AlignTop);
}

void QVHUDPanel::displayText(const QString& text)
{
    // Done on every call, so a changed resolution or main screen is followed; with no screen the
    // panel stays where it is.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(bottomRightPosition(screen->geometry(), size()));
    mErrorTextField->setText(text);
    mErrorTextField->setToolTip(text); // a long link may not fit the panel
    show();
    raise();
}

QString QVHUDPanel::text() const
{
    return mErrorTextField->text();
}

QPoint QVHUDPanel::bottomRightPosition(const QRect& screen, const QSize& size)
{
    // On a 1920 by 1080 screen at 0,0 a 360 by 96 panel goes to x = 1920 - 5 - 360 = 1555 and y =
    // 1080 - 5 - 96 = 979. Adding the screen's own origin keeps this right when the main screen
    // does not start at 0,0.
    return QPoint(screen.x() + screen.width() - kScreenMargin - size.width(),
        screen.y() + screen.height() - kScreenMargin - size.height());
}
