#pragma once

// A test suite over one running program: the site simulator's world, the agreement given, the application
// controller started once for the suite with its main window shown; every test's alerts are scripted.

#include "support/AppSession.h"
#include "support/ProgramWorld.h"
#include "support/ScriptedAlerts.h"

#include "app/QVULA.h"
#include "platform/Keychain.h"
#include "platform/UserDefaults.h"

#include <QDir>

#include <gtest/gtest.h>

#include <memory>

namespace qvtest {

class AppSessionTest : public ProgramWorldTest {
protected:
    static void SetUpTestSuite()
    {
        ProgramWorldTest::SetUpTestSuite();
        sKeychain = std::make_unique<Keychain::ScopedInMemoryBackend>();
        UserDefaults::standardUserDefaults().setValue(QVULA::kAgreedVersionKey, QStringLiteral(QUORVEL_VERSION));
        // A person's home has its pictures and videos folders, where the libraries live.
        for (const char* folder : { "Pictures", "Videos", "Music", "Movies" })
            QDir::home().mkpath(QString::fromLatin1(folder));
        sSession = std::make_unique<AppSession>(sSettings);
        ASSERT_TRUE(sSession->start());
    }

    static void TearDownTestSuite()
    {
        if (sSession)
            sSession->app().quitWithoutDialogs();
        sSession.reset();
        sKeychain.reset();
        ProgramWorldTest::TearDownTestSuite();
    }

    void SetUp() override
    {
        ASSERT_NE(sSession, nullptr);
        mAlerts = ScriptedAlerts::install();
    }

    void TearDown() override { ScriptedAlerts::uninstall(); }

    std::shared_ptr<ScriptedAlerts> mAlerts;
    static inline std::unique_ptr<Keychain::ScopedInMemoryBackend> sKeychain;
    static inline std::unique_ptr<AppSession> sSession;
};

} // namespace qvtest
