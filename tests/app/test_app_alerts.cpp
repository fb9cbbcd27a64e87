// The program's alerts as a person reads them: a short title over a longer message keeps a reading width instead
// of wrapping the message every few words; Escape never confirms what an alert warns of, and Return gives the
// answer the alert proposes.

#include "app/Middleware/QVQuitCheck.h"
#include "app/QVMessageBoxPresenter.h"
#include "app/QVScriptedAlertPresenter.h"
#include "core/QVAggregate.h"
#include "core/QVAggregateController.h"
#include "core/QVItemHandler.h"
#include "core/QVMediaItem.h"
#include "mainwindow/QVBurnStrip.h"
#include "mainwindow/QVContentPaneController.h"
#include "mainwindow/QVOutlineCommands.h"
#include "mainwindow/QVOutlineView.h"
#include "mainwindow/QVOutlineViewController.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "views/Commands/QVItemDragPasteboard.h"

#include "support/TestUtil.h"
#include "userdata/UserDataTestKit.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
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

// An alert for a window that is hidden (a scheduled start's end of run) shows at once, and when its window comes it
// moves onto it: modal for it, so that a click on the window does not send the alert behind.
TEST(MessageBoxAlerts, AnAlertForAHiddenWindowComesOverItWhenTheWindowComes)
{
    QWidget window;
    window.resize(600, 400);
    Alert alert;
    alert.key = QStringLiteral("HiddenWindow");
    alert.title = QStringLiteral("Some items could not be downloaded.");
    alert.message = QStringLiteral("Two items of the smart folder were not downloaded.");
    QVMessageBoxPresenter presenter;
    presenter.showAlert(alert, &window, {});
    QMessageBox* box = shownBox(alert.key);
    ASSERT_NE(box, nullptr);
    // Seen at once, on its own: a window manager need not show a dialog of a window that is not on screen.
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->parentWidget(), nullptr);

    window.show();
    EXPECT_TRUE(qvtest::waitUntil([&] {
        return box->parentWidget() == &window && box->isVisible() && box->windowModality() == Qt::WindowModal;
    }));
    box->buttons().first()->click();
}

// ---- which buttons Escape and Return press ----

struct ButtonRow {
    const char* name;
    QStringList buttons;
    std::optional<int> cancelButton;
    int defaultButton;
    int escapeAnswer;
    int returnAnswer;
};

const ButtonRow kButtonRows[] = {
    { "one button", { QStringLiteral("OK") }, {}, 0, 0, 0 },
    { "no buttons: one OK", {}, {}, 0, 0, 0 },
    { "Cancel first", { QStringLiteral("Cancel"), QStringLiteral("Delete") }, {}, 0, 0, 0 },
    { "Cancel last", { QStringLiteral("Continue"), QStringLiteral("Cancel") }, {}, 0, 1, 0 },
    { "no Cancel: the last", { QStringLiteral("Restart Now"), QStringLiteral("Restart Later") }, {}, 0, 1, 0 },
    { "named over the rule", { QStringLiteral("Keep"), QStringLiteral("Discard") }, 0, 0, 0, 0 },
    { "a later default", { QStringLiteral("Don't Save"), QStringLiteral("Save"), QStringLiteral("Cancel") }, {}, 1, 2,
        1 },
    { "out of range: the rule", { QStringLiteral("OK"), QStringLiteral("Cancel") }, 5, 7, 1, 0 },
};

Alert alertOf(const ButtonRow& row)
{
    Alert alert;
    alert.key = QStringLiteral("Buttons");
    alert.title = QStringLiteral("Replace the file?");
    alert.message = QStringLiteral("A file of that name is already there.");
    alert.buttons = row.buttons;
    alert.cancelButton = row.cancelButton;
    alert.defaultButton = row.defaultButton;
    return alert;
}

TEST(MessageBoxAlerts, EscapeAndReturnPressTheButtonsTheAlertNames)
{
    QWidget window;
    window.resize(400, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QVMessageBoxPresenter presenter;
    // Each way out of the box; all but Return answer as Escape.
    struct Way {
        const char* name;
        std::function<void(QMessageBox*)> leave;
        bool proposed;
    };
    const Way ways[] = {
        { "Escape", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }, false },
        { "Return", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); }, true },
        { "close box", [](QMessageBox* box) { box->close(); }, false },
    };
    for (const ButtonRow& row : kButtonRows) {
        SCOPED_TRACE(row.name);
        for (const Way& way : ways) {
            SCOPED_TRACE(way.name);
            std::optional<int> answered;
            presenter.showAlert(alertOf(row), &window, [&answered](int button) { answered = button; });
            QMessageBox* box = shownBox(QStringLiteral("Buttons"));
            ASSERT_NE(box, nullptr);
            QStringList shown;
            for (const QAbstractButton* button : box->buttons())
                shown.append(button->text());
            EXPECT_EQ(shown, row.buttons.isEmpty() ? QStringList { QStringLiteral("OK") } : row.buttons)
                << "the buttons keep the alert's order";
            way.leave(box);
            ASSERT_TRUE(
                qvtest::waitUntil([&] { return answered.has_value() && !shownBox(QStringLiteral("Buttons")); }));
            EXPECT_EQ(*answered, way.proposed ? row.returnAnswer : row.escapeAnswer);
        }
    }
}

TEST(ScriptedAlerts, EscapeAndReturnAnswerAsOnTheBox)
{
    EXPECT_EQ(QVScriptedAlertPresenter::answersFromText(QStringLiteral("escape, 1,Return,x")),
        (QList<int> { QVScriptedAlertPresenter::kEscape, 1, QVScriptedAlertPresenter::kReturn }));
    for (const ButtonRow& row : kButtonRows) {
        SCOPED_TRACE(row.name);
        // Escape, Return, then the list used up.
        QVScriptedAlertPresenter presenter({ QVScriptedAlertPresenter::kEscape, QVScriptedAlertPresenter::kReturn });
        QList<int> answered;
        for (int turn = 0; turn < 3; ++turn)
            presenter.showAlert(alertOf(row), nullptr, [&answered](int button) { answered.append(button); });
        ASSERT_TRUE(qvtest::waitUntil([&] { return answered.size() == 3; }));
        EXPECT_EQ(answered, (QList<int> { row.escapeAnswer, row.returnAnswer, row.returnAnswer }));
    }
}

// ---- Escape and Return on the alerts that warn of a loss ----

// The program's message boxes, with each answer noted on its way to the caller, so that a test can wait for it.
class NotingPresenter : public QVMessageBoxPresenter {
public:
    void showAlert(const Alert& alert, QWidget* parent, Answer answer) override
    {
        QVMessageBoxPresenter::showAlert(alert, parent, [this, answer](int button) {
            answers.append(button);
            if (answer)
                answer(button);
        });
    }
    QList<int> answers;
};

// Where an alert comes from: raise() asks for it through the program's own code; changed() tells whether an
// answer did what the alert warns of.
class Scene {
public:
    virtual ~Scene() = default;
    virtual void raise() = 0;
    virtual bool changed() const = 0;
};

// A library in a temporary folder with its source list shown: a collection of one downloaded photo and another
// downloaded photo put in the Trash, each with its file.
class LibraryScene : public Scene {
public:
    LibraryScene()
    {
        UserDefaults::standardUserDefaults().setStoragePathForTesting(mDir.filePath(QStringLiteral("prefs.ini")));
        mMade = qvtest::makeUserDataRegistry(mDir.filePath(QStringLiteral("User Data")));
        registry().install();
        registry().createMissingPredefinedAggregates();
        const std::shared_ptr<QVAggregate> photos
            = registry().itemHandler()->defaultAggregateOfTheItemOfType(QVMediaItem::kPhotoItem);
        for (const QString& id : { QStringLiteral("kept"), QStringLiteral("trashed") }) {
            const QVMediaItemPtr photo = qvtest::makeFullItem(id, QVMediaItem::kPhotoItem, QVMediaItem::kDownloaded);
            QFile file(mDir.filePath(id + QStringLiteral(".jpg")));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("jpeg");
            photo->setFilePath(file.fileName());
            photos->addItem(photo);
            photo->addParentAggregateWithKey(photos->aggregateKey());
            mFiles.append(file.fileName());
        }
        qvtest::addCollection(registry(), QVAggregate::kUserAggregate, QVAggregate::kPhotoCategory, kCollection,
            QStringLiteral("Trip"), { photos->items().constFirst() });
        qvtest::addCollection(registry(), QVAggregate::kBurnAggregate, QVAggregate::kMixedCategory, kBurn,
            QStringLiteral("Burn Collection"), { photos->items().constFirst() });
        mSourceList = std::make_unique<QVOutlineViewController>();
        mSourceList->setRegistry(mMade.registry);
        mSourceList->outlineView()->resize(260, 600);
        mSourceList->outlineView()->show();
        NotificationCenter::defaultCenter().post(kAggregatesDidLoadNotification);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(mSourceList->outlineView()));
        QMimeData drag;
        QVItemDragPasteboard::write(drag, { photos->aggregateKey(), false, { QStringLiteral("trashed") } });
        EXPECT_TRUE(commands().handleDrop(mSourceList->nodeOfKey(trashKey()), &drag, true, true));
        EXPECT_FALSE(registry().isTrashEmpty());
    }
    ~LibraryScene() override
    {
        mSourceList.reset();
        registry().waitForThumbnailPasses();
        registry().uninstall();
        UserDefaults::standardUserDefaults().setStoragePathForTesting(QString());
    }

protected:
    static inline const QString kCollection = QStringLiteral("Aggregate70");
    static inline const QString kBurn = QStringLiteral("Aggregate71");

    QVAggregateController& registry() const { return *mMade.registry; }
    QVOutlineCommands& commands() const { return *mSourceList->commands(); }
    QString trashKey() const { return registry().itemHandler()->aggregateForRole(kTrashAggregateRole)->aggregateKey(); }
    bool select(const QString& key) const
    {
        const QVOutlineViewNode* node = mSourceList->nodeOfKey(key);
        EXPECT_NE(node, nullptr) << qPrintable(key);
        if (node != nullptr)
            mSourceList->selectItem(node);
        return node != nullptr;
    }
    bool filesGone() const
    {
        return std::any_of(mFiles.begin(), mFiles.end(), [](const QString& path) { return !QFile::exists(path); });
    }

    QTemporaryDir mDir;
    qvtest::UserDataRegistry mMade;
    QStringList mFiles;
    std::unique_ptr<QVOutlineViewController> mSourceList;
};

// Delete Collection on the collection of photos.
class DeleteCollectionScene : public LibraryScene {
public:
    void raise() override
    {
        if (select(kCollection))
            commands().deleteCollection();
    }
    bool changed() const override { return registry().aggregateForKey(kCollection) == nullptr || filesGone(); }
};

// Empty Trash.
class EmptyTrashScene : public LibraryScene {
public:
    void raise() override { commands().emptyTrash(); }
    bool changed() const override { return registry().isTrashEmpty() || filesGone(); }
};

// The burn strip's stop button, with the burn collection shown in the content pane.
class StopBurnScene : public LibraryScene {
public:
    StopBurnScene()
    {
        mPane = new QVContentPaneController(mMade.registry);
        mPaneView.reset(mPane->contentView());
        mPaneView->resize(800, 600);
        mPaneView->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(mPaneView.get()));
    }
    ~StopBurnScene() override { mPaneView.reset(); }
    void raise() override
    {
        if (!select(kBurn))
            return;
        ASSERT_TRUE(mPane->getAggregate() && mPane->getAggregate()->aggregateKey() == kBurn);
        mPane->burnStrip().removeBurnUI();
    }
    bool changed() const override { return registry().aggregateForKey(kBurn) == nullptr || filesGone(); }

private:
    QVContentPaneController* mPane = nullptr;
    std::unique_ptr<QWidget> mPaneView;
};

// A quit over a shown main window: with downloads running, or with a library that cannot be written.
class QuitScene : public Scene {
public:
    enum class Trouble { DownloadsRunning, LibraryUnwritable };
    explicit QuitScene(Trouble trouble)
    {
        mWindow.resize(400, 300);
        mWindow.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&mWindow));
        QVQuitCheck::Parts parts;
        parts.downloadsInProgress = [this] { return mDownloading; };
        parts.cancelDownloads = [this] { mDownloading = false; };
        parts.unsavedChanges = [] { return 3; };
        parts.save = [trouble] { return trouble == Trouble::LibraryUnwritable ? -1 : 0; };
        parts.alertParent = [this] { return &mWindow; };
        parts.documentsPath = [] { return QStringLiteral("/home/me/Documents"); };
        mDownloading = trouble == Trouble::DownloadsRunning;
        mCheck = std::make_unique<QVQuitCheck>(std::move(parts));
    }
    void raise() override
    {
        mCheck->applicationShouldTerminate([this](bool quit) { mQuit = mQuit || quit; });
    }
    // Quitting loses the running downloads, or the changes the library could not keep.
    bool changed() const override { return mQuit; }

private:
    QWidget mWindow;
    bool mDownloading = false;
    bool mQuit = false;
    std::unique_ptr<QVQuitCheck> mCheck;
};

struct KeyRow {
    const char* name;
    QString key; // the alert's key, its message box's object name
    std::function<std::unique_ptr<Scene>()> make;
    int escapeAnswer; // the button index the caller gets for Escape
    int returnAnswer; // and for Return
    bool returnChanges; // whether Return does what the alert warns of
};

void PrintTo(const KeyRow& row, std::ostream* out)
{
    *out << row.name;
}

class AlertKeys : public ::testing::TestWithParam<KeyRow> {
protected:
    void SetUp() override { AlertPresenter::setShared(mPresenter); }
    void TearDown() override { AlertPresenter::setShared(nullptr); }

    // Waits for the box of the alert to be up, presses the key on it and returns the answer the caller got.
    std::optional<int> press(const QString& key, Qt::Key pressed)
    {
        QMessageBox* box = nullptr;
        if (!qvtest::waitUntil([&] { return (box = shownBox(key)) != nullptr; }))
            return std::nullopt;
        EXPECT_EQ(box->windowModality(), Qt::WindowModal) << "an alert opens on its window";
        const qsizetype before = mPresenter->answers.size();
        QTest::keyClick(box, pressed);
        if (!qvtest::waitUntil([&] { return mPresenter->answers.size() > before; }))
            return std::nullopt;
        return mPresenter->answers.constLast();
    }

    std::shared_ptr<NotingPresenter> mPresenter = std::make_shared<NotingPresenter>();
};

TEST_P(AlertKeys, EscapeChangesNothingAndReturnGivesTheProposedAnswer)
{
    const KeyRow& row = GetParam();
    const std::unique_ptr<Scene> scene = row.make();
    ASSERT_FALSE(scene->changed());

    scene->raise();
    EXPECT_EQ(press(row.key, Qt::Key_Escape), row.escapeAnswer);
    EXPECT_FALSE(scene->changed()) << "Escape did what the alert warns of";

    scene->raise();
    EXPECT_EQ(press(row.key, Qt::Key_Return), row.returnAnswer);
    EXPECT_EQ(scene->changed(), row.returnChanges);
}

template <typename T, typename... Args> std::function<std::unique_ptr<Scene>()> scene(Args... args)
{
    return [=] { return std::make_unique<T>(args...); };
}

INSTANTIATE_TEST_SUITE_P(LosingAnswers, AlertKeys,
    ::testing::Values(
        // [Cancel] [Delete]: the collection stays either way.
        KeyRow { "DeleteCollection", QStringLiteral("Remove_Collection_Message"), scene<DeleteCollectionScene>(), 0, 0,
            false },
        // [Cancel] [OK]: the Trash and its files stay either way.
        KeyRow { "EmptyTrash", QStringLiteral("Empty_Trash_Message"), scene<EmptyTrashScene>(), 0, 0, false },
        // [Yes] [No]: Return stops the burn the person asked to stop, and its collection goes.
        KeyRow { "StopBurn", QStringLiteral("Cancel_Burn_Title"), scene<StopBurnScene>(), 1, 0, true },
        // [OK] [Cancel]: Return quits, cancelling the downloads.
        KeyRow { "QuitWhileDownloading", QStringLiteral("App_progress_Message"),
            scene<QuitScene>(QuitScene::Trouble::DownloadsRunning), 1, 0, true },
        // [Cancel] [Proceed]: the program stays, keeping the changes, either way.
        KeyRow { "QuitUnsaved", QStringLiteral("read only message"),
            scene<QuitScene>(QuitScene::Trouble::LibraryUnwritable), 0, 0, false }),
    [](const ::testing::TestParamInfo<KeyRow>& each) { return std::string(each.param.name); });

} // namespace
