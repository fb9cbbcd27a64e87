// Downloads that cannot be saved or made, in the running program: the person is told at once why (a download
// folder that is not one, a disk with no room for the file, an item the site gives no address for), once for a
// batch that fails alike, and nothing is left behind.

#include "support/AppSessionTest.h"
#include "support/SiteKeys.h"
#include "support/TestUtil.h"

#include "core/QVAggregate.h"
#include "core/QVMediaItem.h"
#include "mainwindow/QVContentPaneController.h"
#include "platform/Localization.h"
#include "views/Grid/QVThumnailBrowserView.h"
#include "views/QVViewType.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <vector>

#include <sys/resource.h>

namespace {

using namespace std::chrono_literals;
using qvtest::kClipwell;
using qvtest::waitUntil;

constexpr auto kNetworkWait = 90s;

// Files this process writes are cut at `bytes` while it lives: a write beyond fails as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &mBefore);
        mHandler = std::signal(SIGXFSZ, SIG_IGN); // the write fails instead of ending the process
        rlimit limit = mBefore;
        limit.rlim_cur = bytes;
        mSet = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &mBefore);
        std::signal(SIGXFSZ, mHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool isSet() const { return mSet; }

private:
    rlimit mBefore {};
    void (*mHandler)(int) = SIG_DFL;
    bool mSet = false;
};

class DownloadErrors : public qvtest::AppSessionTest {
protected:
    static QVContentPaneController* pane() { return sSession->pane(); }

    // The Clipwell listing in the grid, and the identifiers of its videos not yet downloaded.
    static QStringList notDownloadedVideos()
    {
        if (!sSession->show(sSession->siteRow(kClipwell), kClipwell))
            return {};
        if (pane()->viewType() != QVViewType::kThumbnailView)
            sSession->chooseView(QVViewType::kThumbnailView);
        QStringList videos;
        QVThumnailBrowserView* grid = pane()->thumbnailGrid();
        for (int index = 0; index < grid->itemCount(); ++index) {
            const QVMediaItemPtr item = grid->itemAt(index);
            if (item && !item->isPhoto() && item->state() == QVMediaItem::kNotDownloaded)
                videos.append(item->itemID());
        }
        return videos;
    }

    // Selects the items of these identifiers in the grid, as the grid shows them (a listing fetched again shows
    // new items under the same identifiers), and answers them.
    static QList<QVMediaItemPtr> selectInGrid(const QStringList& ids)
    {
        std::vector<int> indexes;
        QList<QVMediaItemPtr> items;
        const bool shown = waitUntil([&] {
            QVThumnailBrowserView* grid = pane()->thumbnailGrid();
            indexes.clear();
            items.clear();
            for (int index = 0; grid && index < grid->itemCount(); ++index) {
                const QVMediaItemPtr item = grid->itemAt(index);
                if (item && ids.contains(item->itemID())) {
                    indexes.push_back(index);
                    items.append(item);
                }
            }
            return items.size() == ids.size();
        });
        if (!shown)
            return {};
        pane()->thumbnailGrid()->setSelectedIndexesFromListViewShoulDisplay(indexes, true);
        return items;
    }

    // Downloads the items as the grid's Download command does, and waits until each has ended without a file.
    static ::testing::AssertionResult downloadFails(const QStringList& ids)
    {
        const QList<QVMediaItemPtr> items = selectInGrid(ids);
        if (items.isEmpty())
            return ::testing::AssertionFailure() << "the grid does not show the items";
        pane()->thumbnailGrid()->downloadItems();
        for (const QVMediaItemPtr& item : items) {
            // A download that cannot be saved still starts: it ends later, on the main thread.
            if (item->state() == QVMediaItem::kNotDownloaded)
                return ::testing::AssertionFailure() << "no download started for " << item->title().toStdString();
        }
        const bool ended = waitUntil(
            [&] {
                return std::all_of(items.cbegin(), items.cend(),
                    [](const QVMediaItemPtr& item) { return item->state() == QVMediaItem::kNotDownloaded; });
            },
            kNetworkWait);
        if (!ended)
            return ::testing::AssertionFailure() << "the downloads did not end";
        for (const QVMediaItemPtr& item : items) {
            if (!item->filePath().isEmpty())
                return ::testing::AssertionFailure() << "a file is kept: " << item->filePath().toStdString();
        }
        return ::testing::AssertionSuccess();
    }

    // Of these videos, the ones the site listed with no address to download them from, or with one.
    static QStringList withAddress(const QStringList& ids, bool address)
    {
        QStringList found;
        for (const QVMediaItemPtr& item : selectInGrid(ids))
            if (item->downloadURL().isEmpty() != address)
                found.append(item->itemID());
        return found;
    }

    // What the download folder holds, hidden files (partial downloads) included.
    static QStringList filesIn(const QString& folder)
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }
};

TEST_F(DownloadErrors, AFolderInTheWayIsNamedAndAFullDiskIsToldOncePerBatch)
{
    const QStringList videos = notDownloadedVideos();
    ASSERT_GE(videos.size(), 4);
    const QList<QVMediaItemPtr> first = selectInGrid({ videos.front() });
    ASSERT_EQ(first.size(), 1);
    const QString folder = first.front()->downloadFolder();

    // A file where the videos folder should be: the folder cannot be made, and the alert names it.
    {
        SCOPED_TRACE("a file in the folder's place");
        QDir().mkpath(QFileInfo(folder).path());
        QDir(folder).removeRecursively();
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        mAlerts->answerWith = 0;
        ASSERT_TRUE(downloadFails({ videos.at(0) }));
        ASSERT_TRUE(waitUntil([&] { return !mAlerts->shown.isEmpty(); }, 5s));
        ASSERT_EQ(mAlerts->shown.size(), 1);
        EXPECT_EQ(mAlerts->shown.front().key,
            QStringLiteral("Please_choose_an_alternate_location_to_save_the_media_downloads_in_Preferences"));
        EXPECT_EQ(
            mAlerts->shown.front().title, Localization::string(QStringLiteral("Media_Download_Location_not_found")));
        EXPECT_TRUE(mAlerts->shown.front().message.contains(folder)) << mAlerts->shown.front().message.toStdString();
        ASSERT_TRUE(QFile::remove(folder));
        EXPECT_EQ(pane()->getAggregate()->initialItemsDownloadingCount(), 0);
        EXPECT_EQ(pane()->getAggregate()->itemsDownloadingCount(), 0);
    }

    // The videos folder removed while a download runs: the file has nowhere to go, and the alert names the
    // folder as missing, not the disk as full.
    {
        SCOPED_TRACE("the folder removed during the download");
        mAlerts->shown.clear();
        mAlerts->answerWith = 0;
        sSimulator->setFault(
            QStringLiteral("/clipwell/files/*"), qvsim::Fault::slow(1024, 50), qvsim::SiteSimulator::kSticky);
        const QList<QVMediaItemPtr> items = selectInGrid({ videos.at(3) });
        ASSERT_EQ(items.size(), 1);
        pane()->thumbnailGrid()->downloadItems();
        ASSERT_TRUE(waitUntil([&] { return !filesIn(folder).isEmpty(); }, kNetworkWait)) << "the download never wrote";
        ASSERT_TRUE(QDir(folder).removeRecursively());
        sSimulator->clearFaults();
        ASSERT_TRUE(waitUntil([&] { return items.front()->state() == QVMediaItem::kNotDownloaded; }, kNetworkWait));
        EXPECT_TRUE(items.front()->filePath().isEmpty());
        ASSERT_TRUE(waitUntil([&] { return !mAlerts->shown.isEmpty(); }, 5s));
        EXPECT_EQ(mAlerts->shown.front().key,
            QStringLiteral("Please_choose_an_alternate_location_to_save_the_media_downloads_in_Preferences"));
        EXPECT_TRUE(mAlerts->shown.front().message.contains(folder)) << mAlerts->shown.front().message.toStdString();
    }

    // The folders are there but the files cannot grow: the disk is full. Two downloads fail while the alert is
    // up, and the person is told once.
    {
        SCOPED_TRACE("no room for the files");
        mAlerts->shown.clear();
        mAlerts->answerWith = -1;
        {
            FileSizeLimit full(1024);
            ASSERT_TRUE(full.isSet());
            ASSERT_TRUE(downloadFails({ videos.at(1), videos.at(2) }));
        }
        ASSERT_TRUE(waitUntil([&] { return !mAlerts->shown.isEmpty(); }, 5s));
        QCoreApplication::processEvents();
        ASSERT_EQ(mAlerts->shown.size(), 1);
        EXPECT_EQ(mAlerts->shown.front().key, QStringLiteral("Disk_space_desc"));
        EXPECT_EQ(mAlerts->shown.front().title, Localization::string(QStringLiteral("Disk_space_title")));
        EXPECT_TRUE(QFileInfo(folder).isDir());
        EXPECT_EQ(filesIn(folder), QStringList()) << "a partial file was left";
        EXPECT_EQ(pane()->getAggregate()->initialItemsDownloadingCount(), 0);
    }

    // Once answered, the next download that cannot be saved is told of again; with room again it is saved.
    mAlerts->answerPending(0);
    {
        FileSizeLimit full(1024);
        ASSERT_TRUE(full.isSet());
        ASSERT_TRUE(downloadFails({ videos.at(1) }));
    }
    ASSERT_TRUE(waitUntil([&] { return mAlerts->shown.size() == 2; }, 5s));
    EXPECT_EQ(mAlerts->shown.back().key, QStringLiteral("Disk_space_desc"));
    mAlerts->answerPending(0);
    const QList<QVMediaItemPtr> last = selectInGrid({ videos.at(3) });
    ASSERT_EQ(last.size(), 1);
    pane()->thumbnailGrid()->downloadItems();
    ASSERT_TRUE(waitUntil([&] { return last.front()->state() == QVMediaItem::kDownloaded; }, kNetworkWait));
    EXPECT_TRUE(QFileInfo(last.front()->filePath()).isFile());
    EXPECT_EQ(mAlerts->shown.size(), 2);
}

TEST_F(DownloadErrors, AnItemTheSiteGivesNoAddressForIsToldOfOncePerBatch)
{
    const QStringList videos = notDownloadedVideos();
    const QStringList noAddress = withAddress(videos, false);
    ASSERT_GE(noAddress.size(), 2) << "the site lists no videos without a file";
    QStringList titles;
    for (const QVMediaItemPtr& item : selectInGrid(noAddress.mid(0, 2)))
        titles.append(item->titleForDisplay());

    // Two fail while the alert is up: the person is told once, with the item named.
    mAlerts->answerWith = -1;
    ASSERT_TRUE(downloadFails(noAddress.mid(0, 2)));
    ASSERT_TRUE(waitUntil([&] { return !mAlerts->shown.isEmpty(); }, 5s));
    QCoreApplication::processEvents();
    ASSERT_EQ(mAlerts->shown.size(), 1);
    const Alert& told = mAlerts->shown.front();
    EXPECT_EQ(told.key, QStringLiteral("Item_Cannot_Be_Downloaded_Msg"));
    EXPECT_EQ(told.title, Localization::string(QStringLiteral("Item_Cannot_Be_Downloaded_Title")));
    EXPECT_TRUE(std::any_of(titles.cbegin(), titles.cend(), [&told](const QString& title) {
        return told.message.contains(QStringLiteral(u"“") + title + u'”');
    })) << told.message.toStdString();
    EXPECT_EQ(pane()->getAggregate()->itemsDownloadingCount(), 0);

    // Once answered, the next is told of again.
    mAlerts->answerPending(0);
    ASSERT_TRUE(downloadFails(noAddress.mid(0, 1)));
    ASSERT_TRUE(waitUntil([&] { return mAlerts->shown.size() == 2; }, 5s));
    EXPECT_EQ(mAlerts->shown.back().key, QStringLiteral("Item_Cannot_Be_Downloaded_Msg"));
    mAlerts->answerPending(0);
}

} // namespace
