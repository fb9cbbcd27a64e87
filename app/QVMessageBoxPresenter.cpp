#include "app/QVMessageBoxPresenter.h"

#include <QAbstractButton>
#include <QDialog>
#include <QEvent>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>

namespace {

// Moves an alert shown while the window it belongs to was hidden (a scheduled start) onto that window once it
// comes: in front of it and modal for it, so that no click on the window sends the alert behind it.
class FollowWindowOnShow : public QObject {
public:
    FollowWindowOnShow(QMessageBox* box, QWidget* window)
        : QObject(box)
        , mBox(box)
        , mWindow(window)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == mWindow && event->type() == QEvent::Show && mBox) {
            mWindow->removeEventFilter(this);
            QMessageBox* box = mBox;
            QWidget* window = mWindow;
            // After the window's own show is done, so that the box is placed over a window on screen.
            QMetaObject::invokeMethod(
                box,
                [box, window] {
                    if (!window || !box->isVisible())
                        return;
                    box->hide();
                    box->setParent(window, box->windowFlags());
                    box->setWindowModality(Qt::WindowModal);
                    box->show();
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QMessageBox> mBox;
    QPointer<QWidget> mWindow;
};

} // namespace

void QVMessageBoxPresenter::showAlert(const Alert& alert, QWidget* parent, Answer answer)
{
    QWidget* const owner = parent;
    if (parent && !parent->isVisible())
        parent = nullptr; // shown now, on its own, and moved onto its window when that comes
    auto* box = new QMessageBox(parent);
    if (owner && !parent)
        new FollowWindowOnShow(box, owner);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(alert.key);
    box->setIcon(alert.tone == Alert::Tone::Information ? QMessageBox::Information : QMessageBox::Warning);
    box->setWindowTitle(QStringLiteral("Quorvel"));
    // As alerts read: the title, the message below it.
    if (alert.title.isEmpty()) {
        box->setText(alert.message);
    } else {
        box->setText(alert.title);
        box->setInformativeText(alert.message);
    }
    // Alerts keep a reading width: the box takes the width of its title, and a short title would otherwise wrap
    // the message every few words.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
        constexpr int kReadingWidth = 400;
        grid->addItem(new QSpacerItem(kReadingWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0,
            1, grid->columnCount());
    }
    // One role for every button keeps them in the alert's order on every desktop; which one Return and which one
    // Escape press is the alert's to say, never the roles' (they would let Escape confirm a deletion).
    QList<QAbstractButton*> buttons;
    for (const QString& text : alert.buttons)
        buttons.append(box->addButton(text, QMessageBox::ActionRole));
    if (buttons.isEmpty())
        buttons.append(box->addButton(QMessageBox::Ok));
    const int escape = alert.escapeAnswer();
    box->setDefaultButton(qobject_cast<QPushButton*>(buttons.at(alert.returnAnswer())));
    box->setEscapeButton(buttons.at(escape));
    QObject::connect(box, &QMessageBox::finished, box, [box, buttons, answer, escape](int) {
        const qsizetype index = buttons.indexOf(box->clickedButton());
        if (answer)
            answer(index < 0 ? escape : int(index));
    });
    box->setWindowModality(parent != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
    box->open();
}

void QVMessageBoxPresenter::openDialog(QDialog* dialog, Answer answer)
{
    QObject::connect(dialog, &QDialog::finished, dialog, [answer](int result) {
        if (answer)
            answer(result);
    });
    dialog->open();
}
