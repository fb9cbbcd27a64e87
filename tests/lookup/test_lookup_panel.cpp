// The heads-up error panel on the offscreen platform: where it goes, what it shows, and the presenter the
// engine talks to.

#include "app/QVHUDPanel.h"
#include "app/QVHUDPanelPresenter.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Checks the static placement function alone, without showing a panel. On each axis the expected
// point is screen origin plus screen size, minus panel size, minus 5. For the third case x is
// -1280 + 1280 - 100 - 5 = -105 and y is 200 + 800 - 50 - 5 = 945. The shifted origins catch a
// calculation that uses only width and height.
TEST(HUDPanel, sitsFivePointsFromTheBottomRightOfTheScreen)
{
    struct Case {
        QRect screen;
        QSize size;
        QPoint expected;
    };
    const Case cases[] = {
        { QRect(0, 0, 1920, 1080), QSize(360, 96), QPoint(1555, 979) },
        { QRect(1920, 0, 1280, 1024), QSize(360, 96), QPoint(2835, 923) },
        { QRect(-1280, 200, 1280, 800), QSize(100, 50), QPoint(-105, 945) },
    };
    for (const Case& c : cases)
        EXPECT_EQ(QVHUDPanel::bottomRightPosition(c.screen, c.size), c.expected);
}

TEST(HUDPanel, showsTheTextAsTypedAtTheBottomRightOfTheMainScreen)
{
    QVHUDPanel panel;
    const QSize size = panel.size();
    // The tags would vanish if the label took the text for rich text, and the %1 would be replaced
    // if the text served as a QString::arg pattern.
    const QString text = QStringLiteral("No video at <b>http://x/?a=1&b=2</b> %1");
    panel.displayText(text);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.text(), text);
    EXPECT_EQ(panel.findChild<QLabel*>(QStringLiteral("mErrorTextField"))->textFormat(), Qt::PlainText);
    EXPECT_EQ(panel.size(), size);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // QRect::right() is x + width - 1, and bottom() is likewise one short, so 1 is added to get
    // the true edge.
    EXPECT_EQ(panel.geometry().right() + 1, screen.x() + screen.width() - QVHUDPanel::kScreenMargin);
    EXPECT_EQ(panel.geometry().bottom() + 1, screen.y() + screen.height() - QVHUDPanel::kScreenMargin);
    EXPECT_TRUE(panel.windowFlags().testFlag(Qt::FramelessWindowHint));

    // A long text keeps the panel's size.
    panel.displayText(QString(500, QLatin1Char('x')));
    EXPECT_EQ(panel.size(), size);

    panel.findChild<QToolButton*>(QStringLiteral("closeButton"))->click();
    EXPECT_FALSE(panel.isVisible());
}

TEST(HUDPanelPresenter, drivesThePanelAndOutlivesIt)
{
    auto* panel = new QVHUDPanel;
    QVHUDPanelPresenter presenter(panel);
    EXPECT_FALSE(presenter.isErrorPanelShown());
    presenter.showErrorText(QStringLiteral("first"));
    EXPECT_TRUE(presenter.isErrorPanelShown());
    EXPECT_EQ(panel->text(), QStringLiteral("first"));
    presenter.hideErrorPanel();
    EXPECT_FALSE(presenter.isErrorPanelShown());

    // The test owns the panel and deletes it while the presenter lives on. Later calls must do
    // nothing, and the panel must count as not shown.
    delete panel;
    presenter.showErrorText(QStringLiteral("after"));
    presenter.hideErrorPanel();
    EXPECT_FALSE(presenter.isErrorPanelShown());
}

} // namespace
