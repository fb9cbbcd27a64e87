// Slideshows, movies, the libraries and discs as a person makes them, in the real main window against the site
// simulator: photos and a video downloaded from the grid, a slideshow made of the photos, edited, kept over a
// restart, played with each transition, exported to a movie, the files handed to the photo and video libraries
// and a collection burned into a disc image.
//
// The tests run in order and build on one another. With QUORVEL_SCREENSHOT_DIR set, every slideshow window they
// bring up is saved there as a picture.

#include "support/AppSession.h"
#include "support/DialogShowingAlerts.h"
#include "support/ProgramWorld.h"
#include "support/Screenshot.h"
#include "support/SiteKeys.h"
#include "support/TestUtil.h"

#include "app/QVPreferenceWindowController.h"
#include "app/QVULA.h"
#include "core/QVAggregate.h"
#include "core/QVAggregateController.h"
#include "core/QVAppStatus.h"
#include "core/QVExternalTool.h"
#include "core/QVItemHandler.h"
#include "core/QVMediaItem.h"
#include "core/QVSlideShowAggregate.h"
#include "export/QVTranferFiles.h"
#include "export/QVXorrisoBackend.h"
#include "mainwindow/QVBurnController.h"
#include "mainwindow/QVBurnStrip.h"
#include "mainwindow/QVContentItemCommands.h"
#include "mainwindow/QVContentPaneController.h"
#include "mainwindow/QVContentViewHolder.h"
#include "mainwindow/QVMainWindow.h"
#include "mainwindow/QVOutlineViewController.h"
#include "mainwindow/QVUserProfileHandler.h"
#include "platform/Keychain.h"
#include "platform/Localization.h"
#include "platform/UserDefaults.h"
#include "slideshow/QVImageLayer.h"
#include "slideshow/QVMediaMusicPlayer.h"
#include "slideshow/QVPreview.h"
#include "slideshow/QVSlideShowWindow.h"
#include "slideshow/QVSlideshowBrowserView.h"
#include "slideshow/QVSlideshowHandler.h"
#include "slideshow/QVSlideshowLayoutManager.h"
#include "slideshow/QVSlideshowView.h"
#include "slideshow/QVTransitionHelper.h"
#include "views/Controls/QVSlideshowPopUpButton.h"
#include "views/Controls/QVStepper.h"
#include "views/Grid/QVThumnailBrowserView.h"
#include "views/QVViewType.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QDrag>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>

namespace {

using namespace std::chrono_literals;
using qvtest::waitUntil;
using Command = QVMenuCommands::Command;

using qvtest::kAlbumora;
using qvtest::kClipwell;
constexpr auto kNetworkWait = 90s;
constexpr auto kDownloadWait = 180s;
// The movie export draws every frame and encodes it; under the sanitizers on a busy machine that takes a while.
constexpr auto kExportWait = 240s;
constexpr int kPhotoCount = 5;

// What the earlier steps leave for the later ones.
struct Kept {
    QList<QVMediaItemPtr> photos; // in the order they were downloaded
    QVMediaItemPtr video;
    QString showKey;
    QStringList showOrder; // the slideshow's photos after the edits
    QString music;
    QString movie;
};

using qvtest::savePicture;

// The share of pixels (every third on each axis) that two pictures of one size show visibly apart.
double shareApart(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return 1.0;
    const QImage left = a.convertToFormat(QImage::Format_RGB32);
    const QImage right = b.convertToFormat(QImage::Format_RGB32);
    int apart = 0;
    int seen = 0;
    for (int y = 0; y < left.height(); y += 3) {
        const auto* l = reinterpret_cast<const QRgb*>(left.constScanLine(y));
        const auto* r = reinterpret_cast<const QRgb*>(right.constScanLine(y));
        for (int x = 0; x < left.width(); x += 3) {
            ++seen;
            const int d = std::max({ std::abs(qRed(l[x]) - qRed(r[x])), std::abs(qGreen(l[x]) - qGreen(r[x])),
                std::abs(qBlue(l[x]) - qBlue(r[x])) });
            apart += d > 40;
        }
    }
    return seen ? double(apart) / seen : 0.0;
}

// Runs a tool to its end and answers what it printed; empty when it failed.
QString toolOutput(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The file panel the program has open, once it is shown.
QFileDialog* openFilePanel()
{
    QFileDialog* shown = nullptr;
    waitUntil([&] {
        for (QWidget* each : QApplication::allWidgets()) {
            if (auto* panel = qobject_cast<QFileDialog*>(each); panel && panel->isVisible())
                shown = panel;
        }
        return shown != nullptr;
    });
    return shown;
}

// Names the file in the panel and presses its Open or Save button.
void choose(QFileDialog* panel, const QString& path)
{
    panel->selectFile(path);
    auto* buttons = panel->findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    QPushButton* ok = buttons->button(QDialogButtonBox::Open);
    if (!ok)
        ok = buttons->button(QDialogButtonBox::Save);
    ASSERT_NE(ok, nullptr);
    ASSERT_TRUE(ok->isEnabled()) << path.toStdString();
    QTest::mouseClick(ok, Qt::LeftButton);
}

class SlideshowEndToEnd : public qvtest::ProgramWorldTest {
protected:
    static void SetUpTestSuite()
    {
        ProgramWorldTest::SetUpTestSuite();
        sKeychain = std::make_unique<Keychain::ScopedInMemoryBackend>();
        UserDefaults::standardUserDefaults().setValue(QVULA::kAgreedVersionKey, QStringLiteral(QUORVEL_VERSION));
        // A person's home has its pictures and videos folders, where the libraries live.
        for (const char* folder : { "Pictures", "Videos", "Music", "Movies" })
            QDir::home().mkpath(QString::fromLatin1(folder));
    }

    static void TearDownTestSuite()
    {
        if (sSession)
            sSession->app().quitWithoutDialogs();
        sSession.reset();
        sKeychain.reset();
        ProgramWorldTest::TearDownTestSuite();
    }

    void SetUp() override { mAlerts = qvtest::DialogShowingAlerts::install(); }

    void TearDown() override
    {
        sSimulator->clearFaults();
        qvtest::ScriptedAlerts::uninstall();
    }

    static std::shared_ptr<QVAggregateController> registry()
    {
        return QVAggregateController::sharedAggregateController();
    }
    static qvtest::AppSession& session() { return *sSession; }
    static QVContentPaneController* pane() { return sSession->pane(); }
    static QVSlideshowHandler* editor() { return pane()->slideshowEditor(); }
    static bool editorShown() { return editor() && pane()->carrier()->currentView() == editor(); }

    static ::testing::AssertionResult startSession()
    {
        sSession = std::make_unique<qvtest::AppSession>(sSettings);
        return sSession->start();
    }

    static std::shared_ptr<QVAggregate> library(int itemType)
    {
        return registry()->itemHandler()->defaultAggregateOfTheItemOfType(itemType);
    }

    // Shows the collection in the grid, with these items of it selected as a click and shift-click select them.
    static ::testing::AssertionResult selectInGrid(
        const std::shared_ptr<QVAggregate>& collection, const QList<QVMediaItemPtr>& items)
    {
        const ::testing::AssertionResult shown
            = session().show(session().sourceList()->nodeOfKey(collection->aggregateKey()), collection->aggregateKey());
        if (!shown)
            return shown;
        if (pane()->viewType() != QVViewType::kThumbnailView)
            session().chooseView(QVViewType::kThumbnailView);
        // Found by identifier: after a restart the collection holds the items as read back from the user data.
        std::vector<int> indexes;
        const QList<QVMediaItemPtr> listed = pane()->itemArray();
        for (const QVMediaItemPtr& item : items) {
            for (int i = 0; i < listed.size(); ++i) {
                if (listed.at(i)->itemID() == item->itemID())
                    indexes.push_back(i);
            }
        }
        pane()->thumbnailGrid()->setSelectedIndexesFromListViewShoulDisplay(indexes, true);
        if (pane()->getSelectedItemIndices().size() != items.size())
            return ::testing::AssertionFailure()
                << "the grid selected " << pane()->getSelectedItemIndices().size() << " of " << items.size();
        return ::testing::AssertionSuccess();
    }

    // Downloads the items from the grid shown now, as its Download command does.
    static ::testing::AssertionResult downloadFromGrid(const QList<QVMediaItemPtr>& items)
    {
        std::vector<int> indexes;
        for (const QVMediaItemPtr& item : items)
            indexes.push_back(int(pane()->itemArray().indexOf(item)));
        pane()->thumbnailGrid()->setSelectedIndexesFromListViewShoulDisplay(indexes, true);
        pane()->thumbnailGrid()->downloadItems();
        const bool arrived = waitUntil(
            [&] {
                return std::all_of(items.cbegin(), items.cend(),
                    [](const QVMediaItemPtr& item) { return item->state() == QVMediaItem::kDownloaded; });
            },
            kDownloadWait);
        return arrived ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "the downloads did not end";
    }

    static std::shared_ptr<QVSlideShowAggregate> show()
    {
        return std::dynamic_pointer_cast<QVSlideShowAggregate>(registry()->aggregateForKey(sKept.showKey));
    }

    // ---- the editor's strip ----
    static QVSlideshowBrowserView* strip() { return editor()->slideshowThumbnailView(); }
    static QPoint cell(int index) { return strip()->layoutManager().imagePositionOnScreen(index).center().toPoint(); }
    static void clickCell(int index, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(strip(), Qt::LeftButton, modifiers, cell(index));
    }
    // The transition pop-up's choice, as a click into its list makes it.
    static void chooseTransition(int transition)
    {
        QVSlideshowPopUpButton* popUp = editor()->transitionPopUp();
        const int index = popUp->findData(transition);
        popUp->setCurrentIndex(index);
        Q_EMIT popUp->activated(index);
    }

    std::shared_ptr<qvtest::DialogShowingAlerts> mAlerts;

    static inline std::unique_ptr<qvtest::AppSession> sSession;
    static inline std::unique_ptr<Keychain::ScopedInMemoryBackend> sKeychain;
    static inline Kept sKept;
};

TEST_F(SlideshowEndToEnd, PhotosAndAVideoAreDownloadedFromTheGrid)
{
    ASSERT_TRUE(startSession());
    QVMainWindow* window = session().window();

    // The photo-album site lists an account's photos once the account is added in its sheet.
    session().sourceList()->selectItem(session().siteRow(kAlbumora));
    QVUserProfileHandler* accounts = window->userProfileHandler();
    accounts->manageUserAccount();
    ASSERT_TRUE(waitUntil([&] { return accounts->userProfileWindow()->isVisible(); }));
    QTest::mouseClick(accounts->addButton(), Qt::LeftButton);
    for (const auto& [field, text] : { std::pair { accounts->profileNameField(), QStringLiteral("Ann") },
             std::pair { accounts->userIdField(), QStringLiteral("ann") },
             std::pair { accounts->passwordField(), QStringLiteral("pw-ann") } }) {
        field->selectAll();
        field->insert(text);
    }
    QTest::mouseClick(accounts->applyButton(), Qt::LeftButton);
    QTest::mouseClick(accounts->doneButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !accounts->userProfileWindow()->isVisible(); }));
    // Back in the main window, as a click into it does.
    window->activateWindow();
    EXPECT_TRUE(waitUntil([&] { return QApplication::activeWindow() == window; }, 5s))
        << "the main window did not become active again";
    const QString account = QVUserProfileHandler::accountKey(kAlbumora, QStringLiteral("ann"), true);
    ASSERT_TRUE(waitUntil([&] { return session().paneShows(account); }, kNetworkWait));

    // Four JPEG photos and one PNG, which show different pictures.
    QList<QVMediaItemPtr> jpegs;
    QVMediaItemPtr png;
    for (const QVMediaItemPtr& item : pane()->itemArray()) {
        const QString file = QUrl(item->downloadURL()).path();
        if (file.endsWith(QLatin1String(".png")) && !png)
            png = item;
        else if (file.endsWith(QLatin1String(".jpg")) && jpegs.size() < kPhotoCount - 1)
            jpegs.append(item);
    }
    ASSERT_NE(png, nullptr);
    ASSERT_EQ(jpegs.size(), kPhotoCount - 1);
    sKept.photos = jpegs.mid(0, 2) + QList<QVMediaItemPtr> { png } + jpegs.mid(2);
    ASSERT_TRUE(downloadFromGrid(sKept.photos));

    // A clip for the video library.
    ASSERT_TRUE(session().show(session().siteRow(kClipwell), kClipwell));
    for (const QVMediaItemPtr& item : pane()->itemArray()) {
        if (!sKept.video && QUrl(item->downloadURL()).path().endsWith(QLatin1String(".mp4")))
            sKept.video = item;
    }
    ASSERT_NE(sKept.video, nullptr);
    ASSERT_TRUE(downloadFromGrid({ sKept.video }));

    for (const QVMediaItemPtr& item : sKept.photos) {
        EXPECT_TRUE(QFileInfo(item->filePath()).isFile());
        EXPECT_EQ(library(QVMediaItem::kPhotoItem)->itemForKey(item->itemID()), item);
    }
    EXPECT_EQ(library(QVMediaItem::kVideoItem)->itemForKey(sKept.video->itemID()), sKept.video);
    EXPECT_TRUE(mAlerts->shown.isEmpty());
}

TEST_F(SlideshowEndToEnd, ASlideshowIsMadeOfThePhotosSelectedInTheGrid)
{
    ASSERT_EQ(sKept.photos.size(), kPhotoCount) << "the photos were not downloaded";
    ASSERT_TRUE(selectInGrid(library(QVMediaItem::kPhotoItem), sKept.photos));
    ASSERT_TRUE(session().runCommand(Command::CreateSlideshow));

    // The new show is selected in the source list and its editor stands in the pane, its first photo pressed.
    std::shared_ptr<QVAggregate> made;
    ASSERT_TRUE(waitUntil([&] {
        made = editor() ? editor()->mediaAggregate() : nullptr;
        return editorShown() && made && pane()->getAggregate() == made;
    })) << "the editor did not come up with the new slideshow";
    sKept.showKey = made->aggregateKey();
    EXPECT_EQ(made->aggregateType(), QVAggregate::kSlideShowAggregate);
    QStringList ids;
    for (const QVMediaItemPtr& photo : sKept.photos)
        ids.append(photo->itemID());
    QStringList order = made->keyArray();
    std::sort(ids.begin(), ids.end());
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, ids);
    for (const QString& id : ids) {
        EXPECT_EQ(show()->transitionOfItemWithKey(id), QVSlideShowAggregate::kDefaultTransition);
        EXPECT_EQ(show()->timeDelayOfItemWithKey(id), 1.0);
    }
    EXPECT_EQ(editor()->mouseDownIndex(), 0);
    EXPECT_TRUE(editor()->areButtonsEnabled());
    EXPECT_TRUE(editor()->isVisible());
    savePicture(session().window(), QStringLiteral("slideshow-editor-in-main-window"));
    // The bar's labels read light on its dark picture here too, under the main window's style sheets.
    const QString transitions = Localization::string(QStringLiteral("Slideshow_Transitions_Label"));
    const QList<QLabel*> labels = editor()->findChildren<QLabel*>();
    const auto label = std::find_if(
        labels.cbegin(), labels.cend(), [&transitions](const QLabel* each) { return each->text() == transitions; });
    ASSERT_NE(label, labels.cend());
    const QImage drawn = (*label)->parentWidget()->grab((*label)->geometry()).toImage();
    int lightest = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x)
            lightest = std::max(lightest, qGray(drawn.pixel(x, y)));
    }
    EXPECT_GT(lightest, 180) << "the label's text is dark on the dark bar";

    // Edit > Select None empties the preview and turns off what needs a photo; a click brings them back.
    ASSERT_TRUE(session().runCommand(Command::SelectNone));
    EXPECT_TRUE(editor()->mediaSelectionIndexArray().isEmpty());
    EXPECT_EQ(editor()->mouseDownIndex(), -1);
    EXPECT_FALSE(editor()->areButtonsEnabled());
    EXPECT_FALSE(editor()->playButton()->isEnabled());
    EXPECT_EQ(editor()->preview()->messageText(), Localization::string(QStringLiteral("noPhotoSelected")));
    QVSlideshowBrowserView* photos = strip();
    QTest::mouseClick(photos, Qt::LeftButton, {}, photos->layoutManager().imagePositionOnScreen(0).center().toPoint());
    EXPECT_EQ(editor()->mouseDownIndex(), 0);
    EXPECT_TRUE(editor()->areButtonsEnabled());
    EXPECT_EQ(editor()->preview()->messageText(), QString());

    // Another window taking the focus turns the controls off and greys the strip's selection; back in the main
    // window they come on again.
    QVMainWindow* window = session().window();
    window->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == window; }, 5s));
    QWidget other;
    other.resize(120, 80);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &other; }, 5s));
    EXPECT_FALSE(editor()->areButtonsEnabled());
    EXPECT_FALSE(editor()->playButton()->isEnabled());
    EXPECT_EQ(strip()->selectionRectColor(), QVSlideshowBrowserView::kInactiveSelectionColor);
    other.close();
    window->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == window; }, 5s));
    EXPECT_TRUE(editor()->areButtonsEnabled());
    EXPECT_TRUE(editor()->playButton()->isEnabled());
    EXPECT_EQ(strip()->selectionRectColor(), QVSlideshowBrowserView::kActiveSelectionColor);
}

TEST_F(SlideshowEndToEnd, TheEditsAreKeptOverARestart)
{
    ASSERT_FALSE(sKept.showKey.isEmpty()) << "no slideshow was made";
    ASSERT_TRUE(editorShown());
    const QStringList before = show()->keyArray();
    // The PNG photo (a picture unlike the others) dragged to the front of the strip, or, when it is there already,
    // the photo after it: either way the show opens with two different pictures.
    const qsizetype png = before.indexOf(sKept.photos.at(2)->itemID());
    const int dragged = png == 0 ? 1 : int(png);
    strip()->setDragRunner([](QDrag& drag) {
        return strip()->performDragOperation(drag.mimeData(), cell(0), true) ? Qt::MoveAction : Qt::IgnoreAction;
    });
    QTest::mousePress(strip(), Qt::LeftButton, Qt::NoModifier, cell(dragged));
    const QPoint away = cell(dragged) + QPoint(0, 12);
    QMouseEvent move(QEvent::MouseMove, away, strip()->mapToGlobal(away), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(strip(), &move);
    QTest::mouseRelease(strip(), Qt::LeftButton, Qt::NoModifier, away);
    QStringList expected = before;
    expected.move(dragged, 0);
    ASSERT_EQ(show()->keyArray(), expected) << "the drag did not move the photo to the front";

    // The last photo removed with the Delete key.
    clickCell(kPhotoCount - 1);
    ASSERT_EQ(editor()->mediaSelectionIndexArray(), QList<int> { kPhotoCount - 1 });
    QTest::keyClick(strip(), Qt::Key_Delete);
    expected.removeLast();
    ASSERT_EQ(show()->keyArray(), expected);

    // Every photo shown 2 seconds (the stepper), the first one leading on with a ripple.
    ASSERT_TRUE(session().runCommand(Command::SelectAll));
    ASSERT_EQ(editor()->mediaSelectionIndexArray().size(), kPhotoCount - 1);
    QVStepper* stepper = editor()->stepper();
    QTest::mouseClick(stepper, Qt::LeftButton, Qt::NoModifier, QPoint(stepper->width() / 2, 2));
    EXPECT_EQ(editor()->delayField()->text(), QStringLiteral("2"));
    clickCell(0);
    chooseTransition(QVTransitionHelper::kRipple);

    // Music from the person's music folder, chosen in the open panel.
    sKept.music = QDir::home().filePath(QStringLiteral("Music/Evening.wav"));
    toolOutput(QVExternalTool::ffmpegPath(),
        { QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
            QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("sine=frequency=330:sample_rate=22050:duration=5"), sKept.music });
    ASSERT_TRUE(QFileInfo(sKept.music).isFile());
    QTest::mouseClick(editor()->musicButton(), Qt::LeftButton);
    QFileDialog* panel = openFilePanel();
    ASSERT_NE(panel, nullptr) << "no open panel for the music";
    savePicture(panel, QStringLiteral("slideshow-music-panel"));
    choose(panel, sKept.music);
    ASSERT_TRUE(waitUntil([] { return editor()->audioFile() == sKept.music; }));

    sKept.showOrder = expected;
    const auto checkShow = [&](const char* when) {
        SCOPED_TRACE(when);
        ASSERT_NE(show(), nullptr);
        EXPECT_EQ(show()->keyArray(), sKept.showOrder);
        for (const QString& id : sKept.showOrder)
            EXPECT_EQ(show()->timeDelayOfItemWithKey(id), 2.0) << id.toStdString();
        EXPECT_EQ(show()->transitionOfItemWithKey(sKept.showOrder.at(0)), QVTransitionHelper::kRipple);
        EXPECT_EQ(show()->transitionOfItemWithKey(sKept.showOrder.at(1)), QVSlideShowAggregate::kDefaultTransition);
        EXPECT_EQ(show()->aggregateAttributeForKey(kSlideShowAudioFilePath).toString(), sKept.music);
    };
    checkShow("edited");
    savePicture(session().window(), QStringLiteral("slideshow-editor-edited"));

    // Quit: the program keeps its collections in its user data; started again, it shows the show as it was left.
    session().app().quitWithoutDialogs();
    sSession.reset();
    const QByteArray saved = sRun->savedLibrary();
    EXPECT_TRUE(saved.contains(sKept.showKey.toUtf8()));
    EXPECT_TRUE(saved.contains(sKept.music.toUtf8()));
    ASSERT_TRUE(startSession());
    ASSERT_NE(show(), nullptr) << "the slideshow was not kept";
    ASSERT_TRUE(session().show(session().sourceList()->nodeOfKey(sKept.showKey), sKept.showKey));
    ASSERT_TRUE(waitUntil([] { return editorShown() && editor()->mediaAggregate() == show(); }));
    checkShow("started again");
    EXPECT_EQ(editor()->audioFile(), sKept.music);
    EXPECT_EQ(editor()->delayField()->text(), QStringLiteral("2"));
    EXPECT_EQ(editor()->transitionPopUp()->currentData().toInt(), QVTransitionHelper::kRipple);
    EXPECT_TRUE(mAlerts->shown.isEmpty());
}

TEST_F(SlideshowEndToEnd, ItPlaysFullScreenWithEachTransition)
{
    ASSERT_FALSE(sKept.showOrder.isEmpty()) << "the edited slideshow is not there";
    ASSERT_TRUE(editorShown());
    const struct {
        int transition;
        const char* name;
    } transitions[] = { { QVTransitionHelper::kRipple, "ripple" }, { QVTransitionHelper::kDissolve, "dissolve" },
        { QVTransitionHelper::kCopyMachine, "copy-machine" }, { QVTransitionHelper::kPageCurl, "page-curl" },
        { QVTransitionHelper::kSwipe, "swipe" } };
    ASSERT_EQ(std::size(transitions), std::size_t(QVTransitionHelper::kTransitionCount));
    const QString first = show()->itemForKey(sKept.showOrder.at(0))->filePath();
    const QString second = show()->itemForKey(sKept.showOrder.at(1))->filePath();

    for (const auto& [transition, name] : transitions) {
        SCOPED_TRACE(name);
        clickCell(0);
        chooseTransition(transition);
        ASSERT_EQ(show()->transitionOfItemWithKey(sKept.showOrder.at(0)), transition);
        QTest::mouseClick(editor()->playButton(), Qt::LeftButton);

        // The show covers the screen in its own window, the first photo first, its music under it.
        QVSlideshowView* view = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            view = editor()->runningSlideshowView();
            return view && view->window()->isVisible() && view->window() != session().window();
        })) << "the show's window did not come up";
        auto* window = qobject_cast<QVSlideShowWindow*>(view->window());
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(editor()->isPlaying());
        EXPECT_TRUE(QVAppStatus::appStatus().getAppStatus() & QVAppStatus::kSlideshowPlaying);
        EXPECT_EQ(view->audioFile(), sKept.music);
        const auto* music = dynamic_cast<const QVMediaMusicPlayer*>(view->musicPlayer());
        ASSERT_NE(music, nullptr) << "the show has no music player";
        EXPECT_EQ(music->playingFile(), sKept.music);
        EXPECT_EQ(view->imageIndex(), 0);
        const QImage from = QVImageLayer(first, view->size()).layerImage();
        const QImage to = QVImageLayer(second, view->size()).layerImage();
        ASSERT_GT(shareApart(from, to), 0.2) << "the first two photos look alike";
        if (transition == QVTransitionHelper::kRipple)
            savePicture(window, QStringLiteral("slideshow-playing"));

        // After the first photo's 2 seconds its transition starts. The view's clock is held there, so that the
        // frame half a second in is drawn however slowly this machine draws: neither photo, something between.
        ASSERT_FALSE(view->isDoingTransition()) << "the first photo was not shown for its 2 seconds";
        QElapsedTimer steady;
        steady.start();
        double held = steady.nsecsElapsed() / 1e9;
        view->setClock([&] { return held >= 0 ? held : steady.nsecsElapsed() / 1e9; });
        ASSERT_TRUE(waitUntil([&] { return view->isDoingTransition(); }, 30s)) << "the transition did not start";
        ASSERT_EQ(view->imageIndex(), 0);
        EXPECT_LT(shareApart(view->grab().toImage(), from), 0.01) << "the transition did not start at the photo";
        held += 0.5;
        const QImage between = view->grab().toImage();
        EXPECT_GT(shareApart(between, from), 0.05);
        EXPECT_GT(shareApart(between, to), 0.05);
        qvtest::savePicture(between, QStringLiteral("slideshow-transition-") + QString::fromLatin1(name));
        held = -1;

        // The second photo follows, whole.
        ASSERT_TRUE(waitUntil([&] { return view->imageIndex() == 1 && !view->isDoingTransition(); }, 30s));
        EXPECT_LT(shareApart(view->grab().toImage(), to), 0.01);

        // Any key ends the show and brings the editor back.
        QPointer<QVSlideShowWindow> ended(window);
        QTest::keyClick(view, Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return !editor()->isPlaying() && (!ended || !ended->isVisible()); }));
        EXPECT_FALSE(QVAppStatus::appStatus().getAppStatus() & QVAppStatus::kSlideshowPlaying);
        EXPECT_TRUE(editorShown());
        // The main window is the active one again, and with it the editor's controls.
        ASSERT_TRUE(waitUntil([] { return QApplication::activeWindow() == session().window(); }, 5s));
        EXPECT_TRUE(editor()->playButton()->isEnabled());
    }
    EXPECT_TRUE(mAlerts->shown.isEmpty());
}

// A show playing full screen ends before Preferences come up, and before the program ends.
TEST_F(SlideshowEndToEnd, ARunningShowEndsBeforePreferences)
{
    ASSERT_FALSE(sKept.showOrder.isEmpty()) << "the edited slideshow is not there";
    ASSERT_TRUE(editorShown());
    clickCell(0);
    QTest::mouseClick(editor()->playButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([] { return editor()->isPlaying() && editor()->runningSlideshowView(); }));
    std::optional<bool> playingUnderPreferences;
    // Looked at from inside the Preferences window's own modal loop, once it is up.
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
        auto* preferences = qobject_cast<QVPreferenceWindowController*>(QApplication::activeModalWidget());
        if (!preferences)
            return;
        watch.stop();
        playingUnderPreferences = editor()->isPlaying();
        preferences->close();
    });
    watch.start();
    ASSERT_TRUE(session().app().menuCommands()->perform(Command::Preferences));
    ASSERT_TRUE(playingUnderPreferences.has_value()) << "the Preferences window did not come up";
    EXPECT_FALSE(*playingUnderPreferences);
    EXPECT_FALSE(QVAppStatus::appStatus().getAppStatus() & QVAppStatus::kSlideshowPlaying);
    EXPECT_TRUE(mAlerts->shown.isEmpty());
}

// The editor writes a choice into the show as it is made but counts it as unsaved only when its strip lets go of
// the keyboard: every way of ending the program must still keep the last one. Each start checks what the way of
// quitting before it kept.
TEST_F(SlideshowEndToEnd, TheLastChoiceIsKeptByEveryWayOfQuitting)
{
    ASSERT_FALSE(sKept.showOrder.isEmpty()) << "the edited slideshow is not there";
    const QString first = sKept.showOrder.at(0);
    struct Road {
        const char* name;
        int transition;
        QVLaunchMode launch;
        std::function<void()> quit;
    };
    const Road roads[] = {
        // The menu item of Ctrl+Q (the offscreen platform binds no keys to the standard Quit).
        { "Quit", QVTransitionHelper::kDissolve, QVLaunchMode::Normal,
            [] { ASSERT_TRUE(session().runCommand(Command::Quit)); } },
        { "the close button", QVTransitionHelper::kCopyMachine, QVLaunchMode::Normal,
            [] { session().window()->close(); } },
        { "the tray's Quit", QVTransitionHelper::kPageCurl, QVLaunchMode::Scheduled,
            [] {
                QSystemTrayIcon* tray = session().app().trayIcon();
                ASSERT_TRUE(tray && tray->contextMenu());
                tray->contextMenu()->actions().constLast()->trigger();
            } },
        // The system ends the program while the show plays full screen: the show ends first.
        { "SIGTERM while the show plays", QVTransitionHelper::kRipple, QVLaunchMode::Normal,
            [] {
                QTest::mouseClick(editor()->playButton(), Qt::LeftButton);
                ASSERT_TRUE(waitUntil([] { return editor()->isPlaying(); }));
                ::raise(SIGTERM);
            } },
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        if (!sSession || session().app().launchMode() != road.launch) {
            if (sSession)
                session().app().quitWithoutDialogs();
            sSession = std::make_unique<qvtest::AppSession>(sSettings, road.launch);
            ASSERT_TRUE(sSession->start());
        }
        ASSERT_TRUE(session().show(session().sourceList()->nodeOfKey(sKept.showKey), sKept.showKey));
        ASSERT_TRUE(waitUntil([] { return editorShown() && editor()->mediaAggregate() == show(); }));
        if (session().window()->isVisible())
            clickCell(0);
        ASSERT_EQ(editor()->mediaSelectionIndexArray(), QList<int> { 0 });
        ASSERT_NE(show()->transitionOfItemWithKey(first), road.transition);
        chooseTransition(road.transition);
        ASSERT_EQ(show()->transitionOfItemWithKey(first), road.transition);

        road.quit();
        ASSERT_TRUE(waitUntil([] { return session().app().isTerminating(); })) << "the program did not end";
        EXPECT_FALSE(editor()->isPlaying());
        EXPECT_FALSE(QVAppStatus::appStatus().getAppStatus() & QVAppStatus::kSlideshowPlaying);
        sSession.reset();
        ASSERT_TRUE(startSession());
        ASSERT_NE(show(), nullptr);
        EXPECT_EQ(show()->transitionOfItemWithKey(first), road.transition) << "the last choice was lost";
    }
    ASSERT_TRUE(session().show(session().sourceList()->nodeOfKey(sKept.showKey), sKept.showKey));
    ASSERT_TRUE(waitUntil([] { return editorShown() && editor()->mediaAggregate() == show(); }));
    EXPECT_TRUE(mAlerts->shown.isEmpty());
}

TEST_F(SlideshowEndToEnd, ItIsExportedToAMovie)
{
    ASSERT_FALSE(sKept.showOrder.isEmpty()) << "the edited slideshow is not there";
    ASSERT_FALSE(QVExternalTool::ffprobePath().isEmpty()) << "ffprobe is not installed";
    QSignalSpy finished(editor(), &QVSlideshowHandler::exportFinished);
    sKept.movie = QDir::home().filePath(QStringLiteral("Movies/Evening show.mov"));
    QTest::mouseClick(editor()->exportButton(), Qt::LeftButton);
    QFileDialog* panel = openFilePanel();
    ASSERT_NE(panel, nullptr) << "no save panel for the movie";
    savePicture(panel, QStringLiteral("slideshow-export-panel"));
    choose(panel, sKept.movie);
    ASSERT_TRUE(waitUntil([&] { return finished.count() > 0; }, kExportWait)) << "the export did not end";
    ASSERT_TRUE(finished.at(0).at(0).toBool()) << finished.at(0).at(1).toString().toStdString();
    // The person is told where the movie is, and told nothing else.
    ASSERT_EQ(mAlerts->shown.size(), 1);
    EXPECT_EQ(mAlerts->shown.first().key, QStringLiteral("Slideshow_Export_Done"));
    EXPECT_TRUE(mAlerts->shown.first().message.contains(sKept.movie));
    EXPECT_EQ(mAlerts->shown.first().tone, Alert::Tone::Information) << "a movie made is no warning";
    mAlerts->shown.clear();

    // Every photo for the export's 3 seconds, cut from one to the next, the music under the whole movie.
    const QString probe = toolOutput(QVExternalTool::ffprobePath(),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
            QStringLiteral("format=duration:stream=codec_type,width,height"), QStringLiteral("-of"),
            QStringLiteral("default=noprint_wrappers=1"), sKept.movie });
    QMap<QString, QStringList> values;
    for (const QString& line : probe.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        values[line.left(equals)].append(line.mid(equals + 1).trimmed());
    }
    ASSERT_EQ(values.value(QStringLiteral("duration")).size(), 1) << probe.toStdString();
    EXPECT_NEAR(values.value(QStringLiteral("duration")).first().toDouble(), 3.0 * sKept.showOrder.size(), 0.25);
    EXPECT_TRUE(values.value(QStringLiteral("codec_type")).contains(QStringLiteral("video"))) << probe.toStdString();
    EXPECT_TRUE(values.value(QStringLiteral("codec_type")).contains(QStringLiteral("audio"))) << probe.toStdString();
    EXPECT_TRUE(values.value(QStringLiteral("width")).contains(QStringLiteral("640"))) << probe.toStdString();
    EXPECT_TRUE(values.value(QStringLiteral("height")).contains(QStringLiteral("480"))) << probe.toStdString();
    EXPECT_GT(QFileInfo(sKept.movie).size(), 10 * 1024);
    // Nothing half-written is left beside it.
    EXPECT_EQ(QDir(QFileInfo(sKept.movie).absolutePath()).entryList(QDir::Files | QDir::Hidden),
        QStringList { QFileInfo(sKept.movie).fileName() });
}

TEST_F(SlideshowEndToEnd, PhotosAndTheVideoAreHandedToTheLibraries)
{
    ASSERT_EQ(sKept.photos.size(), kPhotoCount) << "the photos were not downloaded";
    ASSERT_NE(sKept.video, nullptr);
    QVTranferFiles* transferer = QVTranferFiles::transferer();
    const struct {
        int itemType;
        QList<QVMediaItemPtr> items;
        QString folder;
    } transfers[] = {
        { QVMediaItem::kPhotoItem, sKept.photos.mid(0, 3), QVTranferFiles::photoLibraryFolder() },
        { QVMediaItem::kVideoItem, { sKept.video }, QVTranferFiles::videoLibraryFolder() },
    };
    for (const auto& transfer : transfers) {
        SCOPED_TRACE(transfer.itemType);
        const std::shared_ptr<QVAggregate> collection = library(transfer.itemType);
        ASSERT_TRUE(selectInGrid(collection, transfer.items));
        QPushButton* button = pane()->itemCommands().transferButton();
        ASSERT_TRUE(button->isVisible() && button->isEnabled());
        QSignalSpy done(transferer, &QVTranferFiles::transferFinished);
        QTest::mouseClick(button, Qt::LeftButton);
        // The copies run without holding the window; the end is told when they are done.
        ASSERT_TRUE(waitUntil([&] { return done.count() > 0; }, std::chrono::seconds(60)))
            << "the transfer did not end";
        EXPECT_EQ(done.at(0).at(0).toInt(), transfer.items.size());
        const QDir arrived(QDir(transfer.folder).filePath(collection->aggregateName()));
        for (const QVMediaItemPtr& item : transfer.items) {
            const QFileInfo original(item->filePath());
            const QFileInfo copy(arrived.filePath(original.fileName()));
            EXPECT_TRUE(copy.isFile()) << copy.filePath().toStdString();
            EXPECT_EQ(copy.size(), original.size());
        }
        savePicture(session().window(),
            transfer.itemType == QVMediaItem::kPhotoItem ? QStringLiteral("transfer-photos")
                                                         : QStringLiteral("transfer-videos"));
    }
    // Each transfer says it is done, and nothing else is said.
    ASSERT_EQ(mAlerts->shown.size(), 2);
    for (const Alert& told : std::as_const(mAlerts->shown)) {
        EXPECT_EQ(told.key, QStringLiteral("Transfer_Done_Title"));
        EXPECT_TRUE(told.message.contains(QStringLiteral(" were copied to "))) << told.message.toStdString();
    }
}

TEST_F(SlideshowEndToEnd, ACollectionIsBurnedIntoADiscImage)
{
    ASSERT_EQ(sKept.photos.size(), kPhotoCount) << "the photos were not downloaded";
    ASSERT_FALSE(QVXorrisoBackend::xorrisoPath().isEmpty()) << "xorriso is not installed";
    // No disc drive here: an image file stands in for a blank rewritable disc of 100 MiB.
    const QString image = QDir::home().filePath(QStringLiteral("disc.iso"));
    auto* drives = qobject_cast<QVXorrisoBackend*>(QVBurnController::sharedBurnController()->backend());
    ASSERT_NE(drives, nullptr);
    drives->setImageFilesCountAsRewritable(true, std::uint64_t { 100 } * 512);
    drives->addDevice({ QStringLiteral("stdio:") + image, false });

    // The photos selected in the grid become the burn collection, shown with its strip.
    const QList<QVMediaItemPtr> burned = sKept.photos.mid(1, 3);
    ASSERT_TRUE(selectInGrid(library(QVMediaItem::kPhotoItem), burned));
    ASSERT_TRUE(session().runCommand(Command::BurnSelection));
    QVBurnStrip& strip = pane()->burnStrip();
    ASSERT_TRUE(waitUntil(
        [&] {
            const std::shared_ptr<QVAggregate> shown = pane()->getAggregate();
            return shown && shown->aggregateType() == QVAggregate::kBurnAggregate && strip.burnButton()->isVisible();
        },
        30s))
        << "the burn collection was not shown";
    QStringList burnedIds;
    for (const QVMediaItemPtr& item : burned)
        burnedIds.append(item->itemID());
    EXPECT_EQ(pane()->getAggregate()->keyArray().size(), burnedIds.size());
    for (const QString& id : burnedIds)
        EXPECT_TRUE(pane()->getAggregate()->keyArray().contains(id)) << id.toStdString();
    // The drive is asked what it holds: a blank disc, ready.
    ASSERT_TRUE(waitUntil([&] { return strip.burnButton()->isEnabled(); }, 60s))
        << "the disc never became ready: " << QVBurnController::sharedBurnController()->burnStatus().toStdString();
    savePicture(session().window(), QStringLiteral("burn-strip"));

    QTest::mouseClick(strip.burnButton(), Qt::LeftButton);
    // Burning: the strip's indicator runs and its cancel button waits.
    EXPECT_TRUE(strip.isBurning());
    EXPECT_TRUE(strip.burnIndicator()->isVisible());
    EXPECT_FALSE(strip.cancelButton()->isEnabled());
    savePicture(session().window(), QStringLiteral("burn-progress"));
    ASSERT_TRUE(waitUntil(
        [&] {
            return std::any_of(mAlerts->shown.cbegin(), mAlerts->shown.cend(),
                [](const Alert& alert) { return alert.key == QLatin1String("Burn Completed"); });
        },
        120s))
        << "the burn did not end: " << QVBurnController::sharedBurnController()->burnStatus().toStdString();
    EXPECT_FALSE(strip.isBurning());
    // The burn collection lives for one burn: it is gone from the source list.
    EXPECT_FALSE(registry()->isBurnAggregatePresent());

    // The image holds every photo, in one folder.
    qint64 bytes = 0;
    for (const QVMediaItemPtr& item : burned)
        bytes += QFileInfo(item->filePath()).size();
    EXPECT_GT(QFileInfo(image).size(), bytes);
    const QString listing = toolOutput(QVXorrisoBackend::xorrisoPath(),
        { QStringLiteral("-abort_on"), QStringLiteral("FAILURE"), QStringLiteral("-indev"),
            QStringLiteral("stdio:") + image, QStringLiteral("-find"), QStringLiteral("/"), QStringLiteral("-type"),
            QStringLiteral("f") });
    for (const QVMediaItemPtr& item : burned)
        EXPECT_TRUE(listing.contains(QLatin1Char('/') + QFileInfo(item->filePath()).fileName()))
            << QFileInfo(item->filePath()).fileName().toStdString() << " is not on the disc:\n"
            << listing.toStdString();
}

} // namespace
