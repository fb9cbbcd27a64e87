#pragma once

// A suite of item views over one simulated site: the site serves the test media, its plug-in is loaded, and the
// items' own requests (thumbnails, downloads) go through the plug-in manager. A suite calls startSite from its
// SetUpTestSuite and routeItemRequests from its SetUp.

#include "core/QVMediaItem.h"
#include "support/PluginTestHarness.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

namespace qvtest {

template <class Site> class SiteViewTest : public SitePluginTest {
protected:
    using SitePluginTest::SitePluginTest;

    static void startSite(Site* site)
    {
        sSite = site;
        makeSimulator();
        sSite->install(*sSimulator, fixturesDir() + QStringLiteral("/media"));
        ASSERT_TRUE(sSimulator->start());
        loadPlugins();
    }

    static void TearDownTestSuite()
    {
        QVMediaItem::setRequestRouter(nullptr);
        endSuite(true);
        delete sSite;
        sSite = nullptr;
    }

    static void routeItemRequests()
    {
        QVMediaItem::setRequestRouter(std::shared_ptr<QVRequestRouter>(sManager, [](QVRequestRouter*) {}));
    }

    static inline Site* sSite = nullptr;
};

} // namespace qvtest
