// The cover flow in the content pane's list-plus-cover-flow view: the pane places the flow above its list, the
// two follow each other, an empty collection shows its message in the flow's place and the flow's place is kept
// with the collection's view state.
#include "support/TestUtil.h"

#include "core/QVAggregate.h"
#include "core/QVAggregateController.h"
#include "core/QVCustomAggregate.h"
#include "core/contract/QVPluginContract.h"
#include "mainwindow/QVContentPaneController.h"
#include "mainwindow/QVContentViewHolder.h"
#include "mainwindow/QVOutlineViewController.h"
#include "mainwindow/QVViewStateDictionary.h"
#include "platform/Localization.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "views/CoverFlow/QVCoverFlowController.h"
#include "views/CoverFlow/QVIKFlowView.h"
#include "views/CoverFlow/QVMessageView.h"
#include "views/List/QVListViewClass.h"
#include "views/QVViewType.h"

#include <QCoreApplication>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

namespace C = QVContract;
using D = QVViewStateDictionary;

// Catches the aggregate the registry hands back, so that showCollection() can read the answer as a
// plain value after its request.
class Requester : public QVAggregateCreationResponse {
public:
    void aggregateDidCreate(const std::shared_ptr<QVAggregate>& aggregate) override { last = aggregate; }
    std::shared_ptr<QVAggregate> last;
};

class CoverFlowPaneTest : public ::testing::Test {
protected:
    // The order matters: the preferences move into the temporary folder before the registry and
    // the pane exist, so whatever these read or store afterwards stays out of the user's own
    // settings. The registry is installed before the pane is built on it.
    void SetUp() override
    {
        UserDefaults::standardUserDefaults().setStoragePathForTesting(mFolder.filePath(QStringLiteral("prefs.ini")));
        QVAggregateController::Options options;
        options.siteList = QVariantMap {};
        options.siteOrder = QVariantMap {};
        mRegistry = QVAggregateController::create(options);
        mRegistry->install();
        mRegistry->createMissingPredefinedAggregates();
        mPane = new QVContentPaneController(mRegistry);
        // mPaneView takes ownership of the widget, which lets TearDown() destroy it at a chosen
        // moment with reset().
        mPaneView.reset(mPane->contentView());
        mPaneView->resize(900, 700);
        mPaneView->show();
        // setFocus() has effect only in an active window, so a test that sends keys to the list
        // cannot go on without one.
        ASSERT_TRUE(QTest::qWaitForWindowActive(mPaneView.get()));
    }

    // Takes things down in the reverse order of SetUp(): the view goes while the registry is still
    // installed, then the registry's thumbnail passes are waited for and the events they may have
    // left are handled. The preferences leave the temporary folder last, and mFolder itself is
    // deleted after that, with the fixture.
    void TearDown() override
    {
        mPaneView.reset();
        mRegistry->uninstall();
        mRegistry->waitForThumbnailPasses();
        QCoreApplication::processEvents();
        UserDefaults::standardUserDefaults().setStoragePathForTesting(QString());
    }

    // A user collection of photos titled "Photo 0", "Photo 1"..., shown as the source list shows it.
    std::shared_ptr<QVAggregate> showCollection(const QString& name, int count)
    {
        Requester requester;
        auto request = mRegistry->createRequestDictionaryForAggregateTypeCategoryTypeAggregateName(
            QVAggregate::kUserAggregate, QVAggregate::kPhotoCategory, name);
        // The empty deleter lets a shared_ptr point at the object on the stack without freeing it.
        // As the request does not keep it alive, both locals must last until
        // requestForAggregateOfType() has returned.
        const auto delegate = std::shared_ptr<Requester>(&requester, [](Requester*) {}); // held weakly
        request->insert(kAggrDelegate, QVAggregateController::requestDelegate(delegate));
        mRegistry->requestForAggregateOfType(request);
        // Read straight after the call, so this relies on the request being answered before it
        // returns. Without an answer the function gives null, which each test checks for.
        std::shared_ptr<QVAggregate> collection = requester.last;
        if (!collection)
            return nullptr;
        // The media ids carry the collection's name, as in "Holiday0" to "Holiday7", so two
        // collections in one test never share an id. A count of 0 leaves the collection empty.
        for (int i = 0; i < count; ++i) {
            collection->addItem(QVCustomAggregate::createItemFromInfoOfType(
                { { C::kMediaId, name + QString::number(i) }, { C::kMediaTitle, QStringLiteral("Photo %1").arg(i) } },
                QVAggregate::kPhotoCategory, collection->aggregateKey(), QString()));
        }
        // Posted only once the items are in, so the pane finds a filled collection when it reacts
        // to the selection.
        NotificationCenter::defaultCenter().post(kHierarchySelectionChangedNotification, {},
            { { kAggrKey, collection->aggregateKey() }, { kAggrType, collection->aggregateType() },
                { kAggrCategory, collection->aggregateCategoryType() }, { kAggrName, name } });
        return collection;
    }

    // Both conditions are needed: the selected index alone could match while the covers are still
    // sliding.
    bool flowSettlesOn(int index) const
    {
        QVIKFlowView* flow = mPane->coverFlowController()->getCoverFlowView();
        return qvtest::waitUntil([&] { return !flow->isMoving() && flow->selectedIndex() == index; });
    }

    QTemporaryDir mFolder;
    std::shared_ptr<QVAggregateController> mRegistry;
    QVContentPaneController* mPane = nullptr;
    std::unique_ptr<QWidget> mPaneView;
};

TEST_F(CoverFlowPaneTest, TheFlowStandsAboveTheListAndFollowsIt)
{
    const auto collection = showCollection(QStringLiteral("Holiday"), 8);
    ASSERT_NE(collection, nullptr);
    mPane->setViewType(QVViewType::kListAndCoverFlowView);
    QVCoverFlowController* flow = mPane->coverFlowController();
    ASSERT_EQ(mPane->carrier()->currentView(), mPane->coverFlowSplitView());
    // A splitter's index is the place in its order, so 0 and 1 mean the flow first and the list
    // after it.
    EXPECT_EQ(mPane->coverFlowSplitView()->widget(0), flow->view());
    EXPECT_EQ(mPane->coverFlowSplitView()->widget(1), mPane->listView());
    EXPECT_EQ(flow->currentPage(), QVCoverFlowController::kFlowPage);
    EXPECT_EQ(flow->getCoverFlowView()->numberOfItems(), 8);
    EXPECT_EQ(flow->nameView()->messageString(), QStringLiteral("Holiday"));

    // From the list to the flow: selecting row 3 must bring cover 3 to the middle.
    mPane->listView()->selectIndexes({ 3 });
    ASSERT_TRUE(flowSettlesOn(3));

    mPane->listView()->setFocus();
    // From the flow to the list: the key is sent to the list, yet it moves the flow from 3 to 4
    // and the list's selection comes after it. The selection gets a wait of its own because it
    // need not change at the moment the flow stops.
    QTest::keyClick(mPane->listView(), Qt::Key_Right);
    ASSERT_TRUE(flowSettlesOn(4));
    ASSERT_TRUE(qvtest::waitUntil([&] { return mPane->listView()->selectedRows() == QList<int> { 4 }; }));
    EXPECT_EQ(mPane->getSelectedItemIndices(), QList<int> { 4 });

    // The flow's place is kept with the collection and comes back with the view.
    mPane->setViewType(QVViewType::kListView);
    // Read after the switch to the plain list, with the collection's key, so the place must be
    // stored by the time the flow is left.
    EXPECT_EQ(mPane->viewStates().entry(collection->aggregateKey()).value(D::kCoverFlowHorizontalValue).toInt(), 4);
    // Under no flow, the list keeps its arrow keys.
    QTest::keyClick(mPane->listView(), Qt::Key_Left);
    // Had the flow still taken the arrow key, it would now stand on 3.
    EXPECT_EQ(flow->getCoverFlowView()->selectedIndex(), 4);
}

// Runs two collections through one pane, because the message page must also give way to the flow
// again once there are items.
TEST_F(CoverFlowPaneTest, AnEmptyCollectionShowsItsMessageInTheFlowsPlace)
{
    ASSERT_NE(showCollection(QStringLiteral("Nothing yet"), 0), nullptr);
    mPane->setViewType(QVViewType::kListAndCoverFlowView);
    QVCoverFlowController* flow = mPane->coverFlowController();
    EXPECT_EQ(flow->currentPage(), QVCoverFlowController::kMessagePage);
    // Compared with the localized text and not the English one, so the test holds in whatever
    // language it runs.
    EXPECT_EQ(
        flow->messageView()->messageString(), Localization::string(QStringLiteral("No items in this collection.")));
    if (const QString dir = qEnvironmentVariable("QUORVEL_GRAB_DIR"); !dir.isEmpty())
        mPaneView->grab().save(dir + QStringLiteral("/pane-cover-flow-empty.png"));

    // The message page is still up when this collection arrives, which makes the change back to
    // the flow page a real one.
    ASSERT_NE(showCollection(QStringLiteral("Something"), 3), nullptr);
    mPane->setViewType(QVViewType::kListAndCoverFlowView);
    EXPECT_EQ(flow->currentPage(), QVCoverFlowController::kFlowPage);
    EXPECT_EQ(flow->getCoverFlowView()->numberOfItems(), 3);
}

} // namespace
