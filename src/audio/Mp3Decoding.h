#pragma once
#include <QAudioFormat>
#include <QByteArray>
#include <QString>
#include <optional>

// A recording decoded to 16-bit samples, ready for the audio device.
struct DecodedSound {
    QAudioFormat format;
    QByteArray samples;
};

// Decodes an MP3 file (libmpg123). Nothing when the file cannot be read or holds no audio. The
// recordings come from the data folder, which is untrusted: decoding stops
// at kMaxDecodedSeconds, far beyond any word or lesson sound.
constexpr int kMaxDecodedSeconds = 120;
std::optional<DecodedSound> DecodeMp3File(const QString& path);
