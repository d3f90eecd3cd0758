/*
 * Reads a whole MP3 file into memory, feeds it to libmpg123 set to give only signed 16-bit samples
 * at any rate it knows, in mono or stereo, and collects the decoded samples with the format the
 * decoder reports. Decoding stops when the rate or channel count changes, when kMaxDecodedSeconds
 * of sound are gathered, or when the decoder needs more input or fails. An unreadable, empty or
 * soundless file gives nullopt.
 */
#include "Mp3Decoding.h"

#include <QFile>
#include <memory>
#include <mpg123.h>

namespace {
// Closes the feed and frees the decoder when the handle leaves scope, so every early return below
// releases it.
struct HandleDeleter {
    void operator()(mpg123_handle* h) const
    {
        mpg123_close(h);
        mpg123_delete(h);
    }
};
using Handle = std::unique_ptr<mpg123_handle, HandleDeleter>;
}

std::optional<DecodedSound> DecodeMp3File(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray mp3 = file.readAll();
    if (mp3.isEmpty())
        return std::nullopt;

    int err = MPG123_OK;
    Handle h(mpg123_new(nullptr, &err));
    if (!h)
        return std::nullopt;
    mpg123_param(h.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // Every rate and channel count the file may have, always as 16-bit samples.
    mpg123_format_none(h.get());
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(h.get(), rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    // Fed from memory: the path never has to pass through the library.
    if (mpg123_open_feed(h.get()) != MPG123_OK
        || mpg123_feed(h.get(), reinterpret_cast<const unsigned char*>(mp3.constData()), size_t(mp3.size())) != MPG123_OK)
        return std::nullopt;

    DecodedSound sound;
    // -1 means no format is known yet, so the size check below does nothing until the first
    // MPG123_NEW_FORMAT sets a byte limit.
    qsizetype limit = -1;
    unsigned char chunk[16384];
    for (;;) {
        size_t done = 0;
        const int r = mpg123_read(h.get(), chunk, sizeof chunk, &done);
        if (r == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0, encoding = 0;
            mpg123_getformat(h.get(), &rate, &channels, &encoding);
            // A format change inside a recording is not one sound any more.
            if (sound.format.isValid() && (sound.format.sampleRate() != rate || sound.format.channelCount() != channels))
                break;
            sound.format.setSampleRate(int(rate));
            sound.format.setChannelCount(channels);
            sound.format.setSampleFormat(QAudioFormat::Int16);
            // For example, 44100 Hz stereo at 2 bytes a sample gives 44100 * 2 * 2 * 120 =
            // 21168000 bytes.
            limit = qsizetype(sound.format.bytesForDuration(qint64(kMaxDecodedSeconds) * 1000000));
            continue;
        }
        // Samples read before any format is known are dropped: their layout could not be
        // described.
        if (done > 0 && sound.format.isValid())
            sound.samples.append(reinterpret_cast<const char*>(chunk), qsizetype(done));
        if (limit >= 0 && sound.samples.size() >= limit) {
            sound.samples.truncate(limit);
            break;
        }
        // MPG123_NEW_FORMAT was handled above; only MPG123_OK reads on.
        if (r != MPG123_OK)
            break;  // MPG123_NEED_MORE: all of the file is decoded; or an error
    }
    if (!sound.format.isValid() || sound.samples.isEmpty())
        return std::nullopt;
    return sound;
}
