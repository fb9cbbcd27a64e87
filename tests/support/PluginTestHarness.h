#pragma once

// What the tests of the site plug-ins share: the bundles of the build tree loaded through one plug-in manager,
// one site simulator for a whole test suite, requests built and run as the collections do, and small helpers
// to read what the site received and compare what the plug-in answered.

#include "core/QVPluginManager.h"
#include "core/QVRequest.h"
#include "core/contract/QVDelegate.h"
#include "core/contract/QVPluginInterface.h"
#include "core/contract/QVSmartFolderRules.h"
#include "support/FakeDelegate.h"
#include "support/QtPrinters.h"
#include "tools/sitesim/SiteSimulator.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>

namespace qvtest {

// The decoded value of `key` in the query of a request target ("/path?a=b&c=d"); empty when it has none.
QString queryValue(const QByteArray& target, const QString& key);

// A smart-folder criterion as the editor writes it.
QVariantMap filterRule(int kind, const QVariant& value, int option = QVSmartFolderRules::kTextOption);

// A smart folder's rules dictionary with these criteria, the match choice `selection` and no actions.
QVariantMap filterRules(const QVariantList& filters, int selection = 0);

// Compares an answer's item list with the expected items key by key, so a failure names the item and the field.
void expectSameItems(const QVariant& answer, const QList<QVariantMap>& expected);

// The principal class gives a delegate for each of `served` and none for each of `refused`, a fresh one each time.
void expectDelegatesFor(
    QVPluginInterface* principal, std::initializer_list<int> served, std::initializer_list<int> refused);

// A test suite's plug-in manager and site simulator, made in SetUpTestSuite and ended in TearDownTestSuite.
// The simulator is made first and started by the suite once it has installed its sites; the manager loads the
// bundles of a plug-ins folder and reads their site list.
class PluginTest : public ::testing::Test {
protected:
    static void makeSimulator();
    // The build tree has the installed program's shape, so the application's own plug-ins folder
    // (AppPaths::pluginsDir(), found from the test program's place in bin/) holds the site plug-ins.
    static void loadPlugins();
    // Ends the manager (shut down first when asked), then the simulator.
    static void endSuite(bool shutDownManager = false);

    // A request as the collections make it: `type`, the site identifier and `values` in its information,
    // answering `responder`; shown to `beforeProcessing` (when given), then handed to the manager to process.
    static QVRequestPtr makeRequest(const QString& siteId, int type, const QVariantMap& values,
        const std::shared_ptr<QVDelegate>& responder,
        const std::function<void(const QVRequestPtr&)>& beforeProcessing = {});

    // Queues the request and waits until `answered` holds and the request has ended (progress exactly 1.0, out of
    // the pool). False when the pool refused it or the time ran out.
    static bool runUntil(const QVRequestPtr& request, const std::function<bool()>& answered);
    // As runUntil, waiting for `callbacks` callbacks of `responder` in all.
    static bool runToEnd(const QVRequestPtr& request, const FakeResponder& responder, std::size_t callbacks);

    // The raw request targets the site received, oldest first.
    static QList<QByteArray> targets();

    static inline qvsim::SiteSimulator* sSimulator = nullptr;
    static inline QVPluginManager* sManager = nullptr;
    static inline QVariantMap sSites; // site identifier -> site information, as loaded
};

// A test of one site's plug-in: requests for that site, answered by a fresh responder in each test.
class SitePluginTest : public PluginTest {
protected:
    explicit SitePluginTest(QString siteId)
        : mSiteId(std::move(siteId))
    {
    }

    QVRequestPtr makeRequest(int type, const QVariantMap& values) const
    {
        return PluginTest::makeRequest(mSiteId, type, values, mResponder);
    }
    // Queues the request and waits for `callbacks` callbacks in all and its end (progress exactly 1.0).
    bool runToEnd(const QVRequestPtr& request, std::size_t callbacks) const
    {
        return PluginTest::runToEnd(request, *mResponder, callbacks);
    }
    FakeResponder::Call lastCall() const { return mResponder->last().value_or(FakeResponder::Call {}); }

    const QString mSiteId;
    std::shared_ptr<FakeResponder> mResponder = std::make_shared<FakeResponder>();
};

} // namespace qvtest
