#include "support/SanitizerOptions.h"
#include "support/TestUtil.h"

#include "platform/Teardown.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLocale>
#include <QStandardPaths>
#include <QTimeZone>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <unistd.h>

#ifdef QUORVEL_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

namespace {

// Every test program runs with its own empty home, configuration and runtime folders, so nothing a test
// writes reaches the developer's real settings or documents.
std::string makePrivateHome()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvel-test-XXXXXX").string();
    char* made = ::mkdtemp(pattern.data());
    if (!made)
        return {};
    std::string home = made;
    qvtest::pointUserFoldersAt(home);
    return home;
}

} // namespace

int main(int argc, char** argv)
{
    qvtest::exportSanitizerOptions();
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    std::setlocale(LC_ALL, "C");
    ::setenv("LC_ALL", "C", 1);
    const std::string home = makePrivateHome();
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

    TestApplication app(argc, argv);
    QLocale::setDefault(QLocale::c());
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // As the program does: the shared objects the tests made end here, last made first, while the application
    // object is whole; static teardown then meets none of them.
    Teardown::run();
    if (!home.empty() && std::getenv("QUORVEL_KEEP_TEST_HOME") == nullptr)
        QDir(QString::fromStdString(home)).removeRecursively();
    return result;
}
