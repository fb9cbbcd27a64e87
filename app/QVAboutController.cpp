/*
 * Builds the About dialog on the first request and reuses it afterwards, centring it and bringing
 * it to the front each time. The dialog is held through a QPointer, so if it is deleted elsewhere
 * the next request builds a new one.
 */
#include "app/QVAboutController.h"

#include "app/QVAppIcon.h"
#include "app/QVWhiteDialog.h"

#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

QVAboutController::QVAboutController(QString version, QObject* parent)
    : QObject(parent)
    , mVersion(std::move(version))
{
}

QVAboutController::~QVAboutController()
{
    // The dialog was not given this object as its parent, so it is deleted here; a null pointer,
    // when the window was never asked for, does no harm.
    delete mAboutWindow;
}

void QVAboutController::showAboutWindow()
{
    if (!mAboutWindow) {
        mAboutWindow = makeWhiteDialog(QStringLiteral("AboutWindow"), QStringLiteral("About Quorvel"));
        auto* layout = new QVBoxLayout(mAboutWindow);
        layout->setContentsMargins(40, 24, 40, 24);
        layout->setSpacing(8);
        auto* icon = new QLabel(mAboutWindow);
        icon->setPixmap(QPixmap::fromImage(QVAppIcon::image(96)));
        icon->setAlignment(Qt::AlignCenter);
        layout->addWidget(icon);
        auto* name = new QLabel(QStringLiteral("Quorvel"), mAboutWindow);
        QFont nameFont = name->font();
        nameFont.setBold(true);
        // Scales the desktop's own font size, so 10 points become 14.
        nameFont.setPointSizeF(nameFont.pointSizeF() * 1.4);
        name->setFont(nameFont);
        name->setAlignment(Qt::AlignCenter);
        layout->addWidget(name);
        auto* version = new QLabel(versionLine(), mAboutWindow);
        version->setObjectName(QStringLiteral("mBundleVersionField"));
        version->setAlignment(Qt::AlignCenter);
        layout->addWidget(version);
        // Fixed at the size the contents ask for but at least 300 wide: a hint of 220 by 180 gives
        // 300 by 180.
        mAboutWindow->setFixedSize(mAboutWindow->sizeHint().expandedTo(QSize(300, 0)));
    }
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = mAboutWindow->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        mAboutWindow->move(frame.topLeft());
    }
    mAboutWindow->show();
    mAboutWindow->raise();
    mAboutWindow->activateWindow();
}
