#pragma once

// What the photo-feed plug-in tests share: the plug-ins of the build tree loaded through one plug-in manager,
// one simulator, and requests built and run as the collections do.

#include "core/QVPluginContract.h"
#include "core/QVPluginInterface.h"
#include "core/QVPluginManager.h"
#include "core/QVRequest.h"
#include "core/QVSmartFolderRules.h"
#include "support/FakeDelegate.h"
#include "support/TestUtil.h"
#include "tools/sitesim/SiteSimulator.h"

#include <QFile>
#include <QVariantList>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace photofeeds {

namespace C = QVContract;
namespace R = QVSmartFolderRules;
using qvtest::FakeResponder;

inline QVariantMap rule(int kind, const QVariant& value, int option = R::kTextOption)
{
    return { { R::kFilterKey, kind }, { R::kOptionKey, option }, { R::kValueKey, value } };
}

inline QVariantMap rules(const QVariantList& filters, int selection = 0)
{
    return { { R::kFilters, filters }, { R::kFilterSelectionKey, selection }, { R::kActions, QVariantList {} },
        { R::kTransferOptionKey, 0 } };
}

// A fixture file with "{base}" replaced.
inline QByteArray fixtureFeed(const QString& relativePath, const QString& base)
{
    QFile file(qvtest::fixturesDir() + QLatin1Char('/') + relativePath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().replace("{base}", base.toUtf8());
}

// Compares two item lists key by key, so a failure names the item and the field.
inline void expectSameItems(const QVariant& answer, const QList<QVariantMap>& expected)
{
    ASSERT_EQ(answer.typeId(), QMetaType::QVariantList);
    const QVariantList items = answer.toList();
    ASSERT_EQ(items.size(), expected.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QVariantMap got = items.at(i).toMap();
        const QVariantMap& want = expected.at(i);
        EXPECT_EQ(got.keys(), want.keys()) << "item " << i << " " << want.value(C::kMediaId).toString().toStdString();
        for (auto it = want.cbegin(); it != want.cend(); ++it)
            EXPECT_EQ(got.value(it.key()), it.value())
                << "item " << i << " " << it.key().toStdString() << ": got "
                << got.value(it.key()).toString().toStdString() << ", want " << it.value().toString().toStdString();
    }
}

// One manager and one simulator for a whole test suite; a fresh responder per test.
class PhotoFeedTest : public ::testing::Test {
protected:
    static void startSuite()
    {
        sSimulator = new qvsim::SiteSimulator();
        sManager = new QVPluginManager(QStringLiteral(PHOTOFEEDS_TEST_PLUGINS_DIR));
        sSites = sManager->getSiteList();
    }

    static void endSuite()
    {
        delete sManager;
        sManager = nullptr;
        delete sSimulator;
        sSimulator = nullptr;
    }

    QVRequestPtr makeRequest(const QString& siteId, int type, const QVariantMap& values)
    {
        auto request = std::make_shared<QVRequest>();
        request->setRequestType(type);
        auto info = std::make_shared<QVRequestInfo>();
        info->setValue(C::kSiteId, siteId);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            info->setValue(it.key(), it.value());
        info->setResponder(mResponder);
        request->setRequestInfo(info);
        sManager->processRequest(request);
        return request;
    }

    // Queues the request and waits for its callbacks and its end (progress exactly 1.0).
    bool runToEnd(const QVRequestPtr& request, std::size_t callbacks)
    {
        if (!sManager->addRequestToPool(request))
            return false;
        return qvtest::waitUntil([&] {
            return mResponder->count() >= callbacks && request->progressOfTheRequest() == 1.0 && !request->isQueued();
        });
    }

    // The raw request targets the site received, oldest first.
    static QList<QByteArray> targets()
    {
        QList<QByteArray> all;
        for (const qvsim::LogEntry& entry : sSimulator->requests())
            all.append(entry.target);
        return all;
    }

    FakeResponder::Call lastCall() const { return mResponder->last().value_or(FakeResponder::Call {}); }

    static inline qvsim::SiteSimulator* sSimulator = nullptr;
    static inline QVPluginManager* sManager = nullptr;
    static inline QVariantMap sSites; // site identifier -> site information, as loaded
    std::shared_ptr<FakeResponder> mResponder = std::make_shared<FakeResponder>();
};

} // namespace photofeeds
