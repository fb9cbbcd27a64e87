#pragma once

#include "support/ProgramProcesses.h"
#include "support/TestUtil.h"
#include "tools/sitesim/SiteSimulator.h"
#include "tools/sitesim/sites/AllSites.h"

#include <QDir>

#include <gtest/gtest.h>

namespace qvtest {

// What the program meets in a test process: a private session bus (this process's session bus from then on,
// so the application controller run here and the programs started from here share it, and the daemon they
// start) and the site simulator serving every site. Made once per test suite.
struct ProgramWorld {
    ProgramProcesses run { QDir::homePath() }; // the home folder the test main made
    qvsim::SiteSimulator simulator;
    QStringList settings; // the "Key=Value" lines that aim the site plug-ins at the simulator

    ::testing::AssertionResult start()
    {
        if (!run.startBus())
            return ::testing::AssertionFailure() << "dbus-daemon did not start";
        qputenv("DBUS_SESSION_BUS_ADDRESS", run.busAddress().toUtf8());
        if (!simulator.start())
            return ::testing::AssertionFailure() << "the site simulator did not start";
        settings = qvsim::installAllSites(simulator, fixturesDir() + QStringLiteral("/media"));
        return settings.isEmpty() ? ::testing::AssertionFailure() << "the simulator gave no settings"
                                  : ::testing::AssertionSuccess();
    }
};

} // namespace qvtest
