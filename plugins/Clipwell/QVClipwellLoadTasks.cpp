/*
 * Edits one list in the application's preferences and moves one file over another, through two
 * free functions that share no state and can run in either order. Both check their preconditions
 * first and answer false when these do not hold, with the preference and the application's page
 * left as they were.
 */
#include "plugins/Clipwell/QVClipwellLoadTasks.h"

#include "core/contract/QVPluginContract.h"
#include "platform/UserDefaults.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QVariantList>
#include <QVariantMap>

#include <cerrno>
#include <cstdio>

namespace QVClipwellLoadTasks {

namespace {
const QString kSiteInformation = QStringLiteral("SiteInformation");
}

bool updateSiteNameInPreferences(const QString& siteId, const QString& siteName)
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    const QVariant stored = defaults.value(kSiteInformation);
    if (stored.typeId() != QMetaType::QVariantList)
        return false;
    QVariantList sites = stored.toList();
    for (QVariant& entry : sites) {
        QVariantMap site = entry.toMap();
        if (site.value(QVContract::kSiteId).toString() != siteId)
            continue;
        if (site.value(QVContract::kSiteName).toString() == siteName)
            return false; // already so: nothing to write
        site.insert(QVContract::kSiteName, siteName);
        // toMap() gave a copy, so the changed map has to go back into the list before the list is
        // stored.
        entry = site;
        defaults.setValue(kSiteInformation, sites);
        defaults.synchronize();
        return true;
    }
    return false;
}

bool installHelpPage(const QString& pluginPage, const QString& applicationPage)
{
    const QFileInfo source(pluginPage);
    const QFileInfo target(applicationPage);
    if (!source.isFile() || !target.isFile())
        return false;
    const QByteArray from = QFile::encodeName(pluginPage);
    const QByteArray to = QFile::encodeName(applicationPage);
    // rename(2) replaces the target atomically.
    if (std::rename(from.constData(), to.constData()) == 0)
        return true;
    // EXDEV means the two paths lie on different file systems, which a copy can overcome; any
    // other error ends the attempt here.
    if (errno != EXDEV)
        return false;
    // Another file system: write a full copy next to the target, put it in place atomically, then take the
    // plug-in's file away.
    QFile in(pluginPage);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray page = in.readAll();
    if (in.error() != QFileDevice::NoError)
        return false;
    QSaveFile out(applicationPage);
    // A short write returns before commit(), and QSaveFile then discards its temporary file, so
    // the old page stays. The plug-in's file may go only after commit() has succeeded, or a
    // failure would lose the page.
    if (!out.open(QIODevice::WriteOnly) || out.write(page) != page.size() || !out.commit())
        return false;
    QFile::remove(pluginPage);
    return true;
}

} // namespace QVClipwellLoadTasks
