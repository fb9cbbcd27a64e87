/*
 * Sets up update tests with a small thread pool and a settings file whose addresses point to the
 * simulated update site.
 */
#pragma once

#include "core/ThreadPool/QVConfigStrategy.h"
#include "core/ThreadPool/QVThreadPool.h"
#include "platform/PropertyList.h"
#include "tools/sitesim/SiteSimulator.h"
#include "tools/sitesim/sites/UpdateSite.h"

#include <QVariantMap>

#include <memory>

// A download pool of two workers for update runs in tests.
inline std::shared_ptr<QVThreadPool> makeUpdateTestPool()
{
    // The single distribution entry of 2 matches the one row and column and the two threads
    // created below; change them together.
    const QVariantMap values {
        { QStringLiteral("MAX_REQ_PER_THREAD"), 4 },
        { QStringLiteral("REQ_CIELING"), 1000 },
        { QStringLiteral("NUMBER_ROWS"), 1 },
        { QStringLiteral("NUMBER_COLS"), 1 },
        { QStringLiteral("DISTRIB_ARRAY"), QVariantList { 2 } },
        { QStringLiteral("PRE_EMPT_REQ"), false },
    };
    auto pool = std::make_shared<QVThreadPool>(std::make_shared<const QVConfigStrategy>(values));
    pool->createThreads(2);
    return pool;
}

// "SoftwareUpdate.plist" in resourcesDir, aiming the run at the simulator's update site; empty when written.
inline QString writeSoftwareUpdateSettings(const QString& resourcesDir, const qvsim::SiteSimulator& simulator)
{
    using qvsim::UpdateSite;
    // Passes on the result of writeFile, so a caller must take a non-empty text as failure. The
    // addresses come from the given simulator at the time of the call.
    return PropertyList::writeFile(resourcesDir + QStringLiteral("/SoftwareUpdate.plist"),
        QVariantMap {
            { QStringLiteral("UpdateURL"), UpdateSite::listUrl(simulator) },
            { QStringLiteral("PluginUpdateURL"), UpdateSite::pluginBase(simulator) },
            { QStringLiteral("AppUpdateURL"), UpdateSite::appBase(simulator) },
        });
}
