/*
 * Drives the slideshow editor through its controls, mouse, keys and drops, and checks the show,
 * the selection and the saved data that result. EditorTest gives each test a registry of its own,
 * a library of six photos and a show of five with the editor on it; the parameterised fixtures for
 * clicks, keys and drops build on it. Alerts, music, chat status and, where needed, the external
 * programs are replaced by recording or scripted ones, so no test waits for a person. The registry
 * and the alerts are shared by the process: they must be in place before the editor is made and go
 * after it. The geometry and drag arithmetic is tested without an editor.
 */
#include "core/QVAggregate.h"
#include "core/QVAggregateController.h"
#include "core/QVAppStatus.h"
#include "core/QVChatStatus.h"
#include "core/QVExternalTool.h"
#include "core/QVMediaItem.h"
#include "core/QVSaveDataConversion.h"
#include "core/QVSlideShowAggregate.h"
#include "export/ScriptTestKit.h"
#include "platform/AlertPresenter.h"
#include "platform/Localization.h"
#include "platform/NotificationCenter.h"
#include "playback/Services/QVChatStateChange.h"
#include "slideshow/QVMediaMusicPlayer.h"
#include "slideshow/QVMusicPlayer.h"
#include "slideshow/QVPreview.h"
#include "slideshow/QVSlideshowBrowserView.h"
#include "slideshow/QVSlideshowCreator.h"
#include "slideshow/QVSlideshowHandler.h"
#include "slideshow/QVSlideshowLayoutManager.h"
#include "slideshow/QVStripDragReorder.h"
#include "support/StandInProgram.h"
#include "support/TestUtil.h"
#include "tests/userdata/UserDataTestKit.h"
#include "views/Commands/QVItemDragPasteboard.h"
#include "views/Controls/QVSlideshowPopUpButton.h"
#include "views/Controls/QVStepper.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using qvtest::UserDataRegistry;

// Answers every alert with a chosen button and every dialog with "rejected", and keeps their keys.
class ScriptedAlerts : public AlertPresenter {
public:
    // The answer comes from within the call, so a test can check the outcome right after the
    // action that raised the alert. The key is noted first, which keeps the list in the order of
    // asking even if the answer raises another alert.
    void showAlert(const Alert& alert, QWidget*, Answer answer) override
    {
        keys.append(alert.key);
        answer(button);
    }
    // The folder and the names are read before the answer and the deletion, since they exist no
    // longer than the dialog does. The dialog is deleted here, so a caller must not touch it after
    // its answer. Dialogs that are not file panels are counted too but leave the panel fields as
    // they were.
    void openDialog(QDialog* dialog, Answer answer) override
    {
        ++dialogs;
        if (const auto* panel = qobject_cast<QFileDialog*>(dialog)) {
            panelFolder = panel->directory().absolutePath();
            panelNames.clear();
            for (const QString& file : panel->selectedFiles())
                panelNames.append(QFileInfo(file).fileName());
        }
        answer(0);
        delete dialog;
    }
    int button = 0;
    QStringList keys;
    int dialogs = 0;
    QString panelFolder; // where the last file panel opened, and the names it offered
    QStringList panelNames;
};

// Splits a text into one-letter ids, so that an order can be written as "ACDBE" and compared with
// the show's key list. An empty text gives an empty list. Ids longer than one letter, such as
// aggregate keys, have to be listed by hand.
QStringList letters(const char* text)
{
    QStringList list;
    for (const char* c = text; *c; ++c)
        list.append(QString(QLatin1Char(*c)));
    return list;
}

// A bare brace list cannot be an argument of EXPECT_EQ, because the preprocessor splits it at its
// commas. Inside the parentheses of this call the commas are protected.
QList<int> ints(std::initializer_list<int> values)
{
    return QList<int>(values);
}

// A show of the photos A to E (and a library holding them and F) in a registry of its own that saves to a
// temporary folder, with the editor on it.
class EditorTest : public ::testing::Test {
protected:
    // The order matters: the registry is installed before the collections are added to it, and the
    // alerts are replaced before the editor exists, so nothing the editor does can reach a real
    // dialog. An ASSERT that fails here keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(mDir.isValid());
        mFolder = mDir.filePath(QStringLiteral("data"));
        QDir().mkpath(mFolder);
        mMade = qvtest::makeUserDataRegistry(mFolder);
        mMade.registry->install();
        const QList<QColor> colours { Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan, Qt::magenta };
        for (int i = 0; i < 6; ++i) {
            const QString itemID = QString(QLatin1Char('A' + i));
            QImage photo(300, 200, QImage::Format_RGB32);
            photo.fill(colours.at(i));
            const QString path = mDir.filePath(itemID + QStringLiteral(".png"));
            ASSERT_TRUE(photo.save(path));
            QVMediaItemPtr item = qvtest::makeFullItem(itemID, QVMediaItem::kPhotoItem, QVMediaItem::kViewed);
            item->setFilePath(path);
            // Without a stored dimension the size of a photo has to come from its file; the
            // preview test later finds it written back as 300x200.
            item->setDimension(QString());
            mItems.append(item);
        }
        mLibrary = qvtest::addCollection(*mMade.registry, QVAggregate::kDefaultAggregate, QVAggregate::kPhotoCategory,
            QStringLiteral("Aggregate1"), QStringLiteral("All Photos"), mItems);
        // mid(0, 5) takes A to E. F stays in the library alone and is the photo that the drop
        // tests can add.
        mShow = qvtest::addCollection(*mMade.registry, QVAggregate::kSlideShowAggregate, QVAggregate::kPhotoCategory,
            QStringLiteral("Aggregate2"), QStringLiteral("Show"), mItems.mid(0, 5));
        // The keys Aggregate1 and Aggregate2 were given by hand, so the factory's count is set to
        // match them before a test lets the editor make further shows.
        mMade.registry->aggregateFactory().setAggregateKeyCount(2);
        AlertPresenter::setShared(mAlerts);
        mEditor = std::make_unique<QVSlideshowHandler>(mShow);
        mEditor->setBeep([this] { ++mBeeps; });
        mEditor->resize(900, 600);
    }

    // The editor goes first, while the registry and the alerts it works with are still there. Both
    // are shared by the process and must not reach into the next test.
    void TearDown() override
    {
        mEditor.reset();
        AlertPresenter::setShared(nullptr);
        mMade.registry->uninstall();
    }

    QVSlideshowBrowserView& strip() { return *mEditor->slideshowThumbnailView(); }
    QStringList order() const { return mShow->keyArray(); }
    // Cells are 120 points wide and high, so index 1 has its centre at (180, 60). An index past
    // the last photo still gives a point, which a test uses to drop beyond the end.
    QPoint cellCentre(int index) { return strip().layoutManager().imagePositionOnScreen(index).center().toPoint(); }
    void click(int index, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(&strip(), Qt::LeftButton, modifiers, cellCentre(index));
    }
    // Sets the selection and the pressed photo together, as a real click would leave them. The
    // first index becomes the pressed one, and an empty selection gives -1. Both are needed: the
    // controls show the values of the pressed photo, while changes go to the whole selection.
    void select(const QList<int>& selection)
    {
        mEditor->setMediaSelectionIndexArray(selection);
        mEditor->setMouseDownIndex(selection.isEmpty() ? -1 : selection.first());
    }
    // Builds drag data by hand, so that a test can name a source, a missing-files flag and ids
    // that the strip itself would not produce.
    std::unique_ptr<QMimeData> payload(const QString& source, bool missing, const QStringList& ids)
    {
        auto data = std::make_unique<QMimeData>();
        QVItemDragPasteboard::write(*data, { source, missing, ids });
        return data;
    }
    // fromStrip tells the two kinds of drop apart: true reorders the show's own photos, false adds
    // photos from another view. The result says whether the drop was taken.
    bool dropAt(const QMimeData& data, int cell, bool fromStrip)
    {
        return strip().performDragOperation(&data, QPointF(cellCentre(cell)), fromStrip);
    }
    int transitionOf(const QString& itemID) const
    {
        // The cast gives null for another kind of aggregate. It holds here because SetUp makes
        // mShow with kSlideShowAggregate.
        return std::dynamic_pointer_cast<QVSlideShowAggregate>(mShow)->transitionOfItemWithKey(itemID);
    }
    double delayOf(const QString& itemID) const
    {
        return std::dynamic_pointer_cast<QVSlideShowAggregate>(mShow)->timeDelayOfItemWithKey(itemID);
    }

    QTemporaryDir mDir;
    QString mFolder;
    UserDataRegistry mMade;
    QList<QVMediaItemPtr> mItems;
    std::shared_ptr<QVAggregate> mLibrary;
    std::shared_ptr<QVAggregate> mShow;
    std::shared_ptr<ScriptedAlerts> mAlerts = std::make_shared<ScriptedAlerts>();
    // Declared after the registry, the show and the alerts, so that it is destroyed before them
    // even if TearDown did not get to reset it.
    std::unique_ptr<QVSlideshowHandler> mEditor;
    int mBeeps = 0;
};

TEST_F(EditorTest, ShowsTheFirstPhotoPressedAndSelectedWithItsValues)
{
    EXPECT_EQ(mEditor->mouseDownIndex(), 0);
    EXPECT_EQ(mEditor->mediaSelectionIndexArray(), ints({ 0 }));
    EXPECT_TRUE(mEditor->areButtonsEnabled());
    EXPECT_EQ(mEditor->transitionPopUp()->currentData().toInt(), 1);
    EXPECT_EQ(mEditor->delayField()->text(), QStringLiteral("1"));
    // Opening a show and filling the controls with its values must not count as an edit.
    EXPECT_FALSE(mEditor->isAnyChangeDoneInSlideshow());
}

TEST_F(EditorTest, TheMusicAndExportPanelsOpenInThePersonsOwnFolders)
{
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    const QString movies = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    for (const bool foldersThere : { false, true }) {
        SCOPED_TRACE(foldersThere ? "with the music and movie folders" : "without them");
        for (const QString& folder : { music, movies }) {
            if (foldersThere)
                ASSERT_TRUE(QDir().mkpath(folder));
            else
                QDir(folder).removeRecursively();
        }
        // A slash cannot be part of a file name, so the name offered for the movie has it
        // replaced: "Summer/Winter" becomes "Summer-Winter.mov".
        mShow->setAggregateName(QStringLiteral("Summer/Winter"));

        mEditor->musicButton()->click();
        EXPECT_EQ(mAlerts->panelFolder, foldersThere ? music : QDir::homePath());
        mEditor->exportButton()->click();
        EXPECT_EQ(mAlerts->panelFolder, foldersThere ? movies : QDir::homePath());
        EXPECT_EQ(mAlerts->panelNames, QStringList { QStringLiteral("Summer-Winter.mov") });
    }

    // Music chosen before: the panel opens where it lies.
    const QString tune = mDir.filePath(QStringLiteral("tunes/song.mp3"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(tune).absolutePath()));
    // This is what the panel calls when a file was chosen. The tune itself is not created; its
    // folder is enough for the panel to open there.
    mEditor->openPanelDidEnd(tune);
    mEditor->musicButton()->click();
    EXPECT_EQ(mAlerts->panelFolder, QFileInfo(tune).absolutePath());
}

TEST_F(EditorTest, AnEmptyShowDisablesTheControls)
{
    auto empty = qvtest::addCollection(*mMade.registry, QVAggregate::kSlideShowAggregate, QVAggregate::kPhotoCategory,
        QStringLiteral("Aggregate9"), QStringLiteral("Empty"));
    mEditor->displayAggregate(empty);
    EXPECT_EQ(mEditor->mouseDownIndex(), -1);
    EXPECT_FALSE(mEditor->areButtonsEnabled());
    EXPECT_FALSE(mEditor->isActivateButtonNeeded());
    EXPECT_EQ(mEditor->preview()->messageText(), QString());
}

// ---- selection by mouse and keys ----

struct ClickCase {
    const char* name;
    std::vector<int> before;
    int index;
    Qt::KeyboardModifiers modifiers;
    std::vector<int> after;
};

class ClickTest : public EditorTest, public ::testing::WithParamInterface<ClickCase> { };

TEST_P(ClickTest, ChangesTheSelection)
{
    const ClickCase& c = GetParam();
    select(QList<int>(c.before.begin(), c.before.end()));
    click(c.index, c.modifiers);
    EXPECT_EQ(mEditor->mediaSelectionIndexArray(), QList<int>(c.after.begin(), c.after.end()));
}

// The name of each row becomes the end of its test's name, so names must differ and hold just
// letters, digits and underscores. In "shift_extends" a click on 4 with 1 and 2 selected fills the
// gap: 1, 2, 3, 4. In "ctrl_removes" a second click on 3 takes it out again and leaves 1.
INSTANTIATE_TEST_SUITE_P(Clicks, ClickTest,
    ::testing::Values(ClickCase { "plain", { 0 }, 3, Qt::NoModifier, { 3 } },
        ClickCase { "shift_extends", { 1, 2 }, 4, Qt::ShiftModifier, { 1, 2, 3, 4 } },
        ClickCase { "ctrl_adds", { 1 }, 3, Qt::ControlModifier, { 1, 3 } },
        ClickCase { "ctrl_removes", { 1, 3 }, 3, Qt::ControlModifier, { 1 } },
        // A click without a drag on one photo of several reduces the selection to it on release.
        ClickCase { "plain_on_selected_of_several", { 1, 2, 3 }, 2, Qt::NoModifier, { 2 } }),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(EditorTest, AClickBelowTheRowSelectsNothing)
{
    // At a height of 170 the point at 130 still lies within the strip, but below the 120 points of
    // the cells.
    strip().resize(strip().width(), 170);
    select({ 0 });
    // 130 points down under photo 2 names index 3, whose cell does not hold the point.
    QTest::mouseClick(&strip(), Qt::LeftButton, Qt::NoModifier, QPoint(2 * 120 + 60, 130));
    EXPECT_EQ(mEditor->mediaSelectionIndexArray(), ints({ 0 }));
    EXPECT_EQ(mEditor->mouseDownIndex(), 0);
}

struct KeyCase {
    const char* name;
    std::vector<int> before;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    std::vector<int> after;
    // The pressed photo expected afterwards. It moves along with the arrow keys, and -1 means
    // there is none.
    int pressed;
};

class KeyTest : public EditorTest, public ::testing::WithParamInterface<KeyCase> { };

TEST_P(KeyTest, MovesTheSelection)
{
    const KeyCase& c = GetParam();
    select(QList<int>(c.before.begin(), c.before.end()));
    // The key goes straight to the strip, so the outcome does not depend on which widget has the
    // focus.
    QTest::keyClick(&strip(), c.key, c.modifiers);
    EXPECT_EQ(mEditor->mediaSelectionIndexArray(), QList<int>(c.after.begin(), c.after.end()));
    EXPECT_EQ(mEditor->mouseDownIndex(), c.pressed);
}

// The show has the indices 0 to 4, so going right from 4 leads to 0 and going left from 0 leads to
// 4. With Shift the photo that is reached joins the selection and becomes the pressed one. Without
// a selection there is no place to start from, and nothing is selected.
INSTANTIATE_TEST_SUITE_P(Keys, KeyTest,
    ::testing::Values(KeyCase { "right", { 1 }, Qt::Key_Right, Qt::NoModifier, { 2 }, 2 },
        KeyCase { "right_wraps", { 4 }, Qt::Key_Right, Qt::NoModifier, { 0 }, 0 },
        KeyCase { "shift_right_extends", { 1 }, Qt::Key_Right, Qt::ShiftModifier, { 1, 2 }, 2 },
        KeyCase { "left_wraps", { 0 }, Qt::Key_Left, Qt::NoModifier, { 4 }, 4 },
        KeyCase { "left_without_selection", {}, Qt::Key_Left, Qt::NoModifier, {}, -1 }),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The same wrapping without the keyboard: from 4 forward to 0, and back to 4. Pressed photo and
// selection have to move together.
TEST_F(EditorTest, NextAndPreviousWrap)
{
    select({ 4 });
    mEditor->nextSelection();
    EXPECT_EQ(mEditor->mouseDownIndex(), 0);
    EXPECT_EQ(mEditor->mediaSelectionIndexArray(), ints({ 0 }));
    mEditor->previousSelection();
    EXPECT_EQ(mEditor->mouseDownIndex(), 4);
    EXPECT_EQ(mEditor->mediaSelectionIndexArray(), ints({ 4 }));
}

// ---- removing ----

TEST_F(EditorTest, DeleteRemovesTheSelectedPhotosAndSelectsTheNextOne)
{
    select({ 1, 2 });
    // With B and C gone the show is A, D, E. Index 1, where the removed photos began, now holds D,
    // and that is the photo selected next.
    QTest::keyClick(&strip(), Qt::Key_Delete);
    EXPECT_EQ(order(), letters("ADE"));
    EXPECT_EQ(mEditor->mediaSelectionIndexArray(), ints({ 1 }));
    EXPECT_EQ(mEditor->mouseDownIndex(), 1);
    EXPECT_TRUE(mEditor->isAnyChangeDoneInSlideshow());
    // The photos stay in the library; only their place in the show ends.
    EXPECT_EQ(mLibrary->count(), 6);
    EXPECT_FALSE(mItems.at(1)->parentAggregates().contains(mShow->aggregateKey()));
}

TEST_F(EditorTest, DeletingEveryPhotoDisablesTheControlsAndResetsThem)
{
    // Moves the transition away from 1, so that finding 1 again at the end shows a reset and not a
    // value left untouched.
    mEditor->setTransitionEffectsArray(3);
    strip().selectAll();
    QTest::keyClick(&strip(), Qt::Key_Backspace);
    EXPECT_EQ(mShow->count(), 0);
    EXPECT_EQ(mEditor->mouseDownIndex(), -1);
    EXPECT_TRUE(mEditor->mediaSelectionIndexArray().isEmpty());
    EXPECT_FALSE(mEditor->areButtonsEnabled());
    EXPECT_EQ(mEditor->delayField()->text(), QStringLiteral("1"));
    EXPECT_EQ(mEditor->transitionPopUp()->currentData().toInt(), 1);
}

// ---- reordering by drag ----

struct MoveCase {
    const char* name;
    std::vector<int> selection;
    int dropCell;
    const char* order;
    std::vector<int> after;
};

class MoveTest : public EditorTest, public ::testing::WithParamInterface<MoveCase> { };

TEST_P(MoveTest, DropMovesTheSelectionAndSelectsIt)
{
    const MoveCase& c = GetParam();
    select(QList<int>(c.selection.begin(), c.selection.end()));
    // The drag data is made by the strip from the present selection, so it names the same photos
    // as the selection, which a reordering drop requires.
    const std::unique_ptr<QMimeData> data = strip().mimeDataForSelection();
    EXPECT_EQ(strip().dropActionFor(data.get(), true), Qt::MoveAction);
    ASSERT_TRUE(dropAt(*data, c.dropCell, true));
    EXPECT_EQ(order(), letters(c.order));
    EXPECT_EQ(mEditor->mediaSelectionIndexArray(), QList<int>(c.after.begin(), c.after.end()));
    EXPECT_EQ(mEditor->mouseDownIndex(), c.after.front());
    // This holds for the row "onto_itself" as well: a drop that is taken marks the show as changed
    // even when the order stays the same.
    EXPECT_TRUE(mEditor->isAnyChangeDoneInSlideshow());
}

// The selected photos are taken out first and then put back together. "one_to_fourth_cell":
// without B the rest is A, C, D, E, and B goes in at index 3, giving ACDBE. "two_past_the_end":
// without B and D the rest is A, C, E; cell 7 lies beyond it, so both are added at the end as 3
// and 4.
INSTANTIATE_TEST_SUITE_P(Drops, MoveTest,
    ::testing::Values(MoveCase { "one_to_fourth_cell", { 1 }, 3, "ACDBE", { 3 } },
        MoveCase { "two_past_the_end", { 1, 3 }, 7, "ACEBD", { 3, 4 } },
        MoveCase { "last_to_front", { 4 }, 0, "EABCD", { 0 } }, MoveCase { "onto_itself", { 2 }, 2, "ABCDE", { 2 } }),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Transition and delay belong to the photo, not to its place. B gets 3 and 9 s, moves from index 1
// to the end and keeps both, and the controls still show them because B is pressed again at its
// new place.
TEST_F(EditorTest, AMovedPhotoKeepsItsTransitionAndDelay)
{
    select({ 1 });
    mEditor->setTransitionEffectsArray(3);
    mEditor->timeDelayStepperUpdate(9);
    const std::unique_ptr<QMimeData> data = strip().mimeDataForSelection();
    ASSERT_TRUE(dropAt(*data, 4, true));
    EXPECT_EQ(order(), letters("ACDEB"));
    EXPECT_EQ(transitionOf(QStringLiteral("B")), 3);
    EXPECT_DOUBLE_EQ(delayOf(QStringLiteral("B")), 9.0);
    EXPECT_EQ(mEditor->transitionPopUp()->currentData().toInt(), 3);
    EXPECT_EQ(mEditor->delayField()->text(), QStringLiteral("9"));
}

// The drop claims to come from the strip but names D while B is selected. A reordering drop is
// taken when its ids fit the selection; otherwise the order and the selection stay as they are.
TEST_F(EditorTest, AStripDropNamingOtherPhotosThanTheSelectionChangesNothing)
{
    select({ 1 });
    const std::unique_ptr<QMimeData> data = payload(mShow->aggregateKey(), false, letters("D"));
    EXPECT_FALSE(dropAt(*data, 0, true));
    EXPECT_EQ(order(), letters("ABCDE"));
    EXPECT_EQ(mEditor->mediaSelectionIndexArray(), ints({ 1 }));
}

// With everything selected there is no other photo to move past. The drag data still names all
// five photos, which the drop refuses.
TEST_F(EditorTest, ADropInSelectAllModeChangesNothing)
{
    strip().selectAll();
    const std::unique_ptr<QMimeData> data = strip().mimeDataForSelection();
    EXPECT_EQ(QVItemDragPasteboard::read(data.get())->itemIDs, letters("ABCDE"));
    EXPECT_FALSE(dropAt(*data, 0, true));
    EXPECT_EQ(order(), letters("ABCDE"));
}

TEST_F(EditorTest, ADragStartsAfterFivePointsAndTheGapFollowsThePointer)
{
    select({ 1 });
    mEditor->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mEditor.get()));
    std::vector<QList<double>> seen;
    int drags = 0;
    QStringList dragged;
    // The runner takes the place of the drag loop of QDrag, which would block until a real pointer
    // let go. While it runs it can look at the strip as it is in the middle of a drag.
    strip().setDragRunner([&](QDrag& drag) {
        ++drags;
        dragged = QVItemDragPasteboard::read(drag.mimeData())->itemIDs;
        // The others close up around the empty cell where B was.
        seen.push_back(strip().dragTargetCells());
        // The pointer moves over cell 3 and the gap goes with it: the four other photos, A, C, D
        // and E, shift from the cells 0, 2, 3, 4 to 0, 1, 2, 4.
        strip().draggedImageMovedTo(QPointF(cellCentre(3)));
        seen.push_back(strip().dragTargetCells());
        return Qt::MoveAction;
    });
    const QPoint start = cellCentre(1);
    QTest::mousePress(&strip(), Qt::LeftButton, Qt::NoModifier, start);
    // The moves are built by hand so that they carry the held left button. In a move event the
    // button argument is NoButton, and the held ones go into the buttons argument after it. Four
    // points from the press start no drag; five do.
    QMouseEvent four(QEvent::MouseMove, QPointF(start + QPoint(4, 0)), strip().mapToGlobal(QPointF(start)),
        Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&strip(), &four);
    EXPECT_EQ(drags, 0);
    QMouseEvent five(QEvent::MouseMove, QPointF(start + QPoint(5, 0)), strip().mapToGlobal(QPointF(start)),
        Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&strip(), &five);
    ASSERT_EQ(drags, 1);
    EXPECT_EQ(dragged, letters("B"));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen.at(0), (QList<double> { 0, 2, 3, 4 }));
    EXPECT_EQ(seen.at(1), (QList<double> { 0, 1, 2, 4 }));
    // Dropped elsewhere (or nowhere): the show is as it was, and the drag state is gone.
    EXPECT_EQ(order(), letters("ABCDE"));
    EXPECT_FALSE(strip().isMouseDragged());
    EXPECT_TRUE(strip().dragCells().isEmpty());
}

// ---- adding from the item views ----

TEST_F(EditorTest, PhotosDroppedFromTheLibraryAreAddedWhereTheyAreDropped)
{
    // G shares the file of A, so it has a picture to show without another photo on disk. It goes
    // into the library because a drop looks its ids up in the source it names.
    auto extra = qvtest::makeFullItem(QStringLiteral("G"), QVMediaItem::kPhotoItem, QVMediaItem::kDownloaded);
    extra->setFilePath(mItems.at(0)->filePath());
    mLibrary->addItem(extra);
    // Selects D, so that the test shows the drop following the pointer and not the selection: at
    // cell 1 the new photos go between A and B.
    select({ 3 });
    const std::unique_ptr<QMimeData> data
        = payload(QStringLiteral("Aggregate1"), false, { QStringLiteral("F"), QStringLiteral("G") });
    EXPECT_EQ(strip().dropActionFor(data.get(), false), Qt::CopyAction);
    ASSERT_TRUE(dropAt(*data, 1, false));
    EXPECT_EQ(order(),
        (QStringList { QStringLiteral("A"), QStringLiteral("F"), QStringLiteral("G"), QStringLiteral("B"),
            QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("E") }));
    EXPECT_EQ(mEditor->mediaSelectionIndexArray(), ints({ 1, 2 }));
    // Photos added by a drop start with transition 1 and a delay of 1 s. The selection passes to
    // the new photos.
    EXPECT_EQ(transitionOf(QStringLiteral("F")), 1);
    EXPECT_DOUBLE_EQ(delayOf(QStringLiteral("G")), 1.0);
    EXPECT_TRUE(mItems.at(5)->parentAggregates().contains(mShow->aggregateKey()));
}

// One drop that must add nothing: the key of the source, its flag for missing files, and the ids
// as single letters.
struct RefusedCase {
    const char* name;
    const char* source;
    bool missing;
    const char* ids;
};

class RefusedDropTest : public EditorTest, public ::testing::WithParamInterface<RefusedCase> { };

TEST_P(RefusedDropTest, AddsNothingAndKeepsTheSelection)
{
    const RefusedCase& c = GetParam();
    // A video and a photo whose file is gone, in the library.
    auto video = qvtest::makeFullItem(QStringLiteral("V"), QVMediaItem::kVideoItem, QVMediaItem::kViewed);
    video->setFilePath(mItems.at(0)->filePath());
    mLibrary->addItem(video);
    auto gone = qvtest::makeFullItem(QStringLiteral("X"), QVMediaItem::kPhotoItem, QVMediaItem::kViewed);
    gone->setFilePath(mDir.filePath(QStringLiteral("gone.png")));
    mLibrary->addItem(gone);
    select({ 2 });
    const std::unique_ptr<QMimeData> data = payload(QString::fromUtf8(c.source), c.missing, letters(c.ids));
    EXPECT_FALSE(dropAt(*data, 0, false));
    EXPECT_EQ(order(), letters("ABCDE"));
    EXPECT_EQ(mEditor->mediaSelectionIndexArray(), ints({ 2 }));
}

// Each row has its own reason for the refusal. F would be accepted from Aggregate1 without the
// flag, so the first two rows fail by the flag and by the source alone. A and B are in the library
// but already in the show. V and X are in the library too, and fail as a video and as a photo
// without its file.
INSTANTIATE_TEST_SUITE_P(Drops, RefusedDropTest,
    ::testing::Values(RefusedCase { "files_missing_flag", "Aggregate1", true, "F" },
        RefusedCase { "unknown_source", "Aggregate77", false, "F" },
        RefusedCase { "not_in_the_source", "Aggregate1", false, "Z" },
        RefusedCase { "already_shown", "Aggregate1", false, "AB" }, RefusedCase { "a_video", "Aggregate1", false, "V" },
        RefusedCase { "file_gone", "Aggregate1", false, "X" }),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(EditorTest, DragsWithoutTheItemFormatAreNotAccepted)
{
    // Plain text that reads like a source, a flag and an id is still not an item drag; the format
    // decides, not the contents. Data in the right format with the missing-files flag set is
    // turned away already while it hovers.
    QMimeData text;
    text.setText(QStringLiteral("Aggregate1\n0\nF"));
    EXPECT_EQ(strip().dropActionFor(&text, false), Qt::IgnoreAction);
    EXPECT_FALSE(strip().performDragOperation(&text, QPointF(10, 10), false));
    const std::unique_ptr<QMimeData> missing = payload(QStringLiteral("Aggregate1"), true, letters("F"));
    EXPECT_EQ(strip().dropActionFor(missing.get(), false), Qt::IgnoreAction);
}

// ---- transitions and delays ----

TEST_F(EditorTest, ATransitionAppliesToEverySelectedPhoto)
{
    click(0);
    click(2, Qt::ControlModifier);
    // findData looks for the number of the transition and returns its row in the menu.
    // setCurrentIndex does not send activated, which Qt keeps for a choice made by the person, so
    // the test sends it itself.
    const int ripple = mEditor->transitionPopUp()->findData(4);
    mEditor->transitionPopUp()->setCurrentIndex(ripple);
    Q_EMIT mEditor->transitionPopUp()->activated(ripple);
    EXPECT_EQ(transitionOf(QStringLiteral("A")), 4);
    EXPECT_EQ(transitionOf(QStringLiteral("B")), 1);
    EXPECT_EQ(transitionOf(QStringLiteral("C")), 4);
    EXPECT_TRUE(mEditor->isAnyChangeDoneInSlideshow());
    // Out of range asks stay within the player's transitions.
    mEditor->setTransitionEffectsArray(9);
    EXPECT_EQ(transitionOf(QStringLiteral("A")), QVSlideShowAggregate::kMaxTransition);
    mEditor->setTransitionEffectsArray(-3);
    EXPECT_EQ(transitionOf(QStringLiteral("C")), QVSlideShowAggregate::kMinTransition);
}

TEST_F(EditorTest, TheStepperAndTheFieldSetTheDelayOfEverySelectedPhoto)
{
    select({ 1, 3 });
    // Sends the signal as if the person had used the stepper. B and D are selected and both take 7
    // s; A is not and keeps 1 s.
    Q_EMIT mEditor->stepper()->valueChanged(7);
    EXPECT_DOUBLE_EQ(delayOf(QStringLiteral("B")), 7.0);
    EXPECT_DOUBLE_EQ(delayOf(QStringLiteral("D")), 7.0);
    EXPECT_DOUBLE_EQ(delayOf(QStringLiteral("A")), 1.0);
    EXPECT_EQ(mEditor->delayField()->text(), QStringLiteral("7"));
    // Typed: "7" then "5" is above 60: the field keeps "7" and beeps.
    mEditor->delayField()->setFocus();
    // The text is selected, so the 4 replaces the 7. Each keystroke takes effect at once: 4 s
    // after the first, 45 s after the second. Both lie within 1 to 60, so there is no beep.
    mEditor->delayField()->selectAll();
    QTest::keyClicks(mEditor->delayField(), QStringLiteral("4"));
    EXPECT_DOUBLE_EQ(delayOf(QStringLiteral("B")), 4.0);
    QTest::keyClicks(mEditor->delayField(), QStringLiteral("5"));
    EXPECT_DOUBLE_EQ(delayOf(QStringLiteral("D")), 45.0);
    EXPECT_EQ(mBeeps, 0);
    mEditor->delayField()->setText(QStringLiteral("0"));
    // Ending the edit corrects the 0 to 1 and passes that on to the selected photos and to the
    // stepper, so field, stepper and show agree again.
    mEditor->controlTextDidEndEditing();
    EXPECT_EQ(mEditor->delayField()->text(), QStringLiteral("1"));
    EXPECT_DOUBLE_EQ(delayOf(QStringLiteral("B")), 1.0);
    EXPECT_EQ(mEditor->stepper()->value(), 1);
}

TEST_F(EditorTest, TheUnitAfterTheDelayIsSingularForOneSecond)
{
    select({ 1 });
    // The rows run one after another on the same editor, so each starts from what the last one
    // left. "stepped to 1" has to turn the "seconds" of the row before back into "second". "typed
    // 12" passes through 1 on its way, so the unit must follow the second digit as well.
    const struct {
        const char* name;
        std::function<void()> set;
        const char* unit;
    } cases[] = {
        { "stepped to 2", [&] { Q_EMIT mEditor->stepper()->valueChanged(2); }, "seconds" },
        { "stepped to 1", [&] { Q_EMIT mEditor->stepper()->valueChanged(1); }, "second" },
        { "typed 12",
            [&] {
                mEditor->delayField()->selectAll();
                QTest::keyClicks(mEditor->delayField(), QStringLiteral("12"));
            },
            "seconds" },
        { "typed 1",
            [&] {
                mEditor->delayField()->selectAll();
                QTest::keyClicks(mEditor->delayField(), QStringLiteral("1"));
            },
            "second" },
        { "the defaults", [&] { mEditor->defaultValues(); }, "second" },
    };
    // Key clicks reach the field directly, but the typing rows work on a field that is being
    // edited, so it gets the focus once for all rows.
    mEditor->delayField()->setFocus();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.set();
        EXPECT_EQ(mEditor->secondsLabel()->text(), QString::fromLatin1(c.unit));
    }
}

// One check of the text in the delay field. lastValid is the number accepted before it, shown is
// the corrected text, and an accepted of 0 means that the text gives no new delay.
struct DelayCase {
    const char* name;
    const char* typed;
    int lastValid;
    const char* shown;
    int accepted;
    bool beep;
};

// Needs no editor: checkDelayText is static and works from the text and the last valid number
// alone.
class DelayCheckTest : public ::testing::TestWithParam<DelayCase> { };

TEST_P(DelayCheckTest, CorrectsTheField)
{
    const DelayCase& c = GetParam();
    const QVSlideshowHandler::DelayCheck check
        = QVSlideshowHandler::checkDelayText(QString::fromUtf8(c.typed), c.lastValid);
    EXPECT_EQ(check.text, QString::fromUtf8(c.shown));
    EXPECT_EQ(check.accepted, c.accepted);
    EXPECT_EQ(check.beep, c.beep);
}

// The lower limit is 1 and the upper 60. "75" is above it, so the first digit stays, nothing is
// accepted and it beeps. A third digit is handled differently: both "123" and "312" go back to the
// last valid 12 without a beep, so it does not matter where the extra digit was typed.
INSTANTIATE_TEST_SUITE_P(Keystrokes, DelayCheckTest,
    ::testing::Values(DelayCase { "seven", "7", 1, "7", 7, false },
        DelayCase { "above_sixty_keeps_first", "75", 7, "7", 0, true }, DelayCase { "zero", "0", 1, "1", 0, true },
        DelayCase { "letter_first", "a", 1, "1", 0, true }, DelayCase { "letter_second", "4x", 1, "4", 0, true },
        DelayCase { "empty", "", 1, "1", 0, true }, DelayCase { "third_digit_at_the_end", "123", 12, "12", 12, false },
        DelayCase { "typed_in_front", "312", 12, "12", 12, false }, DelayCase { "sixty", "60", 1, "60", 60, false }),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(EditorTest, DelaysFromTheFileAreShownWithinRange)
{
    // Writes straight into the show and so gets round the limits of the editor, as a file could.
    // On display 900 s becomes 60 and transition 42 becomes the highest one.
    mShow->setAttributesOfItemWithKey({ { kItemTransition, 42 }, { kItemTimeDelay, 900.0 } }, QStringLiteral("C"));
    mEditor->setMouseDownIndex(2);
    EXPECT_EQ(mEditor->delayField()->text(), QStringLiteral("60"));
    EXPECT_EQ(mEditor->transitionPopUp()->currentData().toInt(), QVSlideShowAggregate::kMaxTransition);
}

// ---- saving ----

TEST_F(EditorTest, TheEditedShowSurvivesSaveAndReload)
{
    const QString music = mDir.filePath(QStringLiteral("tune.ogg"));
    select({ 0 });
    // A gets values unlike the defaults, so that they can be told apart after loading. They have
    // to stay with A through the move, the deletion of C and the arrival of F, until A stands at
    // index 3 of F, B, D, A, E.
    mEditor->setTransitionEffectsArray(2);
    mEditor->timeDelayStepperUpdate(12);
    mEditor->openPanelDidEnd(music);
    select({ 0 });
    ASSERT_TRUE(dropAt(*strip().mimeDataForSelection(), 3, true)); // BCDAE
    select({ 1 });
    QTest::keyClick(&strip(), Qt::Key_Delete); // BDAE
    ASSERT_TRUE(dropAt(*payload(QStringLiteral("Aggregate1"), false, letters("F")), 0, false)); // FBDAE
    const int before = mMade.registry->autoSaveCount();
    // Hands the edited show over for saving, which the registry's count of automatic saves must
    // register. The test then writes the data itself rather than wait for such a save.
    mEditor->setAggregates();
    EXPECT_GT(mMade.registry->autoSaveCount(), before);
    {
        QVSaveDataConversion adapter;
        ASSERT_EQ(mMade.registry->serializeWithObjectToTemp(adapter, false), 0);
    }
    // The editor and the first registry must be gone before the second one is installed. The
    // second reads the same folder, so what it finds there came through the files and not from
    // memory.
    mEditor.reset();
    mMade.registry->uninstall();

    UserDataRegistry loaded = qvtest::makeUserDataRegistry(mFolder);
    loaded.registry->install();
    QVSaveDataConversion adapter;
    loaded.registry->deserializeWithObject(adapter);
    const auto show = std::dynamic_pointer_cast<QVSlideShowAggregate>(
        loaded.registry->aggregateForKey(QStringLiteral("Aggregate2")));
    ASSERT_TRUE(show);
    EXPECT_EQ(show->keyArray(), letters("FBDAE"));
    EXPECT_EQ(show->transitionOfItemWithKey(QStringLiteral("A")), 2);
    EXPECT_DOUBLE_EQ(show->timeDelayOfItemWithKey(QStringLiteral("A")), 12.0);
    EXPECT_EQ(show->transitionOfItemWithKey(QStringLiteral("F")), 1);
    EXPECT_DOUBLE_EQ(show->timeDelayOfItemWithKey(QStringLiteral("B")), 1.0);
    EXPECT_EQ(show->audioFilePath(), music);
    // The editor opens it again as it was left.
    QVSlideshowHandler again(show);
    EXPECT_EQ(again.audioFile(), music);
    // Index 3 is A in the saved order, the one photo with a transition of 2 and a delay of 12 s.
    again.setMouseDownIndex(3);
    EXPECT_EQ(again.transitionPopUp()->currentData().toInt(), 2);
    EXPECT_EQ(again.delayField()->text(), QStringLiteral("12"));
    loaded.registry->uninstall();
    mMade.registry->install(); // TearDown uninstalls it
}

TEST_F(EditorTest, TheDeletionOfAnotherShowOfTheSameNameKeepsTheEditedOne)
{
    // The twin has the same name as the edited show but another key. The editor must go by the
    // key: deleting the twin leaves it alone, and deleting its own show empties it.
    auto twin = qvtest::addCollection(*mMade.registry, QVAggregate::kSlideShowAggregate, QVAggregate::kPhotoCategory,
        QStringLiteral("Aggregate5"), QStringLiteral("Show"));
    mEditor->deleteAggregate(twin->aggregateKey());
    EXPECT_EQ(mEditor->mediaAggregate(), mShow);
    mEditor->deleteAggregate(mShow->aggregateKey());
    EXPECT_EQ(mEditor->mediaAggregate(), nullptr);
    EXPECT_FALSE(mEditor->areButtonsEnabled());
}

// ---- making slideshows and following the source list ----

// Records the slideshows the editor announces.
class CreatedRecorder {
public:
    CreatedRecorder()
    {
        // The callback writes into this object, so the destructor has to take the observer away
        // before the list is gone.
        mToken = NotificationCenter::defaultCenter().addObserver(
            QVSlideshowHandler::kAggregateDidCreatedNotification, {},
            [this](const QVNotification& n) { infos.push_back(n.userInfo); }, &mContext);
    }
    ~CreatedRecorder() { NotificationCenter::defaultCenter().removeObserver(mToken); }
    // Asking for a slideshow that was not announced throws from at() and fails the test. An
    // announcement without the aggregate gives a null pointer.
    std::shared_ptr<QVAggregate> aggregate(size_t i) const
    {
        return infos.at(i).value(QVSlideshowHandler::kCreatedAggregateKey).value<std::shared_ptr<QVAggregate>>();
    }
    std::vector<QVariantMap> infos;

private:
    QObject mContext;
    NotificationCenter::Token mToken = 0;
};

TEST_F(EditorTest, ASlideshowIsMadeFromSelectedPhotosWithAUniqueName)
{
    CreatedRecorder created;
    mEditor->messageFromContentView(mItems.mid(0, 3));
    ASSERT_EQ(created.infos.size(), 1u);
    // The flag belongs to slideshows made from a smart folder, so here its key must be absent and
    // not just false.
    EXPECT_FALSE(created.infos.at(0).contains(QVSlideshowHandler::kIgnoreSmartFolderSelectionKey));
    const auto show = std::dynamic_pointer_cast<QVSlideShowAggregate>(created.aggregate(0));
    ASSERT_TRUE(show);
    EXPECT_EQ(show->aggregateType(), QVAggregate::kSlideShowAggregate);
    EXPECT_EQ(show->aggregateName(), Localization::string(QStringLiteral("Slide_Show_Name")));
    EXPECT_EQ(show->keyArray(), letters("ABC"));
    for (const QString& itemID : letters("ABC")) {
        EXPECT_EQ(show->transitionOfItemWithKey(itemID), 1);
        EXPECT_DOUBLE_EQ(show->timeDelayOfItemWithKey(itemID), 1.0);
    }
    EXPECT_EQ(show->audioFilePath(), QString());
    // A second one gets the next free name.
    mEditor->messageFromContentView(mItems.mid(3, 1));
    ASSERT_EQ(created.infos.size(), 2u);
    EXPECT_NE(created.aggregate(1)->aggregateName(), show->aggregateName());
    // Shown, its first photo is pressed and selected.
    mEditor->displayAggregate(show);
    EXPECT_EQ(mEditor->mouseDownIndex(), 0);
    EXPECT_EQ(mEditor->mediaSelectionIndexArray(), ints({ 0 }));
}

TEST_F(EditorTest, ASmartFolderSlideshowLeavesOutItemsWithoutFiles)
{
    CreatedRecorder created;
    auto fileless = qvtest::makeFullItem(QStringLiteral("N"), QVMediaItem::kPhotoItem, QVMediaItem::kNotDownloaded);
    fileless->setFilePath(QString());
    // N has no file and is left out, which leaves no photo at all. The slideshow is announced even
    // so, with a count of 0, and the next request with N and E keeps E.
    mEditor->messageFromSmartFolder({ fileless });
    ASSERT_EQ(created.infos.size(), 1u);
    EXPECT_TRUE(created.infos.at(0).value(QVSlideshowHandler::kIgnoreSmartFolderSelectionKey).toBool());
    EXPECT_EQ(created.aggregate(0)->count(), 0);
    mEditor->messageFromSmartFolder({ fileless, mItems.at(4) });
    ASSERT_EQ(created.infos.size(), 2u);
    EXPECT_EQ(created.aggregate(1)->keyArray(), letters("E"));
    // The flag belongs to one answer only.
    mEditor->messageFromContentView({ mItems.at(0) });
    ASSERT_EQ(created.infos.size(), 3u);
    EXPECT_FALSE(created.infos.at(2).contains(QVSlideshowHandler::kIgnoreSmartFolderSelectionKey));
}

TEST_F(EditorTest, FollowsTheSourceListAndTheRegistrysDeletions)
{
    // The second show has the name of the first, so following by name would go wrong in the steps
    // below.
    auto other = qvtest::addCollection(*mMade.registry, QVAggregate::kSlideShowAggregate, QVAggregate::kPhotoCategory,
        QStringLiteral("Aggregate7"), QStringLiteral("Show"), mItems.mid(3, 2));
    NotificationCenter::defaultCenter().post(QVSlideshowHandler::kHierarchySelectionChangedNotification, {},
        { { kAggrType, QVAggregate::kSlideShowAggregate }, { kAggrKey, QStringLiteral("Aggregate7") } });
    EXPECT_EQ(mEditor->mediaAggregate(), other);
    // A choice in the source list that is not a slideshow is passed over: Aggregate1 exists, but
    // the editor stays with the show it has.
    NotificationCenter::defaultCenter().post(QVSlideshowHandler::kHierarchySelectionChangedNotification, {},
        { { kAggrType, QVAggregate::kUserAggregate }, { kAggrKey, QStringLiteral("Aggregate1") } });
    EXPECT_EQ(mEditor->mediaAggregate(), other);
    // Another show of the same name goes; this one stays.
    mMade.registry->deleteAggregateForKey(QStringLiteral("Aggregate2"));
    EXPECT_EQ(mEditor->mediaAggregate(), other);
    mMade.registry->deleteAggregateForKey(QStringLiteral("Aggregate7"));
    EXPECT_EQ(mEditor->mediaAggregate(), nullptr);
    EXPECT_FALSE(mEditor->areButtonsEnabled());
}

// ---- the preview ----

TEST(PreviewGeometry, FitsWithoutEnlarging)
{
    // 3000 x 2000 into 600 x 500 scales by min(0.2, 0.25) = 0.2 to 600 x 400, with (500 - 400) / 2
    // = 50 above. 300 x 200 would fit at twice its size but is kept as it is and centred: (600 -
    // 300) / 2 = 150 from the left and (500 - 200) / 2 = 150 from the top.
    EXPECT_EQ(QVPreview::photoRect(QSizeF(3000, 2000), QRectF(0, 0, 600, 500)), QRectF(0, 50, 600, 400));
    EXPECT_EQ(QVPreview::photoRect(QSizeF(300, 200), QRectF(0, 0, 600, 500)), QRectF(150, 150, 300, 200));
}

TEST_F(EditorTest, ThePreviewStoresTheDimensionAndTellsOfMissingPhotos)
{
    QVMediaItem& first = *mItems.at(0);
    EXPECT_EQ(QVPreview::pixelSizeOfItem(first), QSize(300, 200));
    EXPECT_EQ(first.dimension(), QStringLiteral("300x200"));
    first.setDimension(QStringLiteral("1600x1200x3"));
    EXPECT_EQ(QVPreview::pixelSizeOfItem(first), QSize(300, 200)); // not two parts: the file tells
    EXPECT_EQ(mEditor->preview()->messageText(), QString());
    // The file of C is named but not there. That message differs from the one shown when no photo
    // is selected, which selectNone brings up.
    mItems.at(2)->setFilePath(mDir.filePath(QStringLiteral("moved.png")));
    mEditor->setMouseDownIndex(2);
    EXPECT_EQ(mEditor->preview()->messageText(), Localization::string(QStringLiteral("Photo_is_moved_or_Deleted")));
    strip().selectNone();
    EXPECT_EQ(mEditor->preview()->messageText(), Localization::string(QStringLiteral("noPhotoSelected")));
}

TEST_F(EditorTest, ThePreviewDrawsACameraTurnedPhotoUprightAndReadsItOnce)
{
    // A photo stored 300 x 200 whose camera says to turn it a quarter clockwise: upright it stands 200 x 300.
    QImage stored(300, 200, QImage::Format_RGB32);
    stored.fill(Qt::blue);
    // The painter is a temporary and ends with this statement, so the image is free again before
    // it is written.
    QPainter(&stored).fillRect(0, 0, 60, 40, Qt::red); // a red corner: upright, it is at the top right
    const QString path = mDir.filePath(QStringLiteral("turned.jpg"));
    QImageWriter writer(path, "jpeg");
    // Without this option the file would lack the note about the turn, and the rest of the test
    // would look at an ordinary wide photo.
    ASSERT_TRUE(writer.supportsOption(QImageIOHandler::ImageTransformation));
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    ASSERT_TRUE(writer.write(stored));
    mItems.at(0)->setFilePath(path);
    // A size stored earlier belongs to the old file. Cleared, it has to be found again from the
    // turned photo.
    mItems.at(0)->setDimension(QString());

    QVPreview* preview = mEditor->preview();
    mEditor->show();
    preview->resize(600, 600);
    mEditor->setMouseDownIndex(0);
    const QImage drawn = preview->grab().toImage();
    // Taken after the first painting, so that the checks below count just the reads that come
    // later.
    const int reads = preview->decodeCount();
    EXPECT_EQ(mItems.at(0)->dimension(), QStringLiteral("200x300")); // as it stands
    // Upright and never enlarged: 200 wide, 300 high, centred (100 to 400 across, 150 to 450 down), the red
    // corner at its top right.
    // (JPEG: near the colours, not on them.)
    const auto near = [](const QColor& seen, const QColor& meant) {
        // Each channel may be off by less than 40. That allows for JPEG and still keeps red, blue
        // and black well apart.
        return std::abs(seen.red() - meant.red()) < 40 && std::abs(seen.green() - meant.green()) < 40
            && std::abs(seen.blue() - meant.blue()) < 40;
    };
    const auto isBlue = [&](int x, int y) { return near(drawn.pixelColor(x, y), Qt::blue); };
    const auto isRed = [&](int x, int y) { return near(drawn.pixelColor(x, y), Qt::red); };
    EXPECT_TRUE(isBlue(300, 440)) << "the photo stands 300 high";
    // Upright the photo covers 200 to 400 across. Drawn as it is stored, 300 x 200, it would reach
    // from 150 to 450 and cover this point.
    EXPECT_EQ(drawn.pixelColor(150, 300), QColor(Qt::black)) << "black beside a standing photo";
    // The quarter turn takes the stored 60 x 40 corner to the top right, where it stands 40 wide
    // and 60 high: 360 to 400 across and 150 to 210 down.
    EXPECT_TRUE(isRed(390, 160)) << "the corner that is up in the camera's picture";
    EXPECT_TRUE(isBlue(210, 160));

    // Painting again, and at another size, reads nothing more.
    for (int i = 0; i < 3; ++i)
        preview->grab();
    preview->resize(500, 700);
    preview->grab();
    EXPECT_EQ(preview->decodeCount(), reads);
    // A dimension given the camera's way round is drawn upright all the same.
    mItems.at(0)->setDimension(QStringLiteral("300x200"));
    EXPECT_EQ(QVPreview::photoRect(QSizeF(200, 300), QRectF(0, 0, 500, 700)).size(), QSizeF(200, 300));
    const QImage again = preview->grab().toImage();
    // In 500 x 700 the upright photo covers 150 to 350 across and 200 to 500 down. A wide one
    // would cover 100 to 400 across and 250 to 450 down, so (120, 350) would show it, and (250,
    // 220) on the next line would be black.
    EXPECT_EQ(again.pixelColor(120, 350), QColor(Qt::black)) << "not drawn as a wide photo";
    EXPECT_TRUE(near(again.pixelColor(250, 220), Qt::blue));
    // Another photo is read once.
    mEditor->setMouseDownIndex(1);
    // Two paintings of the new photo, one more read in all.
    preview->grab();
    preview->grab();
    EXPECT_EQ(preview->decodeCount(), reads + 1);
}

// ---- geometry and badges ----

TEST(StripGeometry, FitsTheFrameToThePhotos)
{
    QVSlideshowLayoutManager layout;
    // Three cells of 120 points need 360 and fit into the 500 given, so the width stays. Six need
    // 720, so the frame grows. The height is left at 170 in both.
    EXPECT_EQ(layout.updateGridSizeWithViewToFit(QRectF(0, 0, 500, 170), 3), QSizeF(500, 170));
    EXPECT_EQ(layout.updateGridSizeWithViewToFit(QRectF(0, 0, 500, 170), 6), QSizeF(720, 170));
    EXPECT_EQ(layout.imageIndexAtPoint(QPointF(250, 130)), 3);
    EXPECT_EQ(layout.imagePositionOnScreen(2), QRectF(240, 0, 120, 120));
    // 5 points stay free on each side, so the photo is 110 wide. Its height is 200 x 110 / 300 =
    // 73.33, and (120 - 73.33) / 2 = 23.33 centres it.
    EXPECT_EQ(QVSlideshowLayoutManager::photoRectInCell(QSizeF(300, 200), QRectF(0, 0, 120, 120)),
        QRectF(5, 23.333333333333336, 110, 73.33333333333333));
}

TEST(StripDrag, ReorderArithmetic)
{
    using QVStripDragReorder::cellsAtStep;
    using QVStripDragReorder::cellsWithGap;
    // Four photos with a gap at cell 1 take the cells 0, 2, 3, 4. A gap past the last photo moves
    // none of them.
    EXPECT_EQ(cellsWithGap(4, 1), (QList<double> { 0, 2, 3, 4 }));
    EXPECT_EQ(cellsWithGap(3, 9), (QList<double> { 0, 1, 2 }));
    // The second photo goes from cell 2 to cell 1, and step 5 finds it at 1.5, half of the way.
    // The first does not change its cell and stays put.
    EXPECT_EQ(cellsAtStep({ 0, 2 }, { 0, 1 }, 5), (QList<double> { 0, 1.5 }));
    // Four points along both axes are more than five along the diagonal and still start no drag,
    // so the distance is measured along each axis by itself.
    EXPECT_FALSE(QVStripDragReorder::isDragStart(QPointF(10, 10), QPointF(14, 14)));
    EXPECT_TRUE(QVStripDragReorder::isDragStart(QPointF(10, 10), QPointF(10, 15)));
    // B is already in the list and is left out. Index 9 is past the end, so X and Y are added at
    // the end and the selection names their places, 3 and 4.
    const QVStripDragReorder::Drop insert = QVStripDragReorder::insertItems(letters("ABC"), letters("XBY"), 9);
    EXPECT_EQ(insert.order, letters("ABCXY"));
    EXPECT_EQ(insert.selection, ints({ 3, 4 }));
}

TEST(StripDrag, BadgeByDigits)
{
    const std::vector<std::pair<int, const char*>> table { { 2, "dragBadge1-2.tiff" }, { 10, "dragBadge3.tiff" },
        { 123, "dragBadge4.tiff" }, { 1234, "dragBadge5.tiff" } };
    for (const auto& [count, name] : table) {
        // The number of digits decides the picture: 2 has one, 10 two, 123 three and 1234 four.
        // The badge sits at the top edge of the thumbnail in each case.
        const QVStripDragReorder::Badge badge = QVStripDragReorder::badgeFor(count, QSizeF(110, 73), QSizeF(7, 14));
        EXPECT_EQ(badge.image, QString::fromUtf8(name));
        EXPECT_EQ(badge.topLeft.y(), 0);
    }
    // The badge starts further left as the number gets longer: at 80 for one digit, 70 for two and
    // 60 for four, on a thumbnail 110 wide.
    EXPECT_EQ(QVStripDragReorder::badgeFor(1, QSizeF(110, 73), QSizeF(7, 14)).topLeft.x(), 80);
    EXPECT_EQ(QVStripDragReorder::badgeFor(10, QSizeF(110, 73), QSizeF(14, 14)).topLeft.x(), 70);
    EXPECT_EQ(QVStripDragReorder::badgeFor(1000, QSizeF(110, 73), QSizeF(28, 14)).topLeft.x(), 60);
    QImage thumbnail(300, 200, QImage::Format_RGB32);
    thumbnail.fill(Qt::red);
    // 300 x 200 at a width of 110 is 73.33 high, which becomes 73 whole pixels. One photo gets no
    // badge, so this image is the one to compare the next against.
    const QImage one = QVSlideshowBrowserView::dragImage(thumbnail, 1, false);
    EXPECT_EQ(one.size(), QSize(110, 73));
    // Half opacity: the red thumbnail shows through at about half.
    EXPECT_NEAR(qAlpha(one.pixel(5, 60)), 128, 2);
    const QImage two = QVSlideshowBrowserView::dragImage(thumbnail, 2, false);
    EXPECT_NE(two.pixel(100, 10), one.pixel(100, 10)); // the badge is drawn at the top right
}

// ---- playing ----

TEST_F(EditorTest, PlayWithAnEmptyShowOrACancelledMusicQuestionChangesNothing)
{
    mShow->addAggregateAttributeForKey(mDir.filePath(QStringLiteral("missing.ogg")), kSlideShowAudioFilePath);
    // The second button. playSlideshow asks about the missing music first, and with this answer it
    // must leave neither a show nor the playing bit in the program's status.
    mAlerts->button = 1; // Cancel
    mEditor->playSlideshow();
    EXPECT_EQ(mAlerts->keys, QStringList { QStringLiteral("No_Music") });
    EXPECT_FALSE(mEditor->isPlaying());
    EXPECT_FALSE(QVAppStatus::appStatus().getAppStatus() & QVAppStatus::kSlideshowPlaying);

    auto empty = qvtest::addCollection(*mMade.registry, QVAggregate::kSlideShowAggregate, QVAggregate::kPhotoCategory,
        QStringLiteral("Aggregate9"), QStringLiteral("Empty"));
    mEditor->displayAggregate(empty);
    mEditor->playSlideshow();
    EXPECT_FALSE(mEditor->isPlaying());
    EXPECT_FALSE(mEditor->isSlideShowPlaying());
}

// Keeps what the show asked of its music (the log outlives the show's view, which goes later).
class RecordingMusicPlayer : public QVMusicPlayer {
public:
    // The log is shared rather than owned, because the editor's factory makes the player and the
    // test has no hold on it.
    explicit RecordingMusicPlayer(std::shared_ptr<QStringList> log)
        : mLog(std::move(log))
    {
    }
    void playLooping(const QString& path) override { mLog->append(QStringLiteral("play ") + path); }
    void stop() override { mLog->append(QStringLiteral("stop")); }

private:
    std::shared_ptr<QStringList> mLog;
};

TEST_F(EditorTest, PlayRunsFullScreenUntilStoppedAndContinueDropsMissingMusic)
{
    mShow->addAggregateAttributeForKey(mDir.filePath(QStringLiteral("missing.ogg")), kSlideShowAudioFilePath);
    const auto log = std::make_shared<QStringList>();
    // Set before playing starts, as the show gets its music player from this factory. The second
    // test with a recording player depends on the same order.
    mEditor->setMusicPlayerFactory([log] { return std::make_unique<RecordingMusicPlayer>(log); });
    mAlerts->button = 0; // Continue
    mEditor->playSlideshow();
    ASSERT_TRUE(mEditor->isPlaying());
    EXPECT_TRUE(mEditor->isSlideShowPlaying());
    EXPECT_TRUE(QVAppStatus::appStatus().getAppStatus() & QVAppStatus::kSlideshowPlaying);
    ASSERT_NE(mEditor->runningSlideshowView(), nullptr);
    EXPECT_TRUE(mEditor->runningSlideshowView()->loop());
    // The show goes on without its music: nothing is asked to play.
    EXPECT_TRUE(mEditor->runningSlideshowView()->audioFile().isEmpty());
    EXPECT_TRUE(log->filter(QStringLiteral("play")).isEmpty()) << log->join(u',').toStdString();
    mEditor->stopSlideshow();
    EXPECT_FALSE(mEditor->isPlaying());
    EXPECT_FALSE(mEditor->isSlideShowPlaying());
    EXPECT_FALSE(QVAppStatus::appStatus().getAppStatus() & QVAppStatus::kSlideshowPlaying);
}

TEST_F(EditorTest, AFullScreenShowPlaysItsMusicUntilItEnds)
{
    const QString music = mDir.filePath(QStringLiteral("music.wav"));
    // An empty file will do: it has to exist so that the question about missing music does not
    // come up, and the recording player does not open it.
    QFile file(music);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    mShow->addAggregateAttributeForKey(music, kSlideShowAudioFilePath);
    mEditor->displayAggregate(mShow);
    const auto shared = std::make_shared<QStringList>();
    // The test holds shared for its whole length, so the reference stays valid however often the
    // factory makes a player and lets it go.
    QStringList& log = *shared;
    mEditor->setMusicPlayerFactory([shared] { return std::make_unique<RecordingMusicPlayer>(shared); });
    mEditor->playSlideshow();
    ASSERT_TRUE(mEditor->isPlaying());
    ASSERT_NE(mEditor->runningSlideshowView(), nullptr);
    EXPECT_EQ(mEditor->runningSlideshowView()->audioFile(), music);
    // Must stop the test when it fails, because last() needs a list that is not empty.
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log.last(), QStringLiteral("play ") + music);
    mEditor->stopSlideshow();
    EXPECT_EQ(log.last(), QStringLiteral("stop"));
    // The preview in place stays silent.
    log.clear();
    select({ 1 });
    // The first call starts the preview in place and the second ends it, so the log covers a whole
    // preview.
    mEditor->previewSlideshow();
    mEditor->previewSlideshow();
    EXPECT_FALSE(log.contains(QStringLiteral("play ") + music));
}

TEST(MediaMusicPlayer, KeepsWhatItPlaysWithOrWithoutASoundDevice)
{
    QVMediaMusicPlayer player;
    // The file does not exist, and a test machine may have no sound device. playingFile tells what
    // the player was asked to play, whether or not it can be heard, and stop clears it.
    player.playLooping(QStringLiteral("/nowhere/music.wav"));
    EXPECT_EQ(player.playingFile(), QStringLiteral("/nowhere/music.wav"));
    player.stop();
    EXPECT_TRUE(player.playingFile().isEmpty());
}

TEST_F(EditorTest, TheExportButtonAsksWhereToPutTheMovie)
{
    ASSERT_TRUE(mEditor->exportButton()->isEnabled());
    QTest::mouseClick(mEditor->exportButton(), Qt::LeftButton);
    // The scripted alerts reject the panel, so a question was asked but no export may have begun.
    EXPECT_EQ(mAlerts->dialogs, 1); // the save panel, cancelled here
    EXPECT_EQ(mEditor->runningExport(), nullptr);
    // An empty show has nothing to export: the button is off with the other controls.
    auto empty = qvtest::addCollection(*mMade.registry, QVAggregate::kSlideShowAggregate, QVAggregate::kPhotoCategory,
        QStringLiteral("Aggregate9"), QStringLiteral("Empty"));
    mEditor->displayAggregate(empty);
    EXPECT_FALSE(mEditor->exportButton()->isEnabled());
}

TEST_F(EditorTest, PreviewTogglesInPlaceOfTheLargePreview)
{
    select({ 4 });
    mEditor->previewSlideshow();
    ASSERT_TRUE(mEditor->isPreview());
    ASSERT_NE(mEditor->runningSlideshowView(), nullptr);
    // A full-screen show starts over at its end; the preview in place runs through once.
    EXPECT_FALSE(mEditor->runningSlideshowView()->loop());
    // isHidden tells whether the widget itself was hidden. isVisible would be false here in both
    // states, as the editor's window is not shown in this test.
    EXPECT_TRUE(mEditor->preview()->isHidden());
    mEditor->previewSlideshow();
    EXPECT_FALSE(mEditor->isPreview());
    EXPECT_EQ(mEditor->runningSlideshowView(), nullptr);
    EXPECT_FALSE(mEditor->preview()->isHidden());
}

TEST_F(EditorTest, ExportingAnEmptyShowIsRefusedWithAMessage)
{
    auto empty = qvtest::addCollection(*mMade.registry, QVAggregate::kSlideShowAggregate, QVAggregate::kPhotoCategory,
        QStringLiteral("Aggregate9"), QStringLiteral("Empty"));
    mEditor->displayAggregate(empty);
    QSignalSpy finished(mEditor.get(), &QVSlideshowHandler::exportFinished);
    const QString target = mDir.filePath(QStringLiteral("show.mov"));
    mEditor->exportToMovieAt(target);
    // No event loop has run since the call, so the refusal is reported from within exportToMovieAt
    // and needs no waiting.
    ASSERT_EQ(finished.count(), 1);
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    EXPECT_EQ(mAlerts->keys, QStringList { QStringLiteral("Slideshow_Export_Failed") });
    EXPECT_FALSE(QFileInfo::exists(target));
}

TEST_F(EditorTest, ExportWritesTheShowAsAMovie)
{
    QSignalSpy finished(mEditor.get(), &QVSlideshowHandler::exportFinished);
    const QString target = mDir.filePath(QStringLiteral("show.mov"));
    mEditor->exportToMovieAt(target);
    ASSERT_NE(mEditor->runningExport(), nullptr);
    // The five photos have a transition of 1 in the show, but the export is given none, so the
    // movie cuts straight from photo to photo.
    EXPECT_EQ(mEditor->runningExport()->images().size(), 5);
    EXPECT_TRUE(mEditor->runningExport()->transitions().isEmpty());
    // wait sees just the signals that come after it was called. The count is asked first in case
    // the export has already finished.
    ASSERT_TRUE(finished.count() > 0 || finished.wait(240000));
    EXPECT_TRUE(finished.at(0).at(0).toBool()) << finished.at(0).at(1).toString().toStdString();
    EXPECT_GT(QFileInfo(target).size(), 0);
    // The person is told the movie is there; the progress window has gone.
    EXPECT_EQ(mAlerts->keys, QStringList { QStringLiteral("Slideshow_Export_Done") });
    EXPECT_TRUE(qvtest::waitUntil([this] { return mEditor->exportProgress() == nullptr; }));
}

// The export shows its progress in a window of its own and that window's Stop ends it: no alert, no movie, no
// encoder left, and the editor answering all the while.
TEST_F(EditorTest, TheExportShowsItsProgressAndCanBeStopped)
{
    const QString encoder
        = qvtest::writeStandIn(mDir.filePath(QStringLiteral("ffmpeg")), QStringLiteral("exec sleep 30"));
    QVExternalTool::setFfmpegPath(encoder);
    QVExternalTool::setFfprobePath(
        qvtest::writeStandIn(mDir.filePath(QStringLiteral("ffprobe")), QStringLiteral("exit 1")));
    // Measures the turns of the event loop from here on. A step of the export that blocked the
    // editor would show up as a long gap at the end.
    qvtest::LoopTurns loop;
    QSignalSpy finished(mEditor.get(), &QVSlideshowHandler::exportFinished);
    const QString target = mDir.filePath(QStringLiteral("show.mov"));
    mEditor->exportToMovieAt(target);
    // The pointer turns null when the dialog is deleted, and the wait near the end uses that to
    // see the window go.
    QPointer<QProgressDialog> progress = mEditor->exportProgress();
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(qvtest::waitUntil([&] { return progress->isVisible(); }));
    ASSERT_TRUE(qvtest::waitUntil([&] { return qvtest::standInPid(encoder) > 0; }));
    auto* stop = progress->findChild<QPushButton*>();
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(stop->text(), Localization::string(QStringLiteral("Stop")));
    stop->click();
    ASSERT_TRUE(finished.count() > 0 || finished.wait(30000));
    QVExternalTool::setFfmpegPath({});
    QVExternalTool::setFfprobePath({});

    EXPECT_LT(loop.longestGapMs(), qvtest::kLoopGapLimitMs);
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    EXPECT_TRUE(mAlerts->keys.isEmpty()) << "the person's own stop needs no alert";
    EXPECT_TRUE(qvtest::processGone(qvtest::standInPid(encoder)));
    EXPECT_TRUE(qvtest::waitUntil([&] { return progress.isNull(); }));
    // The stars and the hidden files also catch a movie begun under a longer name, with something
    // before or after show.mov.
    EXPECT_EQ(QDir(mDir.path()).entryList({ QStringLiteral("*show.mov*") }, QDir::Files | QDir::Hidden), QStringList());
}

// ---- how it looks ----

TEST_F(EditorTest, Screenshot)
{
    select({ 1, 2 });
    mEditor->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mEditor.get()));
    const QImage shot = mEditor->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    // The picture is written to disk only when the variable names a folder. Otherwise the test
    // checks that the editor can be shown and drawn with two photos selected.
    const QByteArray folder = qgetenv("QUORVEL_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        shot.save(QString::fromLocal8Bit(folder) + QStringLiteral("/slideshow-editor.png"));
}

// ---- the chat status while a show plays ----

// Records the chat-status calls and answers a chosen previous status, later, as the script does.
class RecordingChatStatus : public QVChatStatus {
public:
    void changeStateToWithStatusMessage(bool restore, const std::optional<QString>& message, Answer done) override
    {
        calls.append({ restore, message });
        // The answer comes through the event loop even with a delay of 0, so it never arrives
        // within the call. The timer refers to this object, which therefore has to live until the
        // pending answers are in.
        QTimer::singleShot(answerDelayMs, [this, restore, done = std::move(done)] {
            ++answers;
            // A restore has nothing to hand back. A set answers with the status from before, or
            // with nothing when there was none.
            if (done)
                done(restore ? std::nullopt : previous);
        });
    }
    std::optional<QString> previous;
    int answerDelayMs = 0;
    int answers = 0;
    QList<QPair<bool, std::optional<QString>>> calls;
};

TEST_F(EditorTest, AFullScreenShowSetsTheChatStatusAndGivesTheKeptOneBack)
{
    RecordingChatStatus chat;
    QVChatStatus::install(&chat);
    const QString message = Localization::string(QStringLiteral("iChatMessage"));
    // The expected calls start with the set, marked false, and end with the return of the kept
    // status, marked true, if there was one. Their number is also the number of answers to wait
    // for.
    const struct {
        std::optional<QString> previous;
        bool stopBeforeTheAnswer;
        QList<QPair<bool, std::optional<QString>>> expected;
    } cases[] = {
        { QStringLiteral("In a meeting"), false, { { false, message }, { true, QStringLiteral("In a meeting") } } },
        // The show ended while the set still ran: the kept status goes back once it is known, not before.
        { QStringLiteral("In a meeting"), true, { { false, message }, { true, QStringLiteral("In a meeting") } } },
        // Nothing was kept: the status is left as the show found it rather than blanked.
        { std::nullopt, false, { { false, message } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stopBeforeTheAnswer ? "stopped before the answer" : "stopped after it");
        chat.calls.clear();
        chat.answers = 0;
        chat.previous = c.previous;
        // 300 ms leave time to stop the show while the set is still unanswered. With 0 the answer
        // is waited for first, and the show is stopped afterwards.
        chat.answerDelayMs = c.stopBeforeTheAnswer ? 300 : 0;
        mEditor->playSlideshow();
        ASSERT_TRUE(mEditor->isPlaying());
        ASSERT_EQ(chat.calls.size(), 1);
        if (!c.stopBeforeTheAnswer) {
            ASSERT_TRUE(qvtest::waitUntil([&] { return chat.answers == 1; }));
        }
        mEditor->stopSlideshow();
        if (c.stopBeforeTheAnswer) {
            EXPECT_EQ(chat.calls.size(), 1) << "nothing is given back before the set answered";
        }
        // Waiting for the answers, and not just for the calls, makes sure that no timer of this
        // round is still pending when the next one clears the lists.
        EXPECT_TRUE(qvtest::waitUntil([&] { return chat.answers == c.expected.size(); }));
        EXPECT_EQ(chat.calls, c.expected);
    }
    // A preview in place is no full-screen show: the status stays.
    chat.calls.clear();
    select({ 1 });
    mEditor->previewSlideshow();
    mEditor->previewSlideshow();
    EXPECT_TRUE(chat.calls.isEmpty());
    // The recorder is a local object, so it must be taken out before it goes out of scope.
    QVChatStatus::install(nullptr);
}

// The program's chat-status script, slow to answer or hanging: the show starts and the window keeps turning
// while it runs, and a script past its time is stopped, leaving no process and nothing to give back.
TEST_F(EditorTest, ASlowChatStatusScriptNeverHoldsTheShow)
{
    ScriptFolder folder;
    QVChatStateChange& changer = QVChatStateChange::chatStateChanger();
    QVChatStatus::install(&changer);
    const QString calls = folder.path() + QStringLiteral("/calls.txt");
    const QString pidFile = folder.path() + QStringLiteral("/pid");
    // The script writes its process number here before it sleeps. Until then the text is empty and
    // converts to 0, which the waits read as not started yet.
    const auto pid = [&pidFile] { return readTextFile(pidFile).trimmed().toLongLong(); };
    for (const bool hangs : { false, true }) {
        SCOPED_TRACE(hangs ? "hangs" : "slow");
        QFile::remove(calls);
        QFile::remove(pidFile);
        // 700 ms is far below the 30 s that the hanging script sleeps, so the limit is what ends
        // it. In the slow round the script must be able to finish its 2 s.
        changer.setTimeoutMs(hangs ? 700 : 0);
        // The script notes its second and third arguments, the message and the restore flag, as
        // one line per call. When it sets the status it also notes its process number, sleeps and
        // then prints the status from before; when it gives one back it returns at once. arg()
        // replaces %1 to %3 and leaves the %s of printf alone.
        folder.writeScript(QStringLiteral("iChatStatus"),
            QStringLiteral("printf '%s|%s\\n' \"$2\" \"$3\" >> '%1'\n"
                           "if [ \"$3\" = false ]; then echo $$ > '%2'; sleep %3; printf 'In a meeting'; fi")
                .arg(calls, pidFile, hangs ? QStringLiteral("30") : QStringLiteral("2")));
        qvtest::LoopTurns loop;
        bool fired = false;
        // Due after 200 ms, while the script still sleeps for 2 s or 30 s. It can fire in time
        // only if the show does not block the event loop while the script runs.
        QTimer::singleShot(200, [&fired] { fired = true; });

        mEditor->playSlideshow();
        EXPECT_TRUE(mEditor->isPlaying()) << "the show starts without waiting for the script";
        ASSERT_TRUE(qvtest::waitUntil([&] { return pid() > 0; }));
        EXPECT_TRUE(qvtest::processAlive(pid()));
        EXPECT_TRUE(qvtest::waitUntil([&] { return fired; }, std::chrono::milliseconds(1500)))
            << "a timer due while the script runs fires";
        // The show ends before the script has answered. In the slow round the kept status goes
        // back once it is known; in the other round the script is stopped, so no status becomes
        // known.
        mEditor->stopSlideshow();
        EXPECT_FALSE(mEditor->isPlaying());

        const QString message = Localization::string(QStringLiteral("iChatMessage"));
        if (hangs) {
            EXPECT_TRUE(qvtest::processGone(pid())) << "the time-out ends the script";
            EXPECT_EQ(readTextFile(calls), message + QStringLiteral("|false\n")) << "nothing known, nothing given back";
        } else {
            // Two lines mean two calls: the set, and after its answer the return of "In a
            // meeting".
            EXPECT_TRUE(qvtest::waitUntil([&] { return readTextFile(calls).count(u'\n') == 2; }));
            EXPECT_EQ(
                readTextFile(calls), message + QStringLiteral("|false\n") + QStringLiteral("In a meeting|true\n"));
        }
        EXPECT_LT(loop.longestGapMs(), qvtest::kLoopGapLimitMs);
    }
    // The changer is shared by the process, so the time limit and the installed status are both
    // put back for the tests that follow.
    changer.setTimeoutMs(0);
    QVChatStatus::install(nullptr);
}

} // namespace
