#pragma once
#include "ContentSources.h"

#include <QList>
#include <QString>

#include <functional>

// Every recording the data folder needs (xp3/<name>.xp3) and where it comes
// from: a human recording in recordings/ wins, then a line of
// sound-phonemes.tsv (the voice's phones), then the text itself (words and
// items). Lesson sounds have no text to fall back on. A text whose
// transcription is known is spoken from that transcription wherever the
// voice's own reading of it would say something else.
enum class RecordingSource { Human, Phonemes, Text, None };

struct RecordingNeed {
    QString name;
    RecordingSource source = RecordingSource::None;
    QString input;  // file path, phone input or text
    QString transcription;  // the KK the page shows beside a text, if any
    QStringList kkPhones;   // that KK in the voice's phones; empty when unknown
    bool fromKk = false;    // spoken from kkPhones without trying the text (speak-from-kk.txt)
    QString what;   // "lesson sound", "item" or "word", for messages
    QString file;   // where it is first asked for
    int line = 0;
};

// In the order the tables first ask for them, one entry per name.
QList<RecordingNeed> PlanRecordings(const ContentSources& sources);

// A place where a recording is played beside a transcription: a lesson
// sound's row, an E item, a word-table row, a question's right answer.
struct RecordingShown {
    QString name;
    QString transcription;
    QString file;
    int line = 0;
};
QList<RecordingShown> RecordingsShown(const ContentSources& sources);

struct SynthesisOptions {
    QString cacheDir;
    int jobs = 2;
    std::function<void(const QString&)> progress;  // one line of progress text
};

// Writes xp3Dir/<name>.xp3 for every need: the MP3 (copied or synthesised,
// cached by input) with its first bytes scrambled. Synthesis runs flite and
// lame in at most options.jobs processes at once. *spokenFromKk (if given)
// receives how many texts were spoken from their transcription.
bool MakeRecordings(const QList<RecordingNeed>& needs, const QString& xp3Dir,
                    const SynthesisOptions& options, QString* error, int* spokenFromKk = nullptr);

// Adds silence before and after the samples of a PCM WAV file's bytes; the
// bytes unchanged when they are no PCM WAV.
QByteArray PadWav(const QByteArray& wav, double leadSeconds, double tailSeconds);
