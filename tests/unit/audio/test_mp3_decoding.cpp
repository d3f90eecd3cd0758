// Recordings decoded for the audio device: whole, and nothing from a file
// that is no recording.
#include "audio/Mp3Decoding.h"
#include "audio/frmMediaPlayer.h"
#include "codecs/SoundFileCodec.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Each length is checked from the scrambled file through DecodeSoundFile to DecodeMp3File, as the
// player does it; the loop skips the whole test when sox or lame is missing.
TEST(Mp3Decoding, ARecordingDecodesToItsLengthAndAnythingElseToNothing)
{
    FixtureDataFolder data;
    QTemporaryDir dir;
    for (const double seconds : {0.3, 1.2}) {
        // 0.3 s gives tone3 and 1.2 s gives tone12.
        const QString name = QStringLiteral("tone%1").arg(int(seconds * 10));
        if (!WriteToneRecording(data.dataFolder(), name, seconds))
            GTEST_SKIP() << "sox and lame are needed to make test recordings";
        const QString mp3 = dir.filePath(name + ".mp3");
        ASSERT_TRUE(DecodeSoundFile(frmMediaPlayer::ScrambledSoundPath(name), mp3));
        const std::optional<DecodedSound> sound = DecodeMp3File(mp3);
        ASSERT_TRUE(sound.has_value()) << seconds;
        EXPECT_EQ(sound->format.sampleFormat(), QAudioFormat::Int16);
        EXPECT_EQ(sound->format.channelCount(), 1);
        // durationForBytes gives microseconds, so dividing by 1e6 gives seconds to compare with
        // the tone length.
        const double decoded = sound->format.durationForBytes(qint32(sound->samples.size())) / 1e6;
        // All of it, and at most the encoder's padding (a frame or two) more.
        EXPECT_GE(decoded, seconds);
        EXPECT_LE(decoded, seconds + 0.12);
    }

    const struct {
        const char* what;
        QByteArray bytes;
    } notRecordings[] = {
        {"an empty file", QByteArray()},
        {"text", QByteArray("<html>not a sound</html>\n").repeated(200)},
        {"zeros", QByteArray(8192, '\0')},
    };
    for (const auto& c : notRecordings) {
        // Each case reuses one path, and Truncate makes sure no bytes are left over from the case
        // before.
        const QString path = dir.filePath("not.mp3");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        EXPECT_FALSE(DecodeMp3File(path).has_value()) << c.what;
    }
    // A path with no file at all also decodes to nothing.
    EXPECT_FALSE(DecodeMp3File(dir.filePath("missing.mp3")).has_value());
}
