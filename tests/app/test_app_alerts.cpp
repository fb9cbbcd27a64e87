// The program's alerts as a person reads them: a short title over a longer message keeps a reading width instead
// of wrapping the message every few words.

#include "app/QVMessageBoxPresenter.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>

#include <utility>

namespace {

QMessageBox* shownBox(const QString& key)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(window); box && box->objectName() == key && box->isVisible())
            return box;
    }
    return nullptr;
}

TEST(MessageBoxAlerts, AShortTitleKeepsTheMessageToAFewLines)
{
    // A short title over a long message, and a message alone.
    const std::pair<QString, QString> rows[] = {
        { QStringLiteral("Restricted videos"),
            QStringLiteral("Restricted videos are not transferred while the parental restriction is on.") },
        { QString(), QStringLiteral("The command could not be carried out. No program could open it.") },
    };
    for (const auto& [title, message] : rows) {
        SCOPED_TRACE(message.toStdString());
        Alert alert;
        alert.key = QStringLiteral("ReadingWidth");
        alert.title = title;
        alert.message = message;
        int answered = -1;
        QVMessageBoxPresenter presenter;
        presenter.showAlert(alert, nullptr, [&answered](int button) { answered = button; });
        QMessageBox* box = shownBox(alert.key);
        ASSERT_NE(box, nullptr);
        const QString shownMessage = title.isEmpty() ? box->text() : box->informativeText();
        EXPECT_EQ(shownMessage, message);
        // The message's label, and how many lines its width leaves it.
        QLabel* label = nullptr;
        for (QLabel* candidate : box->findChildren<QLabel*>()) {
            if (candidate->text() == message)
                label = candidate;
        }
        ASSERT_NE(label, nullptr);
        const QFontMetrics metrics(label->font());
        const QRect wrapped = metrics.boundingRect(QRect(0, 0, label->width(), 10000), Qt::TextWordWrap, message);
        const int lines = wrapped.height() / metrics.lineSpacing();
        EXPECT_LE(lines, 2) << "the message wraps into " << lines << " lines at " << label->width() << " pixels";
        EXPECT_GE(label->width(), 300);
        ASSERT_FALSE(box->buttons().isEmpty());
        box->buttons().first()->click();
        EXPECT_EQ(answered, 0);
    }
}

TEST(MessageBoxAlerts, NewsIsNotShownAsAWarning)
{
    const std::pair<Alert::Tone, QMessageBox::Icon> rows[] = {
        { Alert::Tone::Warning, QMessageBox::Warning },
        { Alert::Tone::Information, QMessageBox::Information },
    };
    for (const auto& [tone, icon] : rows) {
        Alert alert;
        alert.key = QStringLiteral("Tone");
        alert.title = QStringLiteral("The slideshow movie is ready");
        alert.message = QStringLiteral("The movie was saved as /home/ann/Movies/Trip.mov.");
        alert.tone = tone;
        QVMessageBoxPresenter presenter;
        presenter.showAlert(alert, nullptr, {});
        QMessageBox* box = shownBox(alert.key);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->icon(), icon);
        box->buttons().first()->click();
    }
}

} // namespace
