// What reaches the speaker, not only what the trace says: a private
// PulseAudio server with a null sink, its monitor recorded while the sound
// player and a plain QMediaPlayer take turns on the same words, and every
// sound's length measured in the recording with sox.
//
// VARNELO_SOUND_PLAYS sets the number of words each player plays (default 8);
// the figures are printed as "whole sounds: program k/N, plain player m/N".
#include "support/TestSupport.h"
#include "app/AppValues.h"
#include "codecs/SoundFileCodec.h"
#include "audio/frmMediaPlayer.h"
#include "ui/Forms.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMediaPlayer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

namespace {
bool Have(const char* program) { return !QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty(); }

// One PulseAudio server of the test's own, reached through a socket in its
// folder; the desktop's server (if any) is never touched.
class PrivatePulse {
public:
    PrivatePulse()
    {
        const QString run = m_dir.filePath("run");
        QDir().mkpath(run);
        QFile::setPermissions(run, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_socket = m_dir.filePath("native");
        QFile conf(m_dir.filePath("default.pa"));
        conf.open(QIODevice::WriteOnly);
        conf.write("load-module module-null-sink sink_name=vrn_null\n"
                   "load-module module-native-protocol-unix auth-anonymous=1 socket=" + QFile::encodeName(m_socket) + "\n"
                   "set-default-sink vrn_null\n");
        conf.close();
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert("HOME", m_dir.path());
        m_env.insert("XDG_RUNTIME_DIR", run);
        m_env.insert("PULSE_RUNTIME_PATH", run);
        m_env.insert("PULSE_SERVER", "unix:" + m_socket);
        m_server.setProcessEnvironment(m_env);
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_server.start("pulseaudio", {"-n", "-F", conf.fileName(), "--daemonize=no", "--exit-idle-time=-1",
                                      "--use-pid-file=no", "--system=no", "--log-target=stderr", "--log-level=error"});
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 15000 && m_server.state() != QProcess::NotRunning) {
            if (Run("pactl", {"info"}) == 0) {
                m_ready = true;
                break;
            }
            QThread::msleep(100);
        }
    }
    ~PrivatePulse()
    {
        m_server.terminate();
        if (!m_server.waitForFinished(5000))
            m_server.kill();
    }
    bool ready() const { return m_ready; }
    QString server() const { return "unix:" + m_socket; }
    QProcessEnvironment env() const { return m_env; }
    int Run(const QString& program, const QStringList& args)
    {
        QProcess p;
        p.setProcessEnvironment(m_env);
        p.start(program, args);
        return p.waitForFinished(5000) && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

private:
    QTemporaryDir m_dir;
    QString m_socket;
    QProcessEnvironment m_env;
    QProcess m_server;
    bool m_ready = false;
};

// Lets events run for a while, as a learner's pause between clicks.
void Pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A plain player, as any program would use one: one player and output, a
// source, play, and the end of the media.
void PlayPlain(QMediaPlayer& player, const QString& file)
{
    QEventLoop wait;
    const auto ended = QObject::connect(&player, &QMediaPlayer::mediaStatusChanged, &wait, [&](QMediaPlayer::MediaStatus s) {
        if (s == QMediaPlayer::EndOfMedia || s == QMediaPlayer::InvalidMedia)
            wait.quit();
    });
    QTimer::singleShot(10000, &wait, &QEventLoop::quit);
    player.setSource(QUrl::fromLocalFile(file));
    player.play();
    wait.exec();
    QObject::disconnect(ended);
}

// The sounds in a recording, split at silences, and each one's length.
QList<double> SoundLengths(const QString& recording, const QString& folder)
{
    // A sound starts above -40 dBFS and ends after 0.2 s below it; quieter
    // stretches inside a word are shorter than that.
    const QString pieces = folder + "/piece.wav";
    if (QProcess::execute("sox", {recording, pieces, "silence", "1", "0.005", "-40d", "1", "0.2", "-40d", ":", "newfile",
                                  ":", "restart"})
        != 0)
        return {};
    QList<double> lengths;
    const QStringList files = QDir(folder).entryList({"piece*.wav"}, QDir::Files, QDir::Name);
    for (const QString& f : files) {
        QProcess soxi;
        soxi.start("soxi", {"-D", folder + "/" + f});
        soxi.waitForFinished(5000);
        const double seconds = soxi.readAllStandardOutput().trimmed().toDouble();
        if (seconds > 0.02)
            lengths << seconds;
    }
    return lengths;
}
}

TEST(WholeSounds, EveryPlayReachesTheSinkWhole)
{
    if (!Have("pulseaudio") || !Have("parecord") || !Have("pactl") || !CanMakeRecordings())
        GTEST_SKIP() << "pulseaudio, pulseaudio-utils, sox and lame are needed";
    const int plays = qEnvironmentVariableIsSet("VARNELO_SOUND_PLAYS") ? qEnvironmentVariableIntValue("VARNELO_SOUND_PLAYS") : 8;

    PrivatePulse pulse;
    ASSERT_TRUE(pulse.ready()) << "the private PulseAudio server did not start";
    // This process's players reach the private server only.
    ScopedEnv server("PULSE_SERVER", pulse.server().toUtf8());

    // Words of different lengths, so a cut word cannot pass for a shorter one.
    const double lengths[] = {0.45, 0.7, 0.55, 0.8};
    FixtureDataFolder data;
    QTemporaryDir plainFiles;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(WriteToneRecording(data.dataFolder(), QStringLiteral("w%1").arg(i), lengths[i]));
        // The plain player plays the same recording, de-scrambled once.
        const QString copy = plainFiles.filePath(QStringLiteral("w%1.mp3").arg(i));
        ASSERT_TRUE(DecodeSoundFile(frmMediaPlayer::ScrambledSoundPath(QStringLiteral("w%1").arg(i)), copy));
    }

    QTemporaryDir work;
    const QString recording = work.filePath("monitor.wav");
    QProcess recorder;
    recorder.setProcessEnvironment(pulse.env());
    recorder.start("parecord", {"--device=vrn_null.monitor", "--file-format=wav", "--channels=1", "--rate=22050",
                                "--latency-msec=20", recording});
    ASSERT_TRUE(recorder.waitForStarted(5000));
    Pause(1000);

    // The plain player is the baseline for a measuring run only: it can lose a
    // whole word, which would put every later sound out of step with its play.
    const bool comparePlain = qEnvironmentVariableIsSet("VARNELO_SOUND_COMPARE_PLAIN");
    QMediaPlayer plain;
    QAudioOutput plainOutput;
    plain.setAudioOutput(&plainOutput);
    QList<double> expected;
    QStringList who;
    for (int i = 0; i < plays; ++i) {
        const int word = i % 4;
        frmMediaPlayer::Instance()->PlaySoundDecode(QStringLiteral("w%1").arg(word));
        expected << lengths[word];
        who << "program";
        Pause(600);
        if (!comparePlain)
            continue;
        PlayPlain(plain, plainFiles.filePath(QStringLiteral("w%1.mp3").arg(word)));
        expected << lengths[word];
        who << "plain";
        Pause(600);
    }
    Pause(500);
    recorder.terminate();
    ASSERT_TRUE(recorder.waitForFinished(5000));
    UnloadForm(frmMediaPlayer::Loaded());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    const QList<double> measured = SoundLengths(recording, work.path());
    ASSERT_EQ(measured.size(), expected.size()) << "every play is one sound in the recording";
    int wholeProgram = 0, wholePlain = 0;
    QStringList cut;
    for (int i = 0; i < measured.size(); ++i) {
        // Whole: at least the recording's length, less 30 ms for the edges
        // the level threshold leaves out.
        const bool whole = measured[i] >= expected[i] - 0.03;
        (who[i] == "program" ? wholeProgram : wholePlain) += whole ? 1 : 0;
        if (!whole)
            cut << QStringLiteral("%1 play %2: %3 s of %4 s").arg(who[i]).arg(i / (comparePlain ? 2 : 1) + 1).arg(measured[i]).arg(expected[i]);
    }
    if (comparePlain)
        std::printf("whole sounds: program %d/%d, plain player %d/%d\n", wholeProgram, plays, wholePlain, plays);
    else
        std::printf("whole sounds: program %d/%d\n", wholeProgram, plays);
    EXPECT_EQ(wholeProgram, plays) << cut.join("; ").toStdString();
}
