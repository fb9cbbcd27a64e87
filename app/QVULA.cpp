/*
 * Asks for agreement to the licence until this program version is agreed to, and reports the
 * answer by signal. agredForLicense() either finds the stored version equal to this one and
 * returns true without a signal, or opens the window, whose result leads to agree() or decline().
 * The PDF route is separate: saveAsPDF() picks the place, savePDFAs() does the writing, and
 * tellNotSaved() reports failures.
 */
#include "app/QVULA.h"

#include "app/QVWhiteDialog.h"
#include "platform/AlertPresenter.h"
#include "platform/AppPaths.h"
#include "platform/Localization.h"
#include "platform/UserDefaults.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPdfWriter>
#include <QPushButton>
#include <QSaveFile>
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
    // The window has no parent to delete it. If it is already gone, the QPointer is null and the
    // delete does nothing.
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
    // Set before opening, so the answer's handler is the last to write the flag.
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
    // Stored before the signal, so whatever agreed() starts already finds this version accepted.
    UserDefaults::standardUserDefaults().setValue(kAgreedVersionKey, mVersion);
    Q_EMIT agreed();
}

void QVULA::decline()
{
    // Nothing is stored, so the next check asks again.
    mUlAisVisible = false;
    Q_EMIT declined();
}

void QVULA::saveAsPDF()
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (!desktop.isEmpty() && QFileInfo(desktop).isDir()) {
        // The result can be dropped because savePDF() tells the person of a failure itself.
        savePDF(desktop);
        return;
    }
    // No desktop folder to put it on (many desktops have none): the person says where it goes.
    auto* panel = new QFileDialog(mWindow, Localization::string(QStringLiteral("ULA_Save_As_PDF_Button")));
    panel->setObjectName(QStringLiteral("AgreementSavePanel"));
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setFileMode(QFileDialog::AnyFile);
    // Never over a file: one that is there is told of when saving, not offered for replacing here.
    panel->setOption(QFileDialog::DontConfirmOverwrite);
    panel->setNameFilter(Localization::string(QStringLiteral("ULA_PDF_Files")) + QStringLiteral(" (*.pdf)"));
    panel->setDefaultSuffix(QStringLiteral("pdf"));
    panel->setDirectory(QDir::homePath());
    panel->selectFile(pdfFileName());
    // The panel deletes itself on closing and this object may go first, so the answer is used only
    // while both still exist.
    QPointer<QFileDialog> guard(panel);
    QPointer<QVULA> self(this);
    AlertPresenter::shared().openDialog(panel, [self, guard](int result) {
        if (self && guard && result == QDialog::Accepted && !guard->selectedFiles().isEmpty())
            self->savePDFAs(guard->selectedFiles().constFirst());
    });
}

bool QVULA::savePDF(const QString& desktopFolder)
{
    // No separator is added, so the localized text must start with one: "/A.pdf" on
    // "/home/u/Desktop" gives "/home/u/Desktop/A.pdf", while pdfFileName() cuts the same text to
    // "A.pdf".
    return savePDFAs(desktopFolder + Localization::string(QStringLiteral("ULA_SAVE_AS_PDF")));
}

bool QVULA::savePDFAs(const QString& path)
{
    const QFileInfo target(path);
    // exists() follows links and is false for one whose target is missing; isSymLink() catches
    // that case, so a dangling link is left alone too.
    if (target.exists() || target.isSymLink()) {
        tellNotSaved(QStringLiteral("ULA_PDF_Exists_Msg"), path, {});
        return false;
    }
    // QSaveFile writes to a temporary file and puts it at path only on commit(); a return before
    // that leaves nothing half written there.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        tellNotSaved(QStringLiteral("ULA_PDF_Not_Written_Msg"), path, file.errorString());
        return false;
    }
    {
        // The inner block ends the writer and the document before the file is checked and
        // committed, so the PDF is complete by then.
        QPdfWriter writer(&file);
        writer.setTitle(Localization::string(QStringLiteral("ULA_Window_Title")));
        QTextDocument document;
        document.setHtml(agreementText());
        document.print(&writer);
    }
    // commit() comes last in the chain, so a write error or an empty file is caught before
    // anything appears at path.
    if (file.error() != QFileDevice::NoError || file.size() == 0 || !file.commit()) {
        tellNotSaved(QStringLiteral("ULA_PDF_Not_Written_Msg"), path, file.errorString());
        return false;
    }
    return true;
}

QString QVULA::pdfFileName()
{
    return Localization::string(QStringLiteral("ULA_SAVE_AS_PDF")).section(QLatin1Char('/'), -1);
}

void QVULA::tellNotSaved(const QString& messageKey, const QString& path, const QString& reason)
{
    Alert alert = Alert::fromKeys(QStringLiteral("ULA_PDF_Not_Saved_Title"), messageKey, { QStringLiteral("OK") });
    const QFileInfo target(path);
    // The two-argument arg() fills both places in one pass, so a "%2" inside a file name is left
    // as it is.
    alert.message = alert.message.arg(target.fileName(), QDir::toNativeSeparators(target.absolutePath()));
    if (!reason.isEmpty())
        alert.message += QStringLiteral("\n\n") + reason;
    AlertPresenter::shared().showAlert(alert, mWindow, [](int) {});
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
    // A click on a link must not load another page over the agreement.
    text->setOpenLinks(false);
    text->setHtml(agreementText());
    layout->addWidget(text, 1);

    // Saving sits apart on the left; the answer buttons on the right, Agree last and default.
    auto* buttons = new QHBoxLayout;
    auto* save = new QPushButton(Localization::string(QStringLiteral("ULA_Save_As_PDF_Button")), window);
    save->setObjectName(QStringLiteral("savePDF"));
    // A dialog's push buttons are auto-default unless told otherwise, and would take Enter from
    // Agree when focused.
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
    // Accept and reject both end the dialog, and the handler in agredForLicense() turns the result
    // into agree() or decline(); saving leaves the window open.
    connect(declineButton, &QPushButton::clicked, window, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &QVULA::saveAsPDF);
    return window;
}
