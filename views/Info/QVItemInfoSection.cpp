#include "views/Info/QVItemInfoSection.h"

#include "platform/UserDefaults.h"

#include <QToolButton>
#include <QVBoxLayout>

QVItemInfoSection::QVItemInfoSection(
    const QString& title, const QString& defaultsKey, QWidget* content, QWidget* parent)
    : QWidget(parent)
    , mDefaultsKey(defaultsKey)
    , mContent(content)
    , mToggle(new QToolButton(this))
{
    mToggle->setText(title);
    mToggle->setCheckable(true);
    mToggle->setChecked(true);
    mToggle->setAutoRaise(true);
    mToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    mToggle->setArrowType(Qt::DownArrow);
    mToggle->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 2px; }")); // a disclosure, not a button
    QFont bold = mToggle->font();
    bold.setBold(true);
    mToggle->setFont(bold);

    // No spacing between the toggle and the content: the window changes by exactly the content's height.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(mToggle, 0, Qt::AlignLeft);
    layout->addWidget(mContent);

    connect(mToggle, &QToolButton::clicked, this, [this](bool checked) { setState(checked ? 1 : 0); });
}

void QVItemInfoSection::setState(int state)
{
    state = state == 0 ? 0 : 1;
    if (state == mState)
        return;
    mState = state;
    showState();
}

void QVItemInfoSection::restoreState()
{
    const QVariant stored = UserDefaults::standardUserDefaults().value(mDefaultsKey);
    mState = stored.isValid() && stored.toInt() == 0 ? 0 : 1;
    showState();
}

void QVItemInfoSection::saveState() const
{
    UserDefaults::standardUserDefaults().setValue(mDefaultsKey, mState);
}

void QVItemInfoSection::showState()
{
    mToggle->setChecked(mState == 1);
    mToggle->setArrowType(mState == 1 ? Qt::DownArrow : Qt::RightArrow);
    mContent->setVisible(mState == 1);
    // The window's layout is fixed to its contents, so it grows or shrinks by the content's height now, without
    // waiting for the next event loop pass.
    if (QWidget* top = window(); top != this && top->layout()) {
        top->layout()->activate();
        top->adjustSize();
    }
}
