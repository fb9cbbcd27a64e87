// A site plug-in's answer to a listing, whatever the site sends: its listing delegate (the plug-in's own
// sources, with the resource lists of its built bundle) reads the body as the connection hands it over, once
// whole and once in pieces as it arrives. Each reading ends the request with one answer, items or an error, and
// both readings give the same answer.
//
// Built once per site: QUORVEL_FUZZ_SITE_HEADER names the principal's header, QUORVEL_FUZZ_SITE_CLASS its class.

#include "tests/fuzz/FuzzSupport.h"

#include QUORVEL_FUZZ_SITE_HEADER
#include "core/contract/QVDelegate.h"
#include "core/contract/QVError.h"
#include "core/contract/QVPluginContract.h"
#include "core/contract/QVRequestInfo.h"
#include "platform/PropertyList.h"
#include "plugins/kit/QVFeedDelegate.h"

#include <cstdio>
#include <cstdlib>

namespace {

class RecordingResponder : public QVDelegate {
public:
    QStringList answers;

    void didStartForRequest(int) override { }
    void didEndWithDataPendingDataRequest(const QVariant& data, int pendingData, int requestType) override
    {
        // Dates and numbers written as a property list, so that two answers compare as text.
        QByteArray items = PropertyList::toXml(data);
        if (items.isEmpty())
            items = "(no property list)";
        answers << QStringLiteral("items pending %1 type %2\n%3")
                       .arg(pendingData)
                       .arg(requestType)
                       .arg(QString::fromUtf8(items));
        fuzz::check(data.typeId() == QMetaType::QVariantList, "the items are not a list");
        for (const QVariant& item : data.toList())
            fuzz::check(item.typeId() == QMetaType::QVariantMap, "an item is not a dictionary");
    }
    void didErrorOccuredRequest(const QVError& error, int requestType) override
    {
        answers << QStringLiteral("error %1 type %2").arg(error.localizedDescription()).arg(requestType);
    }
    void setPendingMetaDataType(const QVariant&, int) override { }
};

// One listing request answered with the body: whole at the end of the transfer, or in pieces as it arrives.
QStringList answerWith(const QByteArray& body, const QList<QByteArray>* pieces)
{
    const std::shared_ptr<QVPluginDelegate> delegate
        = QUORVEL_FUZZ_SITE_CLASS::sharedInstance()->getDelegateForRequest(0);
    const auto feed = std::dynamic_pointer_cast<QVFeedDelegate>(delegate);
    fuzz::check(feed != nullptr, "the listing delegate reads no feed");
    const auto responder = std::make_shared<RecordingResponder>();
    const auto info = std::make_shared<QVRequestInfo>();
    info->setResponder(responder);
    info->setValue(QVContract::kResultCountKey, 20);
    feed->setRequestInfo(info);
    if (pieces) {
        for (const QByteArray& piece : *pieces)
            feed->didConnectionReceiveChunk(piece);
        feed->didConnectionEndWithDataSender(QByteArray(), nullptr);
    } else {
        feed->didConnectionEndWithDataSender(body, nullptr);
    }
    fuzz::check(feed->progressOfTheRequest() == 1.0, "the request did not end with its answer");
    feed->cancelRequest();
    return responder->answers;
}

std::uint32_t fingerprint(const QByteArray& bytes)
{
    std::uint32_t hash = 2166136261u;
    for (const char c : bytes)
        hash = (hash ^ std::uint8_t(c)) * 16777619u;
    return hash;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::prepare();
    // Without its resource lists (the plug-in's bundle not built) a delegate would read nothing at all.
    static const bool resourcesFound = !QUORVEL_FUZZ_SITE_CLASS::sharedInstance()->getSiteInformation().isEmpty();
    fuzz::check(resourcesFound, "the plug-in's resource lists were not found: build its bundle");
    const QByteArray body = fuzz::bytesOf(data, size);
    const QStringList whole = answerWith(body, nullptr);
    fuzz::check(whole.size() == 1, "the answer did not end the request exactly once");
    const QList<QByteArray> pieces = fuzz::cutIntoPieces(body, fingerprint(body));
    const QStringList cut = answerWith(body, &pieces);
    if (std::getenv("QUORVEL_FUZZ_VERBOSE"))
        std::fprintf(stderr, "%s\n", qPrintable(whole.join(QLatin1Char('\n'))));
    if (cut != whole) {
        std::fprintf(stderr, "whole:\n%s\nin %lld pieces:\n%s\n", qPrintable(whole.join(QLatin1Char('\n'))),
            static_cast<long long>(pieces.size()), qPrintable(cut.join(QLatin1Char('\n'))));
        fuzz::fail("the answer read in pieces differs from the answer read whole");
    }
    return 0;
}
