#pragma once

// What the source-list tests share: two offered sites, localised texts by key, and a registry-backed fixture that
// builds the list's controller, shows its view and reads its rows by name.

#include "core/contract/QVPluginContract.h"
#include "mainwindow/QVOutlineView.h"
#include "mainwindow/QVOutlineViewController.h"
#include "mainwindow/QVOutlineViewNode.h"
#include "platform/Localization.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "registry/RegistryTestKit.h"

#include <QStringList>
#include <QTest>
#include <QVariant>

#include <gtest/gtest.h>

#include <memory>

namespace sourcelisttest {

inline const QString kVideos = QStringLiteral("http://videos.example");
inline const QString kPhotos = QStringLiteral("http://photos.example");

inline QString L(const char* key)
{
    return Localization::string(QString::fromLatin1(key));
}

class SourceListFixture : public qvtest::RegistryTest {
public:
    // An entry of the preferences' site list ("SiteInformation").
    static QVariant site(const QString& siteId, bool ticked)
    {
        return QVariantMap { { QVContract::kSiteId, siteId }, { QStringLiteral("checkboxstate"), ticked } };
    }

    // Makes the controller over the registry, shows its view `height` points tall and lets it load.
    void build(int height)
    {
        controller = std::make_unique<QVOutlineViewController>();
        view()->resize(260, height);
        view()->show();
        view()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view()));
        controller->setRegistry(registry);
        NotificationCenter::defaultCenter().post(kAggregatesDidLoadNotification);
    }

    QVOutlineView* view() const { return controller->outlineView(); }

    QStringList rowNames() const
    {
        QStringList names;
        for (int row = 0; row < view()->numberOfRows(); ++row)
            names.append(view()->nodeAtRow(row)->nameOfNode());
        return names;
    }

    int rowNamed(const QString& name) const { return static_cast<int>(rowNames().indexOf(name)); }

    std::unique_ptr<QVOutlineViewController> controller;
};

} // namespace sourcelisttest
