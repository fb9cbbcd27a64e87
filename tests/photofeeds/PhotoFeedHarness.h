#pragma once

// What the photo-feed plug-in tests share on top of the plug-in test harness: a fresh responder per test,
// rule builders under short names, and the site's fixture feeds.

#include "core/contract/QVPluginContract.h"
#include "core/contract/QVSmartFolderRules.h"
#include "support/PluginTestHarness.h"
#include "support/TestUtil.h"

#include <QFile>

#include <memory>

namespace photofeeds {

namespace C = QVContract;
namespace R = QVSmartFolderRules;
using qvtest::expectSameItems;
using qvtest::FakeResponder;

inline QVariantMap rule(int kind, const QVariant& value, int option = R::kTextOption)
{
    return qvtest::filterRule(kind, value, option);
}

inline QVariantMap rules(const QVariantList& filters, int selection = 0)
{
    return qvtest::filterRules(filters, selection);
}

// A fixture file with "{base}" replaced.
inline QByteArray fixtureFeed(const QString& relativePath, const QString& base)
{
    QFile file(qvtest::fixturesDir() + QLatin1Char('/') + relativePath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().replace("{base}", base.toUtf8());
}

// One manager and one simulator for a whole test suite; a fresh responder per test.
class PhotoFeedTest : public qvtest::SitePluginTest {
protected:
    using SitePluginTest::SitePluginTest;

    static void startSuite()
    {
        makeSimulator();
        loadPlugins();
    }
};

} // namespace photofeeds
