#include "core/QVConversionProxy.h"

#include "core/QVExternalTool.h"
#include "core/QVPartFileRecord.h"
#include "core/contract/QVError.h"
#include "core/contract/QVPluginContract.h"
#include "platform/TextValue.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcConversion, "quorvel.conversion")

std::atomic<int> gNameCounter { 1 };
std::atomic<int> gStallMs { QVConversionProxy::kDefaultStallMs };

// lstat-like: a dangling symbolic link counts as taken, so the encoder never writes through one.
bool pathTaken(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

QVConversionProxy::~QVConversionProxy()
{
    releaseTask();
    // A conversion that never reported leaves no half-written output behind.
    if (!mReported)
        removePartFile();
}

void QVConversionProxy::setRequestInfo(const QVRequestInfoPtr& info)
{
    if (!info)
        return;
    mSourcePath = info->value(QVContract::kMediaSourcePath).toString();
    const QString dest = info->value(QVContract::kMediaDestPath).toString();
    const QFileInfo destInfo(dest);
    mDestPath = destInfo.suffix().isEmpty() ? dest : destInfo.path() + QLatin1Char('/') + destInfo.completeBaseName();
    mConversionQuality = static_cast<int>(TextValue::intValue(info->value(QVContract::kMediaQuality)));
    mDelegate = info->conversionDelegate();
}

bool QVConversionProxy::isConversionRequired() const
{
    const QString extension = QFileInfo(mSourcePath).suffix();
    return extension.isEmpty() || extension == QLatin1String("flv");
}

QString QVConversionProxy::extensionForQuality(int quality)
{
    switch (quality) {
    case 2:
    case 3:
        return QStringLiteral("mov");
    case 4:
        return QStringLiteral("avi");
    case 5:
        return QStringLiteral("mpeg");
    case 6:
        return QStringLiteral("m4a");
    default:
        return QStringLiteral("mp4");
    }
}

void QVConversionProxy::setStallMs(int ms)
{
    gStallMs.store(ms > 0 ? ms : kDefaultStallMs);
}

int QVConversionProxy::stallMs()
{
    return gStallMs.load();
}

int QVConversionProxy::peekNameCounter()
{
    return gNameCounter.load();
}

void QVConversionProxy::createOutputFilePath()
{
    const QString extension = extensionForQuality(mConversionQuality);
    // Absolute, so that the encoder can never take the name for an option or a protocol.
    const QFileInfo dest(mDestPath);
    const QString folder = dest.absolutePath();
    const QString base = dest.fileName();
    QString path = folder + QLatin1Char('/') + base + QLatin1Char('.') + extension;
    while (pathTaken(path))
        path = folder + QLatin1Char('/') + base + QString::number(gNameCounter.fetch_add(1)) + QLatin1Char('.')
            + extension;
    mDestPath = path;
}

void QVConversionProxy::executeRequest()
{
    if (mConversionTask || mReported)
        return;
    mProgress.store(0.0);
    if (!isConversionRequired()) {
        mDestPath = mSourcePath;
        informConversionCompletionWithStatus(0);
        return;
    }

    if (weak_from_this().expired()) {
        // The process callbacks hold the proxy weakly; without an owner they could never report.
        qCCritical(lcConversion) << "a conversion proxy must be owned by a std::shared_ptr";
        informConversionCompletionWithStatus(1);
        return;
    }
    createOutputFilePath();
    // The encoder writes a part file, recorded before it exists, and the converted file takes its name only when
    // whole: a kill at any moment leaves the original and nothing that looks converted.
    mPartPath = QVPartFileRecord::partFilePath(mDestPath, true);
    QVPartFileRecord::sharedPartFileRecord().add(mPartPath);
    const QString encoder = QVExternalTool::ffmpegPath();
    if (encoder.isEmpty()) {
        failToStart(QStringLiteral("the encoder (ffmpeg) is not installed"));
        return;
    }

    auto* task = new QVExternalTool::Job; // no parent: it belongs to this worker thread and dies with the proxy
    mConversionTask = task;
    const std::weak_ptr<QVConversionProxy> weakSelf = weak_from_this();
    QObject::connect(task, &QVExternalTool::Job::finished, task, [weakSelf](const QVExternalTool::RunResult& result) {
        const auto self = weakSelf.lock();
        if (!self)
            return;
        if (!result.started)
            self->failToStart(result.errorText);
        else
            self->didConversionEnd(result);
    });
    QVExternalTool::Options options;
    options.timeoutMs = 0; // a long film takes long; the stall watchdog catches one that hangs
    options.stallMs = stallMs();
    options.watchedFile = mPartPath;
    options.keepOutput = false;
    options.stopGraceMs = kTerminateGraceMs;
    // The output is the one place the encoder shows its progress: "-v 0" keeps it silent.
    task->start(encoder,
        { QStringLiteral("-i"), QFileInfo(mSourcePath).absoluteFilePath(), mPartPath, QStringLiteral("-v"),
            QStringLiteral("0") },
        options);
}

void QVConversionProxy::unexecuteRequest()
{
    if (!mConversionTask || mReported || !mConversionTask->isRunning())
        return;
    qCInfo(lcConversion).noquote() << "stopping the conversion to" << mDestPath;
    mConversionTask->cancel(); // terminate, then kill after the grace period
}

void QVConversionProxy::didConversionEnd(const QVExternalTool::RunResult& result)
{
    if (mReported)
        return;
    bool ok = result.ok();
    if (!ok) {
        qCWarning(lcConversion).noquote() << "conversion failed:" << result.errorText;
    } else if (QFileInfo(mPartPath).size() <= 0) {
        // An encoder that claims success but left no output must not pass for a converted file.
        qCWarning(lcConversion).noquote() << "the encoder reported success but wrote nothing to" << mPartPath;
        ok = false;
    } else if (!QFile::rename(mPartPath, mDestPath)) {
        // Never replaces a file that took the name meanwhile.
        qCWarning(lcConversion).noquote() << "cannot move the converted file to" << mDestPath;
        ok = false;
    } else {
        QVPartFileRecord::sharedPartFileRecord().remove(mPartPath);
        mPartPath.clear();
    }
    informConversionCompletionWithStatus(ok ? 0 : 1);
    releaseTask();
}

void QVConversionProxy::failToStart(const QString& why)
{
    if (mReported)
        return;
    qCWarning(lcConversion).noquote() << "cannot start the encoder:" << why;
    informConversionCompletionWithStatus(1);
    releaseTask();
}

void QVConversionProxy::informConversionCompletionWithStatus(int status)
{
    if (mReported)
        return;
    mReported = true;
    const std::shared_ptr<QVConversionDelegate> delegate = mDelegate;
    if (status == 0) {
        if (delegate)
            delegate->didConversionEndAtPath(mDestPath);
    } else {
        // A half-written output is never left to be taken for a converted file.
        removePartFile();
        if (delegate) {
            const QVariantMap info { { kFileNameKey, QFileInfo(mDestPath).completeBaseName() } };
            delegate->didConversionErrorOccured(QVError(kCannotConvert, -1, kCannotConvert, info));
        }
    }
    mProgress.store(1.0);
}

void QVConversionProxy::removePartFile()
{
    if (mPartPath.isEmpty())
        return;
    if (pathTaken(mPartPath) && !QFile::remove(mPartPath))
        qCWarning(lcConversion).noquote() << "cannot remove the unfinished output" << mPartPath;
    QVPartFileRecord::sharedPartFileRecord().remove(mPartPath);
    mPartPath.clear();
}

void QVConversionProxy::releaseTask()
{
    QVExternalTool::Job* task = mConversionTask;
    mConversionTask = nullptr;
    if (!task)
        return;
    QObject::disconnect(task, nullptr, nullptr, nullptr);
    // The job belongs to the worker thread and may be inside one of its own signals: it is deleted there, later
    // (deleteLater may be called from any thread). Deleting a running job kills its program.
    task->deleteLater();
}
