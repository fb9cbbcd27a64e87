#include "platform/Typography.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

namespace {

// A family as fontconfig lists it may carry its foundry ("Nimbus Sans [urw]"); the family is the name before it.
QString familyOf(const QString& listed)
{
    return listed.section(QStringLiteral(" ["), 0, 0);
}

} // namespace

// Each face the windows name is one the machine has, so the windows draw that face rather than a substitute the
// font configuration picks (what a family Debian does not ship would get).
TEST(Typography, EveryFaceIsInstalledAndDrawnAsItself)
{
    struct Case {
        QFont font;
        QString family;
    };
    const Case cases[] = {
        { Typography::interfaceFont(), Typography::kInterfaceFamily },
        { Typography::messageFont(), Typography::kMessageFamily },
    };
    QStringList installed;
    for (const QString& listed : QFontDatabase::families())
        installed.append(familyOf(listed));
    for (const Case& c : cases) {
        EXPECT_TRUE(installed.contains(c.family)) << c.family.toStdString();
        EXPECT_EQ(familyOf(QFontInfo(c.font).family()), c.family) << c.family.toStdString();
        QFont bold = c.font;
        bold.setBold(true);
        EXPECT_EQ(familyOf(QFontInfo(bold).family()), c.family) << c.family.toStdString();
    }
}

// The two faces differ: messages over pictures are not set in the interface's face.
TEST(Typography, MessagesAndInterfaceUseDifferentFaces)
{
    EXPECT_NE(familyOf(QFontInfo(Typography::messageFont()).family()),
        familyOf(QFontInfo(Typography::interfaceFont()).family()));
}
