/*
 * Runs site plug-ins against a simulated site and compares what they answer. A suite shares one
 * simulator and one plug-in manager through static members, which endSuite resets for the next
 * suite. A request is built and processed by makeRequest, then queued and awaited by runUntil or
 * runToEnd, so loadPlugins must have run before any of them.
 */
#include "support/PluginTestHarness.h"

#include "core/contract/QVPluginContract.h"
#include "core/contract/QVRequestInfo.h"
#include "platform/AppPaths.h"
#include "support/TestUtil.h"

#include <QUrl>
#include <QUrlQuery>

namespace qvtest {

namespace R = QVSmartFolderRules;

QString queryValue(const QByteArray& target, const QString& key)
{
    // The query stays encoded until its items are split, so an encoded ampersand in a value, as in
    // a=x%26y, gives "x&y" and does not start a new item.
    const QUrlQuery query(QUrl(QString::fromLatin1(target)).query(QUrl::FullyEncoded));
    return query.queryItemValue(key, QUrl::FullyDecoded);
}

QVariantMap filterRule(int kind, const QVariant& value, int option)
{
    return { { R::kFilterKey, kind }, { R::kOptionKey, option }, { R::kValueKey, value } };
}

QVariantMap filterRules(const QVariantList& filters, int selection)
{
    return { { R::kFilters, filters }, { R::kFilterSelectionKey, selection }, { R::kActions, QVariantList {} },
        { R::kTransferOptionKey, 0 } };
}

void expectSameItems(const QVariant& answer, const QList<QVariantMap>& expected)
{
    // A failed ASSERT leaves only this function; the calling test carries on unless it checks for
    // the failure.
    ASSERT_EQ(answer.typeId(), QMetaType::QVariantList);
    const QVariantList items = answer.toList();
    ASSERT_EQ(items.size(), expected.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QVariantMap got = items.at(i).toMap();
        const QVariantMap& want = expected.at(i);
        const std::string name = want.value(QVContract::kMediaId).toString().toStdString();
        // Comparing the key lists also catches keys the answer has in excess, which the loop over
        // the wanted keys would miss.
        EXPECT_EQ(got.keys(), want.keys()) << "item " << i << " " << name;
        for (auto it = want.cbegin(); it != want.cend(); ++it)
            EXPECT_EQ(got.value(it.key()), it.value())
                << "item " << i << " " << name << " " << it.key().toStdString() << ": got "
                << got.value(it.key()).toString().toStdString() << ", want " << it.value().toString().toStdString();
    }
}

void expectDelegatesFor(
    QVPluginInterface* principal, std::initializer_list<int> served, std::initializer_list<int> refused)
{
    ASSERT_NE(principal, nullptr);
    for (int type : served) {
        // Holding the first delegate keeps its address taken, so the second one can't compare
        // equal by reusing freed memory.
        const std::shared_ptr<QVPluginDelegate> first = principal->getDelegateForRequest(type);
        EXPECT_NE(first, nullptr) << "type " << type;
        EXPECT_NE(first, principal->getDelegateForRequest(type)) << "type " << type << ": a fresh delegate each time";
    }
    for (int type : refused)
        EXPECT_EQ(principal->getDelegateForRequest(type), nullptr) << "type " << type;
}

void PluginTest::makeSimulator()
{
    sSimulator = new qvsim::SiteSimulator();
}

void PluginTest::loadPlugins()
{
    sManager = new QVPluginManager(AppPaths::pluginsDir());
    sSites = sManager->getSiteList();
}

void PluginTest::endSuite(bool shutDownManager)
{
    if (sManager && shutDownManager)
        sManager->shutdown();
    // The manager goes before the simulator, so the site outlives the plug-ins' manager.
    delete sManager;
    sManager = nullptr;
    sSites.clear();
    delete sSimulator;
    sSimulator = nullptr;
}

QVRequestPtr PluginTest::makeRequest(const QString& siteId, int type, const QVariantMap& values,
    const std::shared_ptr<QVDelegate>& responder, const std::function<void(const QVRequestPtr&)>& beforeProcessing)
{
    auto request = std::make_shared<QVRequest>();
    request->setRequestType(type);
    auto info = std::make_shared<QVRequestInfo>();
    info->setValue(QVContract::kSiteId, siteId);
    // These come after the site identifier, so an entry in `values` under that key replaces it.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        info->setValue(it.key(), it.value());
    info->setResponder(responder);
    request->setRequestInfo(info);
    if (beforeProcessing)
        beforeProcessing(request);
    sManager->processRequest(request);
    return request;
}

bool PluginTest::runUntil(const QVRequestPtr& request, const std::function<bool()>& answered)
{
    if (!sManager->addRequestToPool(request))
        return false;
    return waitUntil([&] { return answered() && request->progressOfTheRequest() == 1.0 && !request->isQueued(); });
}

bool PluginTest::runToEnd(const QVRequestPtr& request, const FakeResponder& responder, std::size_t callbacks)
{
    // The count covers the responder's whole life: after a request that made 2 callbacks, waiting
    // for 1 more means passing 3.
    return runUntil(request, [&] { return responder.count() >= callbacks; });
}

QList<QByteArray> PluginTest::targets()
{
    QList<QByteArray> all;
    for (const qvsim::LogEntry& entry : sSimulator->requests())
        all.append(entry.target);
    return all;
}

} // namespace qvtest
