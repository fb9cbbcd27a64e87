#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <QDialog>

// The licence agreement of the first launch: shown before anything else of start-up, it lets the person save
// the agreement as a PDF and either agree (start-up goes on) or decline (the program ends). The agreement is
// kept per user, for the version agreed to: each new version asks once. Main thread only.
class QVULA : public QObject {
    Q_OBJECT

public:
    inline static const QString kAgreedVersionKey = QStringLiteral("ULA_Agreed_Version");

    // version: the program's version, which an agreement is for.
    explicit QVULA(QString version, QObject* parent = nullptr);
    ~QVULA() override;

    // True when this user agreed to this version already. Otherwise the agreement window is opened and the
    // answer comes as agreed() or declined(); false.
    bool agredForLicense();
    bool isULAVisible() const { return mUlAisVisible; }

    void agree();
    void decline();
    // What the window's Save as PDF does: saves to the desktop, or, with no desktop folder, asks where.
    void saveAsPDF();
    // Writes the agreement as a PDF to the desktop, under the file name of "ULA_SAVE_AS_PDF"; never over an
    // existing file. False when nothing was written, which the person is told, with why.
    bool savePDF(const QString& desktopFolder);
    // The same, to this file.
    bool savePDFAs(const QString& path);

    QDialog* window() const { return mWindow; }
    // The agreement's text (HTML) from the resources.
    static QString agreementText();

Q_SIGNALS:
    void agreed();
    void declined();

private:
    QDialog* makeWindow();
    static QString pdfFileName();
    void tellNotSaved(const QString& messageKey, const QString& path, const QString& reason);

    const QString mVersion;
    QPointer<QDialog> mWindow;
    bool mUlAisVisible = false;
};
