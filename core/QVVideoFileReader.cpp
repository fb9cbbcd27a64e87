#include "core/QVVideoFileReader.h"

#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>
#include <QTransform>

#include <cmath>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libswscale/swscale.h>
}

namespace {

constexpr AVRational kMicroseconds { 1, AV_TIME_BASE }; // AV_TIME_BASE_Q, which C++ cannot spell
// A file whose times never reach the one asked for is read to its end; past this long the read gives up, as the
// programs' time-out ends them.
constexpr qint64 kReadLimitMs = 10000;

// The libraries report on the error output by default; a broken download is an answer here, not a message.
void quietLibraries()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

struct FormatCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecCloser {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameFreer {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct ScalerFreer {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};
using CodecPtr = std::unique_ptr<AVCodecContext, CodecCloser>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;

// The video stream ffmpeg maps to its output when none is named: the largest picture, a stream that appeared
// after the header or is marked default counting for more, an attached cover picture for least.
int chosenVideoStream(const AVFormatContext* context)
{
    long long bestScore = 0;
    int best = -1;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* stream = context->streams[i];
        if (stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
            continue;
        long long score = static_cast<long long>(stream->codecpar->width) * stream->codecpar->height
            + 100000000LL * ((stream->event_flags & AVSTREAM_EVENT_FLAG_NEW_PACKETS) != 0)
            + 5000000LL * ((stream->disposition & AV_DISPOSITION_DEFAULT) != 0);
        if ((stream->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0)
            score = 1;
        if (score > bestScore) {
            bestScore = score;
            best = static_cast<int>(i);
        }
    }
    return best;
}

int firstVideoStream(const AVFormatContext* context)
{
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        if (context->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            return static_cast<int>(i);
    }
    return -1;
}

// A time as ffmpeg's "-ss" receives it from QVExternalTool: in milliseconds, never before the start.
std::int64_t microsecondsOf(double seconds)
{
    return std::llround(std::max(0.0, seconds) * 1000.0) * 1000;
}

// The frame as ffmpeg writes it to a PNG: the colour conversion of its scaler (bicubic, the frame's own matrix and
// range) to 8-bit RGB, then turned upright as its stream's display matrix says.
QImage imageOf(const AVFrame* frame, const AVStream* stream)
{
    const auto format = static_cast<AVPixelFormat>(frame->format);
    if (frame->width <= 0 || frame->height <= 0 || format == AV_PIX_FMT_NONE)
        return {};
    const std::unique_ptr<SwsContext, ScalerFreer> scaler(sws_getContext(frame->width, frame->height, format,
        frame->width, frame->height, AV_PIX_FMT_RGB24, SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!scaler)
        return {};
    int* inverse = nullptr;
    int* table = nullptr;
    int sourceRange = 0;
    int destinationRange = 0;
    int brightness = 0;
    int contrast = 0;
    int saturation = 0;
    if (sws_getColorspaceDetails(
            scaler.get(), &inverse, &sourceRange, &table, &destinationRange, &brightness, &contrast, &saturation)
        >= 0) {
        if (frame->color_range != AVCOL_RANGE_UNSPECIFIED)
            sourceRange = frame->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
        sws_setColorspaceDetails(scaler.get(), sws_getCoefficients(frame->colorspace), sourceRange, table,
            destinationRange, brightness, contrast, saturation);
    }
    QImage rgb(frame->width, frame->height, QImage::Format_RGB888);
    if (rgb.isNull())
        return {};
    std::uint8_t* planes[4] = { rgb.bits(), nullptr, nullptr, nullptr };
    int strides[4] = { static_cast<int>(rgb.bytesPerLine()), 0, 0, 0 };
    if (sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, planes, strides) != frame->height)
        return {};
    QImage image = rgb.convertToFormat(QImage::Format_RGB32);

    const std::uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
    if (matrix) {
        double theta = -std::round(av_display_rotation_get(reinterpret_cast<const std::int32_t*>(matrix)));
        theta -= 360.0 * std::floor(theta / 360.0 + 0.9 / 360.0);
        for (const double quarter : { 90.0, 180.0, 270.0 }) {
            if (std::fabs(theta - quarter) < 1.0)
                image = image.transformed(QTransform().rotate(quarter));
        }
    }
    return image;
}

} // namespace

struct QVVideoFileReader::File {
    std::unique_ptr<AVFormatContext, FormatCloser> format;
};

QVVideoFileReader::QVVideoFileReader(const QString& path)
{
    quietLibraries();
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return;
    // Behind the "file:" protocol, as the programs get it: the name is never read as another protocol.
    const QByteArray name = "file:" + QFile::encodeName(info.absoluteFilePath());
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, name.constData(), nullptr, nullptr) < 0)
        return;
    auto file = std::make_unique<File>();
    file->format.reset(context);
    if (avformat_find_stream_info(context, nullptr) < 0)
        return;
    mFile = std::move(file);
}

QVVideoFileReader::~QVVideoFileReader() = default;

std::optional<double> QVVideoFileReader::duration() const
{
    if (!mFile || mFile->format->duration == AV_NOPTS_VALUE || mFile->format->duration < 0)
        return std::nullopt;
    return static_cast<double>(mFile->format->duration) / AV_TIME_BASE;
}

QImage QVVideoFileReader::frameAt(double seconds)
{
    if (!mFile)
        return {};
    AVFormatContext* context = mFile->format.get();
    std::int64_t target = microsecondsOf(seconds);
    if (context->start_time != AV_NOPTS_VALUE)
        target += context->start_time;
    // ffmpeg seeks a little earlier in a container without presentation times for a codec that reorders frames.
    std::int64_t seekTarget = target;
    if ((context->iformat->flags & AVFMT_SEEK_TO_PTS) == 0) {
        for (unsigned i = 0; i < context->nb_streams; ++i) {
            if (context->streams[i]->codecpar->video_delay != 0) {
                seekTarget -= 3 * AV_TIME_BASE / 23;
                break;
            }
        }
    }
    return firstFrameFrom(seekTarget, target);
}

QImage QVVideoFileReader::lastFrame()
{
    if (!mFile)
        return {};
    // As the program path finds it: the latest packet time of the first video stream, read (not decoded) from
    // three seconds before the end, then the frame a millisecond before that time.
    AVFormatContext* context = mFile->format.get();
    const int index = firstVideoStream(context);
    if (index < 0)
        return {};
    if (const std::optional<double> total = duration())
        avformat_seek_file(context, -1, -INT64_MAX, microsecondsOf(*total - 3.0), INT64_MAX, 0);
    else
        avformat_seek_file(context, -1, -INT64_MAX, 0, INT64_MAX, 0);
    const AVRational base = context->streams[index]->time_base;
    const PacketPtr packet(av_packet_alloc());
    if (!packet)
        return {};
    std::optional<double> last;
    QElapsedTimer clock;
    clock.start();
    while (!clock.hasExpired(kReadLimitMs) && av_read_frame(context, packet.get()) >= 0) {
        if (packet->stream_index == index && packet->pts != AV_NOPTS_VALUE) {
            const double at = static_cast<double>(packet->pts) * av_q2d(base);
            if (!last || at > *last)
                last = at;
        }
        av_packet_unref(packet.get());
    }
    if (!last)
        return {};
    // ffprobe writes the time to the microsecond; the seek then takes it to the millisecond.
    return frameAt(std::round(*last * 1e6) / 1e6 - 0.001);
}

QImage QVVideoFileReader::firstFrameFrom(std::int64_t seekTarget, std::int64_t keepFrom)
{
    AVFormatContext* context = mFile->format.get();
    const int index = chosenVideoStream(context);
    if (index < 0)
        return {};
    AVStream* stream = context->streams[index];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return {};
    const CodecPtr decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0)
        return {};
    decoder->pkt_timebase = stream->time_base;
    // One frame of a short file: threads would cost more to start than they save.
    decoder->thread_count = 1;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return {};
    for (unsigned i = 0; i < context->nb_streams; ++i)
        context->streams[i]->discard = static_cast<int>(i) == index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;

    avformat_seek_file(context, -1, INT64_MIN, seekTarget, seekTarget, 0);
    // ffmpeg moves every time back by the seek target and keeps the frames from zero on.
    const std::int64_t offset = av_rescale_q(-keepFrom, kMicroseconds, stream->time_base);

    const PacketPtr packet(av_packet_alloc());
    const FramePtr frame(av_frame_alloc());
    if (!packet || !frame)
        return {};
    bool draining = false;
    QElapsedTimer clock;
    clock.start();
    while (true) {
        if (!draining) {
            const int read = av_read_frame(context, packet.get());
            if (read < 0) {
                draining = true;
                avcodec_send_packet(decoder.get(), nullptr);
            } else if (packet->stream_index != index) {
                av_packet_unref(packet.get());
                continue;
            } else {
                const int sent = avcodec_send_packet(decoder.get(), packet.get());
                av_packet_unref(packet.get());
                if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA)
                    continue;
            }
        }
        int received = 0;
        while ((received = avcodec_receive_frame(decoder.get(), frame.get())) >= 0) {
            const std::int64_t at = frame->best_effort_timestamp;
            if (at == AV_NOPTS_VALUE || at + offset >= 0)
                return imageOf(frame.get(), stream);
            av_frame_unref(frame.get());
        }
        // Once drained, the decoder has handed out every frame it had.
        if (draining || clock.hasExpired(kReadLimitMs))
            break;
    }
    return {};
}

void QVVideoFileReader::durationLater(const QString& path, std::function<void(DurationRead)> done)
{
    const auto read = [path] {
        const QVVideoFileReader reader(path);
        return DurationRead { reader.isOpen(), reader.duration() };
    };
    QCoreApplication* const application = QCoreApplication::instance();
    if (!application) {
        done(read());
        return;
    }
    static QPointer<QThreadPool> readers; // guarded by made
    static std::mutex made;
    QThreadPool* pool = nullptr;
    {
        std::lock_guard lock(made);
        if (!readers) {
            readers = new QThreadPool(application); // waited for and ended with the application
            readers->setMaxThreadCount(2);
        }
        pool = readers;
    }
    pool->start([read, done = std::move(done)] {
        const DurationRead answer = read();
        MainThread::post([done, answer] { done(answer); });
    });
}
