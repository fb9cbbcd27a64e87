#pragma once

#include "core/QVNaturalCompare.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace qvtest {

// Names on which the orders people could mean part ways: digit runs against text, leading zeros, case, accented
// letters (which a locale collation sorts beside their base letter and the natural order does not).
inline QStringList naturalOrderNames()
{
    return { QStringLiteral("Item 2"), QStringLiteral("Item 10"), QStringLiteral("item 3"), QStringLiteral("Item 02"),
        QStringLiteral("10 cats"), QStringLiteral("9 lives"), QStringLiteral("éclair"), QStringLiteral("fig"),
        QStringLiteral("Zoo"), QStringLiteral("a-b"), QStringLiteral("ab"), QStringLiteral("") };
}

// Expects `before(a, b)` to say "a sorts before b" exactly when the natural order of titles says so, for every
// pair of the names above.
inline void expectNaturalOrder(const std::function<bool(const QString&, const QString&)>& before)
{
    const QStringList names = naturalOrderNames();
    for (const QString& a : names) {
        for (const QString& b : names)
            EXPECT_EQ(before(a, b), QVNaturalCompare::compare(a, b) < 0)
                << '"' << a.toStdString() << "\" / \"" << b.toStdString() << '"';
    }
}

} // namespace qvtest
