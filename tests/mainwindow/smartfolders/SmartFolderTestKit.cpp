/*
 * Supplies sample sites, a fixed time, a main window and readers for a rule row's pop-up to the
 * smart-folder tests. The three named sites go through one builder and differ in type and in the
 * search filters they offer, so a test can choose the combination it needs. Titles and IDs are
 * read in the same index order and can be matched by position.
 */
#include "SmartFolderTestKit.h"

#include "core/contract/QVPluginContract.h"

#include <QComboBox>
#include <QDir>
#include <QPixmap>
#include <QTest>

namespace C = QVContract;

namespace smarttest {

QVariantMap site(const QString& name, int type, bool title, bool author, bool rating)
{
    return { { C::kSiteName, name }, { C::kSiteId, QStringLiteral("http://www.%1.example").arg(name.toLower()) },
        { C::kSiteType, type },
        { C::kSearchCapability,
            QVariantMap { { C::kTitleFilter, title }, { C::kAuthorFilter, author }, { C::kRatingFilter, rating } } } };
}

QVariantMap photoSite()
{
    return site(QStringLiteral("Imbrook"), 1, true, true, true);
}

QVariantMap videoSite()
{
    return site(QStringLiteral("Clipwell"), 0, true, true, false);
}

QVariantMap ratingOnlySite()
{
    return site(QStringLiteral("Starlit"), 1, false, false, true);
}

// A constant local time, so results that depend on the date are the same on every run.
QDateTime fixedNow()
{
    return QDateTime(QDate(2024, 5, 6), QTime(10, 15, 30));
}

QStringList popupTitles(const RuleControllerInterface* row)
{
    QStringList titles;
    for (int i = 0; i < row->rulesPopup()->count(); ++i)
        titles.append(row->rulesPopup()->itemText(i));
    return titles;
}

QList<int> popupIDs(const RuleControllerInterface* row)
{
    QList<int> ids;
    for (int i = 0; i < row->rulesPopup()->count(); ++i)
        ids.append(row->rulesPopup()->itemData(i).toInt());
    return ids;
}

std::unique_ptr<QWidget> makeMainWindow()
{
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(QStringLiteral("Quorvel"));
    window->resize(900, 600);
    window->show();
    window->activateWindow();
    // The wait gives the window a chance to become active, but its result is not required: the
    // window is returned either way, and the caller owns it.
    [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(window.get());
    return window;
}

bool grabPicture(QWidget* widget, const QString& name)
{
    const QPixmap picture = widget->grab();
    if (picture.isNull())
        return false;
    const QString folder = qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        // Creates missing parent folders too, and succeeds when the folder already exists.
        QDir().mkpath(folder);
        picture.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
    return true;
}

} // namespace smarttest
