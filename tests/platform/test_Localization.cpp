/*
 * Checks that looking up a key gives its English text from the bundled table, that a key the table
 * lacks comes back unchanged, and that lookups from several threads at once all get the right
 * text.
 */
#include "platform/Localization.h"

#include "platform/AppPaths.h"

#include <gtest/gtest.h>

#include <QFile>
#include <thread>
#include <vector>

TEST(Localization, LooksUpTheEnglishTable)
{
    ASSERT_TRUE(QFile::exists(AppPaths::resourcesDir() + QStringLiteral("/Localizable.plist")))
        << "the build copies resources/ beside the test programs";
    struct Case {
        const char* key;
        const char* text;
    };
    // The last named key has no entry, so the lookup must hand back No_Such_Key_Here itself.
    const Case cases[] = { { "Browse_Sites", "Browse Sites" }, { "Search_Results", "Search Results" },
        { "All_Videos", "All Videos" }, { "All_Photos", "All Photos" }, { "Trash", "Trash" },
        { "No_Such_Key_Here", "No_Such_Key_Here" }, { "", "" } };
    for (const Case& c : cases)
        EXPECT_EQ(Localization::string(QString::fromUtf8(c.key)), QString::fromUtf8(c.text)) << c.key;
}

TEST(Localization, FirstUseFromManyThreadsIsSafe)
{
    std::vector<std::thread> threads;
    // Sized before the threads start: each one writes its own element and the vector never
    // reallocates, so no lock is needed.
    std::vector<QString> results(8);
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&results, i] { results[i] = Localization::string(QStringLiteral("Downloads")); });
    for (auto& thread : threads)
        thread.join();
    for (const QString& text : results)
        EXPECT_EQ(text, QStringLiteral("Downloads"));
}
