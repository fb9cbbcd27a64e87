#pragma once

#include "support/ProgramProcesses.h"
#include "support/TestUtil.h"
#include "tools/sitesim/SiteSimulator.h"
#include "tools/sitesim/sites/AllSites.h"

#include <QDir>
#include <QProcessEnvironment>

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

// A test suite over one ProgramWorld: made before the suite's first test, ended after its last.
class ProgramWorldTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        sWorld = new ProgramWorld();
        ASSERT_TRUE(sWorld->start());
        sRun = &sWorld->run;
        sSimulator = &sWorld->simulator;
        sSettings = sWorld->settings;
    }

    static void TearDownTestSuite()
    {
        delete sWorld; // the programs, the daemon, the bus, the simulator
        sWorld = nullptr;
        sRun = nullptr;
        sSimulator = nullptr;
    }

    // The settings that aim the site plug-ins at the simulator, for one run only, as the demo hands them over.
    static QProcessEnvironment simulatorSettings()
    {
        QProcessEnvironment env;
        env.insert(QStringLiteral("QUORVEL_SETTINGS"), sSettings.join(QLatin1Char(';')));
        return env;
    }

    static inline ProgramWorld* sWorld = nullptr;
    static inline ProgramProcesses* sRun = nullptr;
    static inline qvsim::SiteSimulator* sSimulator = nullptr;
    static inline QStringList sSettings;
};

} // namespace qvtest
