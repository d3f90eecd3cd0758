/*
 * Plans the recordings the content tables ask for and produces them as scrambled files in a data
 * folder. PlanRecordings walks the lesson-sound, beginner, jwords and kk_reco tables in that order
 * and gives each distinct name a source: a human file, a phoneme line or its text. RecordingsShown
 * lists the same rows' name and transcription pairs for checking. MakeRecordings gives each
 * synthesised need a cache file named by a hash of every setting, makes the missing ones on worker
 * threads through Synthesise (flite, PadWav, lame), then writes every need through WriteScrambled.
 * Jobs hold pointers into the needs list, so that list must stay alive and unchanged during the
 * call.
 */
#include "Recordings.h"

#include "VoicePhones.h"

#include "app/DataFolderLayout.h"
#include "codecs/SoundFileCodec.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QtEndian>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The clearest of the voices measured by intelligibility.py. Learners listen
// closely, and a sound on its own needs more time than inside a word.
const char* const kVoice = "rms";
// At 1.0 FliteArgs adds no duration_stretch setting, so words are read at the voice's own pace.
constexpr double kWordStretch = 1.0;
// Used only for Phonemes sources; the same choice of stretch feeds the cache key, so the two must
// stay in step.
constexpr double kSoundStretch = 1.3;
// Silence around each recording keeps the first and last sound from being
// clipped by a player and every file above the 4096 scrambled bytes.
constexpr double kLeadSilence = 0.05;
// Seconds, turned into whole frames by PadWav: at 16000 Hz mono 16-bit, 0.25 s becomes 4000
// frames, or 8000 bytes.
constexpr double kTailSilence = 0.25;
// Mono at 64 kbit/s; joined into the cache key, so changing an option forces every synthesised
// file to be made again.
const QStringList kLameOptions = {QStringLiteral("--quiet"), QStringLiteral("-m"), QStringLiteral("m"),
                                  QStringLiteral("-b"), QStringLiteral("64")};

// Picks the first source that applies: a file at the human recording path, then a non-blank
// phoneme line for the name, then the trimmed text. When none applies the source stays None, which
// MakeRecordings rejects. Only the text source gets a transcription, kkPhones and fromKk.
RecordingNeed Need(const ContentSources& s, const QString& name, const QString& what, const QString& text,
                   const QString& file, int line, const QString& transcription = QString())
{
    RecordingNeed n;
    n.name = name;
    n.what = what;
    n.file = file;
    n.line = line;
    const QString human = s.humanRecordingPath(name);
    if (QFileInfo(human).isFile()) {
        n.source = RecordingSource::Human;
        n.input = human;
    } else if (const auto p = s.phoneme(name); p && !p->value.trimmed().isEmpty()) {
        n.source = RecordingSource::Phonemes;
        n.input = p->value.trimmed();
    } else if (!text.trimmed().isEmpty()) {
        n.source = RecordingSource::Text;
        n.input = text.trimmed();
        n.transcription = transcription;
        // A transcription that cannot be turned into voice phones leaves kkPhones empty, and the
        // text is then spoken as the voice reads it, with no comparison.
        if (!transcription.isEmpty())
            n.kkPhones = KkToVoicePhones(s.voicePhones, transcription).value_or(QStringList());
        // The minimal-pair test found the voice's reading of these less clear
        // than its reading of the KK, though both say the same phones.
        n.fromKk = !n.kkPhones.isEmpty() && s.speakFromKk.contains(name);
    }
    // The need is returned even with source None, so the caller can report the name with its file
    // and line.
    return n;
}

// The transcription shown beside a word: its own in the word table, the
// right answer beside a question's word.
QString ShownTranscription(const TsvTable& t, const TsvRow& row)
{
    // The word table has a phonetic column. The question table has opt1 to opt4 and an answer
    // number, so an answer of "3" reads opt3.
    if (t.column(QStringLiteral("phonetic")) >= 0)
        return t.text(row, QStringLiteral("phonetic"));
    return t.text(row, QStringLiteral("opt%1").arg(t.text(row, QStringLiteral("answer"))));
}

// The first line of standard output and error together; empty when the program does not finish
// within 10 s. It goes into the cache key, so a new tool version changes every hash.
QString ToolVersion(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(10000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).section(QLatin1Char('\n'), 0, 0);
}

// Runs a program to its end; false with *error set when it fails. Its
// standard output goes to *output when asked for.
bool Run(const QString& program, const QStringList& args, const QByteArray& input, QString* error,
         QByteArray* output = nullptr)
{
    QProcess p;
    // Without an output buffer both channels are merged so the error message holds everything.
    // With one they stay apart, so *output gets only standard output (flite's phones).
    if (!output)
        p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(10000)) {
        *error = QStringLiteral("cannot start %1").arg(program);
        return false;
    }
    if (!input.isEmpty())
        p.write(input);
    // Closed even with no input, so a program reading standard input sees its end instead of
    // waiting.
    p.closeWriteChannel();
    // A timeout after 120 s, a crash or a nonzero exit code all count as failure, and the error
    // carries whatever the program printed.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = QStringLiteral("%1 failed: %2")
                     .arg(program, QString::fromLocal8Bit(p.readAll() + p.readAllStandardError()).trimmed());
        return false;
    }
    if (output)
        *output = p.readAllStandardOutput();
    return true;
}

QStringList FliteArgs(double stretch)
{
    QStringList args{QStringLiteral("-voice"), QString::fromLatin1(kVoice)};
    if (stretch != 1.0)
        args += {QStringLiteral("--setf"), QStringLiteral("duration_stretch=%1").arg(stretch)};
    return args;
}

// Wraps the phones in pauses: {"k", "ae", "t"} becomes "pau k ae t pau".
QString PhoneInput(const QStringList& phones)
{
    return (QStringList{QStringLiteral("pau")} + phones + QStringList{QStringLiteral("pau")}).join(QLatin1Char(' '));
}

// need points into the list given to MakeRecordings. For a Human need, cached is the human file
// itself.
struct Job {
    const RecordingNeed* need;
    QString cached;  // cache file of its MP3
};

// flite to WAV, padded with silence, lame to MP3, into the cache. A text is
// read by the voice first; when what it said (flite prints its phones) is not
// the transcription beside the text, it is spoken again from the transcription.
bool Synthesise(const Job& job, const QString& tmpDir, QString* error, bool* fromKk)
{
    const RecordingNeed& n = *job.need;
    // Temporary names come from the hash-named cache file, and MakeRecordings queues each cache
    // file once, so parallel workers never share temporary files.
    const QString base = QDir(tmpDir).filePath(QFileInfo(job.cached).completeBaseName());
    const QString wav = base + QStringLiteral(".wav");
    const QString padded = base + QStringLiteral(".pad.wav");
    const QString mp3 = base + QStringLiteral(".mp3");
    *fromKk = false;
    // Phoneme lines are spoken with the sound stretch. A need marked fromKk is spoken straight
    // from its KK phones. Any other text is read first and respoken only when the reading differs
    // from the KK.
    if (n.source == RecordingSource::Phonemes) {
        if (!Run(QStringLiteral("flite"),
                 FliteArgs(kSoundStretch)
                     + QStringList{QStringLiteral("-p"), PhoneInput(n.input.split(QLatin1Char(' '), Qt::SkipEmptyParts)),
                                   QStringLiteral("-o"), wav},
                 QByteArray(), error))
            return false;
    } else if (n.fromKk) {
        *fromKk = true;
        if (!Run(QStringLiteral("flite"),
                 FliteArgs(kWordStretch) + QStringList{QStringLiteral("-p"), PhoneInput(n.kkPhones), QStringLiteral("-o"), wav},
                 QByteArray(), error))
            return false;
    } else {
        QByteArray said;
        // -ps makes flite print the phones it spoke, which land in said for the comparison below.
        if (!Run(QStringLiteral("flite"),
                 FliteArgs(kWordStretch) + QStringList{QStringLiteral("-t"), n.input, QStringLiteral("-ps"),
                                                      QStringLiteral("-o"), wav},
                 QByteArray(), error, &said))
            return false;
        const QStringList voice = QString::fromLatin1(said).split(QRegularExpression(QStringLiteral("\\s+")),
                                                                 Qt::SkipEmptyParts);
        // With no known KK phones the text reading is kept as it is. Otherwise a mismatch
        // overwrites the same WAV from the KK phones.
        if (!n.kkPhones.isEmpty() && !SameSpokenForm(voice, n.kkPhones)) {
            *fromKk = true;
            if (!Run(QStringLiteral("flite"),
                     FliteArgs(kWordStretch)
                         + QStringList{QStringLiteral("-p"), PhoneInput(n.kkPhones), QStringLiteral("-o"), wav},
                     QByteArray(), error))
                return false;
        }
    }
    QFile in(wav);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("flite wrote no sound for \"%1\"").arg(n.input);
        return false;
    }
    // PadWav returns bytes it cannot parse unchanged, so such a file goes on to lame without
    // padding.
    const QByteArray pcm = PadWav(in.readAll(), kLeadSilence, kTailSilence);
    in.close();
    QFile out(padded);
    if (!out.open(QIODevice::WriteOnly) || out.write(pcm) != pcm.size()) {
        *error = QStringLiteral("cannot write %1").arg(padded);
        return false;
    }
    out.close();
    if (!Run(QStringLiteral("lame"), kLameOptions + QStringList{padded, mp3}, QByteArray(), error))
        return false;
    // The old cache file is removed first because QFile::rename does not overwrite. The cache file
    // appears only after lame has succeeded.
    QFile::remove(wav);
    QFile::remove(padded);
    QFile::remove(job.cached);
    if (!QFile::rename(mp3, job.cached)) {
        *error = QStringLiteral("cannot store %1 in the cache").arg(job.cached);
        return false;
    }
    return true;
}

// Reads the whole MP3 into memory and scrambles it in place with PermuteSoundBytes before writing.
bool WriteScrambled(const QString& mp3Path, const QString& xp3Path, QString* error)
{
    QFile in(mp3Path);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1").arg(mp3Path);
        return false;
    }
    QByteArray bytes = in.readAll();
    PermuteSoundBytes(bytes);
    // Plain writes: the whole staging folder is swapped in at the end, so a
    // file needs no atomic replacement of its own (and no sync).
    QFile out(xp3Path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) {
        *error = QStringLiteral("cannot write %1").arg(xp3Path);
        return false;
    }
    return true;
}

} // namespace

// The first row asking for a name decides its need. Later rows with the same name and rows with an
// empty name are dropped. Lesson sounds pass no text, so without a human file or phoneme line they
// end up with source None.
QList<RecordingNeed> PlanRecordings(const ContentSources& s)
{
    QList<RecordingNeed> out;
    QSet<QString> seen;
    const auto add = [&](const RecordingNeed& n) {
        if (n.name.isEmpty() || seen.contains(n.name))
            return;
        seen.insert(n.name);
        out.append(n);
    };
    for (const char* name : {"vowels_sound", "consonants_sound"}) {
        const TsvTable& t = s.table(QString::fromLatin1(name));
        for (const TsvRow& row : t.rows)
            add(Need(s, t.text(row, QStringLiteral("mp3")), QStringLiteral("lesson sound"), QString(), t.path,
                     row.line));
    }
    // An item is shown with its transcription like a word is: the first row
    // asking for a name decides how it is made, so it must carry the KK too
    // (the check makes every other row showing the name agree with it).
    const TsvTable& b = s.table(QStringLiteral("beginner"));
    for (const TsvRow& row : b.rows)
        add(Need(s, b.text(row, QStringLiteral("mp3")), QStringLiteral("item"),
                 b.text(row, QStringLiteral("data2show1")), b.path, row.line,
                 b.text(row, QStringLiteral("data2show2"))));
    // A word is both the recording's name and the text spoken.
    for (const char* name : {"jwords", "kk_reco"}) {
        const TsvTable& t = s.table(QString::fromLatin1(name));
        for (const TsvRow& row : t.rows) {
            const QString word = t.text(row, QStringLiteral("word"));
            add(Need(s, word, QStringLiteral("word"), word, t.path, row.line, ShownTranscription(t, row)));
        }
    }
    return out;
}

// Unlike PlanRecordings this keeps every row, repeated names included, but only rows that have
// both a name and a transcription. For lesson sounds the sound column serves as the transcription.
QList<RecordingShown> RecordingsShown(const ContentSources& s)
{
    QList<RecordingShown> out;
    const auto add = [&](const TsvTable& t, const TsvRow& row, const QString& name, const QString& kk) {
        if (!name.isEmpty() && !kk.isEmpty())
            out.append({name, kk, t.path, row.line});
    };
    for (const char* name : {"vowels_sound", "consonants_sound"}) {
        const TsvTable& t = s.table(QString::fromLatin1(name));
        for (const TsvRow& row : t.rows)
            add(t, row, t.text(row, QStringLiteral("mp3")), t.text(row, QStringLiteral("sound")));
    }
    const TsvTable& b = s.table(QStringLiteral("beginner"));
    for (const TsvRow& row : b.rows)
        add(b, row, b.text(row, QStringLiteral("mp3")), b.text(row, QStringLiteral("data2show2")));
    for (const char* name : {"jwords", "kk_reco"}) {
        const TsvTable& t = s.table(QString::fromLatin1(name));
        for (const TsvRow& row : t.rows)
            add(t, row, t.text(row, QStringLiteral("word")), ShownTranscription(t, row));
    }
    return out;
}

bool MakeRecordings(const QList<RecordingNeed>& needs, const QString& xp3Dir, const SynthesisOptions& options,
                    QString* error, int* spokenFromKk)
{
    const auto say = [&](const QString& line) {
        if (options.progress)
            options.progress(line);
    };
    // Both folders are made before any work, so a failure here leaves nothing half written.
    if (!QDir().mkpath(xp3Dir) || !QDir().mkpath(options.cacheDir)) {
        *error = QStringLiteral("cannot create %1 or %2").arg(xp3Dir, options.cacheDir);
        return false;
    }

    // The cache key covers everything that shapes the sound, tool versions
    // included, so a changed setting never reuses a stale file.
    QString toolKey;
    // jobs has one entry per need in order; toMake is the subset that still has to be synthesised.
    std::vector<Job> jobs, toMake;
    QSet<QString> pending;
    for (const RecordingNeed& n : needs) {
        // A single need without a source fails the whole run before any synthesis starts.
        if (n.source == RecordingSource::None) {
            *error = QStringLiteral("%1 \"%2\" has no recording source").arg(n.what, n.name);
            return false;
        }
        // Human recordings skip the cache: the file is read directly when the scrambled copies are
        // written.
        if (n.source == RecordingSource::Human) {
            jobs.push_back({&n, n.input});
            continue;
        }
        // The tool versions are asked for once, and only when some need is actually synthesised.
        if (toolKey.isEmpty())
            toolKey = ToolVersion(QStringLiteral("flite"), {QStringLiteral("--version")}) + QLatin1Char('|')
                      + ToolVersion(QStringLiteral("lame"), {QStringLiteral("--version")});
        // Fields are joined by newlines. The name is not among them, so names with the same input
        // share one cache file.
        const QString key = QStringList{toolKey, QString::fromLatin1(kVoice),
                                        QString::number(n.source == RecordingSource::Phonemes ? kSoundStretch
                                                                                              : kWordStretch),
                                        QString::number(kLeadSilence), QString::number(kTailSilence),
                                        kLameOptions.join(QLatin1Char(' ')), n.input,
                                        n.kkPhones.join(QLatin1Char(' ')),
                                        n.fromKk ? QStringLiteral("from-kk") : QString()}
                                .join(QLatin1Char('\n'));
        // The first 32 hex digits, 128 bits of the SHA-256, name the cache file.
        const QString hash = QString::fromLatin1(
            QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
        Job job{&n, QDir(options.cacheDir).filePath(hash + QStringLiteral(".mp3"))};
        jobs.push_back(job);
        // Several names may share one input (ai, ay and a_e all say "e"):
        // each distinct input is synthesised once.
        if (!QFileInfo(job.cached).isFile() && !pending.contains(job.cached)) {
            pending.insert(job.cached);
            toMake.push_back(job);
        }
    }

    if (!toMake.empty()) {
        say(QStringLiteral("recordings: synthesising %1 of %2 (the rest are cached or recorded)")
                .arg(toMake.size())
                .arg(jobs.size()));
        const QString tmpDir = QDir(options.cacheDir).filePath(QStringLiteral("tmp"));
        QDir().mkpath(tmpDir);
        // Each worker takes an index with next++, so every job in toMake goes to exactly one
        // worker.
        std::atomic<size_t> next{0}, done{0};
        std::atomic<int> fromKkCount{0};
        std::atomic<bool> failed{false};
        std::mutex lock;
        QString firstError;
        const auto worker = [&] {
            // After a failure the others take no new jobs, but a job already running finishes.
            for (size_t i = next++; i < toMake.size() && !failed; i = next++) {
                QString e;
                bool fromKk = false;
                if (!Synthesise(toMake[i], tmpDir, &e, &fromKk)) {
                    // The lock keeps firstError and the progress callback to one thread at a time,
                    // and exchange makes sure only the first failure is recorded.
                    std::lock_guard<std::mutex> g(lock);
                    if (!failed.exchange(true))
                        firstError = QStringLiteral("%1 \"%2\": %3").arg(toMake[i].need->what, toMake[i].need->name, e);
                    return;
                }
                if (fromKk)
                    ++fromKkCount;
                const size_t d = ++done;
                // Progress is reported every 50 files and at the last one.
                if (d % 50 == 0 || d == toMake.size()) {
                    std::lock_guard<std::mutex> g(lock);
                    say(QStringLiteral("recordings: %1 of %2 synthesised").arg(d).arg(toMake.size()));
                }
            }
        };
        // The thread count is clamped to between 1 and the number of jobs: jobs = 8 with 3 to make
        // gives 3 threads, and jobs = 0 gives 1.
        const int n = std::max(1, std::min(options.jobs, int(toMake.size())));
        std::vector<std::thread> threads;
        for (int i = 0; i < n; ++i)
            threads.emplace_back(worker);
        for (std::thread& t : threads)
            t.join();
        // Runs after every thread has joined, so files left by failed jobs are removed as well.
        QDir(tmpDir).removeRecursively();
        // The count is reported even when synthesis failed.
        if (spokenFromKk)
            *spokenFromKk = fromKkCount;
        if (fromKkCount > 0)
            say(QStringLiteral("recordings: %1 spoken from their transcription (the voice reads them otherwise)")
                    .arg(int(fromKkCount)));
        if (failed) {
            *error = firstError;
            return false;
        }
    }

    // Written in need order. The first failure stops the loop, and files already written stay in
    // place.
    for (const Job& job : jobs) {
        if (!WriteScrambled(job.cached, QDir(xp3Dir).filePath(job.need->name + DataFolderLayout::kRecordingExtension), error))
            return false;
    }
    say(QStringLiteral("recordings: %1 written").arg(jobs.size()));
    return true;
}

// Walks the RIFF chunks from byte 12, notes the fmt fields, and at the data chunk rebuilds the
// file around padded samples. The input comes back unchanged when it is not RIFF/WAVE, not PCM
// (format 1), or has no data chunk.
QByteArray PadWav(const QByteArray& wav, double leadSeconds, double tailSeconds)
{
    if (wav.size() < 12 || !wav.startsWith("RIFF") || wav.mid(8, 4) != "WAVE")
        return wav;
    qsizetype pos = 12;
    quint32 sampleRate = 0;
    quint16 channels = 0, bits = 0, format = 0;
    QByteArray header;
    while (pos + 8 <= wav.size()) {
        const QByteArray id = wav.mid(pos, 4);
        quint32 size = qFromLittleEndian<quint32>(wav.constData() + pos + 4);
        // The 16 bytes read here hold format, channels, sample rate and, at offset 14, bits per
        // sample.
        if (id == "fmt " && pos + 8 + 16 <= wav.size()) {
            const char* f = wav.constData() + pos + 8;
            format = qFromLittleEndian<quint16>(f);
            channels = qFromLittleEndian<quint16>(f + 2);
            sampleRate = qFromLittleEndian<quint32>(f + 4);
            bits = qFromLittleEndian<quint16>(f + 14);
        }
        if (id == "data") {
            if (format != 1 || channels == 0 || bits % 8 != 0 || sampleRate == 0)
                return wav;
            // A streamed WAV may carry a placeholder size: take what is there.
            const qsizetype available = wav.size() - pos - 8;
            if (size > quint32(available))
                size = quint32(available);
            // Two channels of 16 bits give 4-byte frames. At 16000 Hz a 0.05 s lead is 800 frames,
            // or 3200 bytes, with fractional frames truncated.
            const qsizetype frame = qsizetype(channels) * (bits / 8);
            const qsizetype lead = qsizetype(leadSeconds * sampleRate) * frame;
            const qsizetype tail = qsizetype(tailSeconds * sampleRate) * frame;
            // 8-bit PCM is unsigned: its silence is 0x80.
            const char silence = bits == 8 ? char(0x80) : char(0);
            QByteArray data = QByteArray(lead, silence) + wav.mid(pos + 8, size) + QByteArray(tail, silence);
            // Everything before the data chunk is kept; any chunk after it is not copied.
            QByteArray out = wav.left(pos);
            char le[4];
            qToLittleEndian<quint32>(quint32(data.size()), le);
            out += "data";
            out += QByteArray(le, 4);
            out += data;
            // The RIFF size excludes the 8 bytes of the "RIFF" tag and the size field itself.
            qToLittleEndian<quint32>(quint32(out.size() - 8), le);
            out.replace(4, 4, QByteArray(le, 4));
            return out;
        }
        // RIFF chunks are padded to an even length, so a chunk of size 7 advances pos by 16.
        pos += 8 + size + (size & 1);
    }
    return wav;
}
