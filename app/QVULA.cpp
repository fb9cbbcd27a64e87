#include "app/QVULA.h"

#include "app/QVWhiteDialog.h"
#include "platform/AlertPresenter.h"
#include "platform/AppPaths.h"
#include "platform/Localization.h"
#include "platform/UserDefaults.h"

#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPdfWriter>
#include <QPushButton>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

QVULA::QVULA(QString version, QObject* parent)
    : QObject(parent)
    , mVersion(std::move(version))
{
}

QVULA::~QVULA()
{
    delete mWindow;
}

QString QVULA::agreementText()
{
    QFile file(AppPaths::resourcesDir() + QStringLiteral("/License.html"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

bool QVULA::agredForLicense()
{
    if (UserDefaults::standardUserDefaults().stringValue(kAgreedVersionKey) == mVersion)
        return true;
    if (!mWindow)
        mWindow = makeWindow();
    mUlAisVisible = true;
    AlertPresenter::shared().openDialog(mWindow, [this](int result) {
        if (result == QDialog::Accepted)
            agree();
        else
            decline();
    });
    return false;
}

void QVULA::agree()
{
    mUlAisVisible = false;
    if (mWindow)
        mWindow->hide();
    UserDefaults::standardUserDefaults().setValue(kAgreedVersionKey, mVersion);
    Q_EMIT agreed();
}

void QVULA::decline()
{
    mUlAisVisible = false;
    Q_EMIT declined();
}

bool QVULA::savePDF(const QString& desktopFolder)
{
    const QString path = desktopFolder + Localization::string(QStringLiteral("ULA_SAVE_AS_PDF"));
    if (QFileInfo::exists(path))
        return false;
    QPdfWriter writer(path);
    writer.setTitle(Localization::string(QStringLiteral("ULA_Window_Title")));
    QTextDocument document;
    document.setHtml(agreementText());
    document.print(&writer);
    return QFileInfo(path).size() > 0;
}

QDialog* QVULA::makeWindow()
{
    QDialog* window
        = makeWhiteDialog(QStringLiteral("AgreementWindow"), Localization::string(QStringLiteral("ULA_Window_Title")));
    window->setWindowModality(Qt::ApplicationModal);
    window->resize(620, 520);

    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(12);
    auto* heading = new QLabel(Localization::string(QStringLiteral("ULA_Heading")), window);
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.25);
    heading->setFont(headingFont);
    layout->addWidget(heading);
    auto* version = new QLabel(Localization::string(QStringLiteral("APP_VERSION")).arg(mVersion), window);
    version->setObjectName(QStringLiteral("versionField"));
    layout->addWidget(version);
    auto* text = new QTextBrowser(window);
    text->setObjectName(QStringLiteral("licenseTextView"));
    text->setOpenLinks(false);
    text->setHtml(agreementText());
    layout->addWidget(text, 1);

    // Saving sits apart on the left; the answer buttons on the right, Agree last and default.
    auto* buttons = new QHBoxLayout;
    auto* save = new QPushButton(Localization::string(QStringLiteral("ULA_Save_As_PDF_Button")), window);
    save->setObjectName(QStringLiteral("savePDF"));
    save->setAutoDefault(false);
    auto* declineButton = new QPushButton(Localization::string(QStringLiteral("ULA_Decline_Button")), window);
    declineButton->setObjectName(QStringLiteral("decline"));
    declineButton->setAutoDefault(false);
    auto* agreeButton = new QPushButton(Localization::string(QStringLiteral("ULA_Agree_Button")), window);
    agreeButton->setObjectName(QStringLiteral("agree"));
    agreeButton->setDefault(true);
    buttons->addWidget(save);
    buttons->addStretch(1);
    buttons->addWidget(declineButton);
    buttons->addWidget(agreeButton);
    layout->addLayout(buttons);
    // Closing the window declines, as nothing else can go on without an answer.
    connect(agreeButton, &QPushButton::clicked, window, &QDialog::accept);
    connect(declineButton, &QPushButton::clicked, window, &QDialog::reject);
    connect(save, &QPushButton::clicked, this,
        [this] { savePDF(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)); });
    return window;
}
