#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QDialog;
class QWidget;

// One alert: the texts shown (already localised) and the key that names it in logs and tests.
struct Alert {
    QString key; // the message's string-table key
    QString title;
    QString message;
    QStringList buttons; // left to right as read; none shows one OK button
    // A warning for what went wrong or asks for care; information for news that is good or neutral (an export
    // done, an update found or installed), which must not read as a warning.
    enum class Tone { Warning, Information };
    Tone tone = Tone::Warning;
    // The button Return presses: the answer the alert proposes.
    int defaultButton = 0;
    // The button Escape presses, also the answer of an alert closed without a button: the one that changes
    // nothing. Unset, it is the button that reads "Cancel", else the last one; an alert that offers a loss names
    // it rather than rely on that.
    std::optional<int> cancelButton;

    // The answers Return and Escape give, as indexes among the buttons shown.
    int returnAnswer() const;
    int escapeAnswer() const;

    // An alert whose texts are the string table's entries for the keys; an empty title key gives no title.
    static Alert fromKeys(const QString& titleKey, const QString& messageKey, const QStringList& buttonKeys);
};

// Every alert and modal dialog of the program opens through this one seam, so that start-up, quitting and the
// commands can be driven without a person: the program installs a presenter of message boxes, tests install a
// scripted one. Nothing here blocks: the answer comes later, on the main thread. Main thread only.
class AlertPresenter {
public:
    using Answer = std::function<void(int)>;

    virtual ~AlertPresenter() = default;

    // Shows the alert, window-modal on parent (application-modal without one); answer gets the index of the
    // button chosen.
    virtual void showAlert(const Alert& alert, QWidget* parent, Answer answer) = 0;
    // Opens the dialog (window-modal when it has a parent); answer gets its result code.
    virtual void openDialog(QDialog* dialog, Answer answer) = 0;

    // The installed presenter. Before one is installed, alerts are only logged and answered as Return would.
    static AlertPresenter& shared();
    static void setShared(std::shared_ptr<AlertPresenter> presenter);
};
