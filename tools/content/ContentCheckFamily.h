#pragma once
#include "ContentSources.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

// What every family of content checks shares: the sources, the list the
// faults go to, and the helpers that report them the same way everywhere.
class CheckFamily {
public:
    CheckFamily(const ContentSources& s, QList<Fault>& faults) : m_s(s), m_faults(faults) {}

protected:
    const ContentSources& m_s;
    QList<Fault>& m_faults;

    void fault(const QString& file, int line, const QString& message) { m_faults.append({file, line, message}); }
    void warn(const QString& file, int line, const QString& message) { m_faults.append({file, line, message, true}); }
    const TsvTable& table(const char* name) const { return m_s.table(QString::fromLatin1(name)); }

    void requireText(const TsvTable& t, const TsvRow& row, const QString& column);
    // Reports a key seen before in the same table.
    void duplicate(const TsvTable& t, const TsvRow& row, QMap<QString, int>& seen, const QString& key,
                   const QString& what);
    // A transcription cell: bare ("aI") or in brackets ("(5Apl)"), every
    // character drawn by a glyph.
    void checkTranscription(const TsvTable& t, const TsvRow& row, const QString& column, bool bracketed);
    void checkGlyphs(const QString& file, int line, const QString& what, const QString& transcription);
};

// A letter set paired with a sound, the key by which the sound tables, the
// sound codes and the word tables find each other.
QString SoundPair(const QString& letterSet, const QString& sound);
// Every pair of a table, read from its letter-set and sound columns.
QSet<QString> SoundPairs(const TsvTable& t, const QString& letterSetColumn, const QString& soundColumn);

// Stress marks and brackets aside: two transcriptions that sound the same
// give the same text.
QString Heard(const QString& kk);

// The words the word table of each rule page lists (htm -> words), found as
// the lesson browser finds them: vowels by letter set and sound, consonants
// by sound code.
QMap<QString, QStringList> WordsOfPages(const ContentSources& s);

// The families, each run over the whole content folder.
void CheckTableForms(const ContentSources& s, QList<Fault>& faults);
void CheckRulePages(const ContentSources& s, QList<Fault>& faults);
void CheckVoice(const ContentSources& s, QList<Fault>& faults);
void CheckLearnerRules(const ContentSources& s, QList<Fault>& faults);
