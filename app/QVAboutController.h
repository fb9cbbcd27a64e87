#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <QDialog>

// The About window: the program's name and its version line ("Version " and the version), centred on the
// screen; closing it only hides it. Main thread only.
class QVAboutController : public QObject {
    Q_OBJECT

public:
    explicit QVAboutController(QString version, QObject* parent = nullptr);
    ~QVAboutController() override;

    void showAboutWindow();
    QDialog* window() const { return mAboutWindow; }
    QString versionLine() const { return QStringLiteral("Version ") + mVersion; }

private:
    const QString mVersion;
    QPointer<QDialog> mAboutWindow;
};
