/*
 * Builds a live content pane over an installed registry and tears both down around each test.
 * SetUp goes from settings to registry to pane, since each is used by the next, and TearDown lets
 * go of the pane before the registry. In between, a test gets a collection from
 * makeUserCollection, which sends the registry a request and hands back its answer, and can pass
 * it to postSelection to announce it as picked.
 */
#include "support/ContentPaneTestKit.h"

#include "core/QVAggregate.h"
#include "core/QVAggregateController.h"
#include "core/QVAggregateCreationResponse.h"
#include "mainwindow/QVContentPaneController.h"
#include "mainwindow/QVOutlineViewController.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>

namespace qvtest {

namespace {

// Hears the registry's answer to the test's own request.
class Requester : public QVAggregateCreationResponse {
public:
    void aggregateDidCreate(const std::shared_ptr<QVAggregate>& aggregate) override { last = aggregate; }
    std::shared_ptr<QVAggregate> last;
};

} // namespace

void ContentPaneFixture::SetUp()
{
    UserDefaults::standardUserDefaults().setStoragePathForTesting(mFolder.filePath(QStringLiteral("prefs.ini")));
    QVAggregateController::Options options;
    options.siteList = QVariantMap {}; // no plug-ins: only the user's own collections
    options.siteOrder = QVariantMap {};
    mRegistry = QVAggregateController::create(options);
    mRegistry->install();
    mRegistry->createMissingPredefinedAggregates();
    mPane = new QVContentPaneController(mRegistry);
    mPaneView.reset(mPane->contentView());
    mPaneView->resize(800, 600);
    mPaneView->show();
}

void ContentPaneFixture::TearDown()
{
    // This destroys the pane's controller as well, so mPane dangles until the next line clears it.
    mPaneView.reset();
    mPane = nullptr;
    mRegistry->uninstall();
    // Passes still running are waited for first, so that events they queued for this thread are
    // delivered while mRegistry still holds the registry.
    mRegistry->waitForThumbnailPasses();
    QCoreApplication::processEvents();
    UserDefaults::standardUserDefaults().setStoragePathForTesting(QString());
}

std::shared_ptr<QVAggregate> ContentPaneFixture::makeUserCollection(const QString& name, int category)
{
    Requester requester;
    auto request = mRegistry->createRequestDictionaryForAggregateTypeCategoryTypeAggregateName(
        QVAggregate::kUserAggregate, category, name);
    // The empty deleter keeps the shared pointer from deleting a stack object. That holds only
    // while the registry answers before this function returns.
    auto delegate = std::shared_ptr<Requester>(&requester, [](Requester*) {});
    request->insert(kAggrDelegate, QVAggregateController::requestDelegate(delegate));
    mRegistry->requestForAggregateOfType(request);
    // EXPECT lets the function go on to return null; ASSERT cannot be used in a function that
    // returns a value.
    EXPECT_NE(requester.last, nullptr) << "the registry makes a user collection at once";
    return requester.last;
}

void ContentPaneFixture::postSelection(const std::shared_ptr<QVAggregate>& collection)
{
    NotificationCenter::defaultCenter().post(kHierarchySelectionChangedNotification, {},
        { { kAggrKey, collection->aggregateKey() }, { kAggrType, collection->aggregateType() },
            { kAggrCategory, collection->aggregateCategoryType() }, { kAggrName, collection->aggregateName() } });
}

} // namespace qvtest
