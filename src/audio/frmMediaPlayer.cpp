#include "frmMediaPlayer.h"

#include "Mp3Decoding.h"
#include "app/AppValues.h"
#include "app/DataFolderLayout.h"
#include "app/EventWait.h"
#include "app/Trace.h"
#include "codecs/SoundFileCodec.h"
#include "data/FileHelpers.h"
#include "install/WorkFolder.h"
#include "ui/Forms.h"
#include "ui/SkinnedWindow.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QPointer>
#include <QTimer>

namespace {
QPointer<frmMediaPlayer> g_player;
// Extra time a stream may take beyond its sound before it counts as stalled.
constexpr int kStallMs = 5000;
// The device stream's buffer. The stream reports it has taken the last
// samples while up to a buffer of them is still to be heard, and stopping it
// then drops those: the trailing silence outlasts the buffer, so the word
// itself is always heard to its end.
constexpr qint64 kBufferUs = 150000;
constexpr qint64 kTrailingSilenceUs = 300000;
}

frmMediaPlayer* frmMediaPlayer::Instance()
{
    if (!g_player)
        g_player = new frmMediaPlayer;
    return g_player;
}

frmMediaPlayer* frmMediaPlayer::Loaded() { return g_player; }

void frmMediaPlayer::StopCurrentSound()
{
    if (g_player)
        g_player->Stop();
}

frmMediaPlayer::frmMediaPlayer()
{
    setObjectName(QStringLiteral("frmMediaPlayer"));
    // Never shown: kept far off-screen in case something shows it anyway.
    move(Twips(-30000), 0);
    setAttribute(Qt::WA_DontShowOnScreen, true);

    m_endGuard = new QTimer(this);
    m_endGuard->setSingleShot(true);
    connect(m_endGuard, &QTimer::timeout, this, &frmMediaPlayer::Stop);

    RegisterForm(this);
}

frmMediaPlayer::~frmMediaPlayer()
{
    UnregisterForm(this);
    endPlayback();
}

QString frmMediaPlayer::ScrambledSoundPath(const QString& name)
{
    return FileInsideFolder(DataFolder() + PathSep() + DataFolderLayout::kRecordings, name, DataFolderLayout::kRecordingExtension);
}

QString frmMediaPlayer::NewPlayableCopyPath()
{
    // The copy is plain sound other users of a shared TMP must not read, so it
    // goes into the program's private working folder (empty: no copy, no sound).
    const QString work = WorkFolder();
    if (work.isEmpty())
        return QString();
    // Two requests in the same second share the time part of the stamp; an
    // existing name would be another call's copy, which is not ours to replace.
    QString path;
    do {
        path = work + PathSep() + QStringLiteral("vrn_sound") + NewUniqueStamp() + QStringLiteral(".mp3");
    } while (QFileInfo::exists(path) || QFileInfo(path).isSymLink());
    return path;
}

void frmMediaPlayer::PlaySoundDecode(const QString& name)
{
    if (name.isEmpty())
        return;
    const QString source = ScrambledSoundPath(name);
    if (!CheckFileExists(source))
        return;
    const QString target = NewPlayableCopyPath();
    if (target.isEmpty())
        return;
    if (!DecodeSoundFile(source, target)) {
        QFile::remove(target);
        return;
    }
    const std::optional<DecodedSound> sound = DecodeMp3File(target);

    // A sound that still plays ends here, and its copy goes now, not when
    // some wait unwinds.
    stopStream();
    releaseSound();
    m_current = ++m_lastCall;
    m_copy = target;
    m_soundName = name;
    Trace::sound(name, QStringLiteral("play"));
    if (sound)
        startSound(*sound);
    else
        endPlayback();  // nothing playable in it: it has ended already

    // A call already waits (this one runs inside its wait): it waits for
    // this sound too, so this call returns without nesting another wait.
    if (m_waiting > 0 || m_current == 0)
        return;
    QPointer<frmMediaPlayer> self(this);
    ++m_waiting;
    RunEventsUntilSignal(this, &frmMediaPlayer::playbackEnded);
    if (self)
        --m_waiting;
}

void frmMediaPlayer::startSound(const DecodedSound& sound)
{
    const qint64 lengthUs = sound.format.durationForBytes(qint32(qMin<qsizetype>(sound.samples.size(), INT_MAX)));
    m_samples.close();
    m_samples.setData(sound.samples + QByteArray(sound.format.bytesForDuration(kTrailingSilenceUs), '\0'));
    m_samples.open(QIODevice::ReadOnly);

    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (!device.isNull()) {
        wmpPlayer = new QAudioSink(device, sound.format, this);
        wmpPlayer->setBufferSize(sound.format.bytesForDuration(kBufferUs));
        QAudioSink* stream = wmpPlayer;
        connect(stream, &QAudioSink::stateChanged, this, [this, stream](QAudio::State state) {
            // Idle with every sample taken (the trailing silence included) is
            // the end; idle before that is a stream that ran dry on a busy
            // machine and goes on as soon as it is fed again.
            if (stream != wmpPlayer)
                return;
            if (state == QAudio::StoppedState || (state == QAudio::IdleState && m_samples.atEnd()))
                endPlayback();
        });
        wmpPlayer->start(&m_samples);
        if (wmpPlayer && wmpPlayer->error() != QAudio::NoError)
            stopStream();
    }
    // Without a device the sound "plays" silently for its length, so the
    // program keeps its pace; a stream gets its length and some to spare.
    if (m_current != 0)
        m_endGuard->start(int(lengthUs / 1000) + (wmpPlayer ? kStallMs : 0));
}

void frmMediaPlayer::Stop() { endPlayback(); }

void frmMediaPlayer::stopStream()
{
    if (!wmpPlayer)
        return;
    QAudioSink* stream = wmpPlayer;
    wmpPlayer = nullptr;
    stream->stop();
    stream->deleteLater();
}

void frmMediaPlayer::endPlayback()
{
    if (m_current == 0)
        return;
    stopStream();
    releaseSound();
    emit playbackEnded();
}

void frmMediaPlayer::releaseSound()
{
    if (m_current == 0)
        return;
    m_current = 0;
    if (m_endGuard)
        m_endGuard->stop();
    m_samples.close();
    QFile::remove(m_copy);
    m_copy.clear();
    Trace::sound(m_soundName, QStringLiteral("stopped"));
}

void frmMediaPlayer::closeEvent(QCloseEvent* event)
{
    // Unloading the player ends any sound that plays.
    Stop();
    QWidget::closeEvent(event);
}
