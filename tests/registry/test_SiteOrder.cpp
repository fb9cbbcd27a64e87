// The site-order list the build ships beside the plug-ins, as the registry reads it.

#include "registry/RegistryTestKit.h"

#include "core/contract/QVPluginContract.h"
#include "platform/AppPaths.h"
#include "platform/PropertyList.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QFileInfo>

namespace C = QVContract;

namespace qvtest {
namespace {

const QStringList kSitesInOrder { QStringLiteral("Clipwell"), QStringLiteral("Vomaro"), QStringLiteral("Albumora"),
    QStringLiteral("Imbrook"), QStringLiteral("Pictarn") };

// Each plug-in's site information from the source tree, keyed by its site identifier as the plug-in manager does.
QVariantMap shippedSiteList()
{
    QVariantMap sites;
    for (const QString& site : kSitesInOrder) {
        const QString path
            = QDir(fixturesDir()).absoluteFilePath(QStringLiteral("../../plugins/%1/Resources/%1.plist").arg(site));
        const PropertyList::ReadResult read = PropertyList::readFile(path);
        EXPECT_TRUE(read.ok()) << qPrintable(read.error);
        QVariantMap info = read.value.toMap();
        QVariantMap capability = info.value(C::kSiteCapability).toMap();
        const QString siteId = capability.value(QStringLiteral("SiteURL")).toString();
        capability.insert(C::kSiteId, siteId);
        info.insert(C::kSiteCapability, capability);
        sites.insert(siteId, info);
    }
    return sites;
}

TEST_F(RegistryTest, TheBuildShipsTheSiteOrderOfTheFiveSites)
{
    const QString path = AppPaths::pluginsDir() + QStringLiteral("/PluginSupport/QVSiteOrder.plist");
    ASSERT_TRUE(QFileInfo(path).isFile()) << qPrintable(path);
    const PropertyList::ReadResult read = PropertyList::readFile(path);
    ASSERT_TRUE(read.ok()) << qPrintable(read.error);
    EXPECT_EQ(read.value.toMap().size(), kSitesInOrder.size());

    // A registry made without an order of its own reads the shipped one.
    QVAggregateController::Options made = options();
    made.siteList = shippedSiteList();
    made.siteOrder.reset();
    const std::shared_ptr<QVAggregateController> shipped = QVAggregateController::create(made);
    QVariantList discovered;
    shipped->getDiscoveredSiteList(discovered);
    ASSERT_EQ(discovered.size(), kSitesInOrder.size());
    for (int i = 0; i < discovered.size(); ++i) {
        const QVariantMap site = discovered.at(i).toMap();
        EXPECT_EQ(site.value(C::kSiteName).toString(), kSitesInOrder.at(i));
        EXPECT_EQ(site.value(QStringLiteral("SiteOrder")).toInt(), i + 1);
    }
}

} // namespace
} // namespace qvtest
