/*
 * Checks the curriculum's voice data and reports each problem through fault or warn, placed at a
 * file and line. run makes three passes in a fixed order. The first checks that every recording
 * the pages plan has a source and a distinct name. The second checks that phoneme lines are
 * unique, not empty and used. The third checks that the voice map can say every phone and
 * transcription the tables show. The phone work uses the VoicePhones helpers: the map turns KK
 * text into voice phones, and SameSpokenForm decides whether a phoneme line says its row's sound.
 * The class sits in an anonymous namespace, so CheckVoice at the end is the only way in.
 */
#include "ContentCheckFamily.h"

#include "Recordings.h"
#include "VoicePhones.h"

#include <QFileInfo>

namespace {

// Every recording has a source, and the voice says what the pages show.
class VoiceChecks : public CheckFamily {
public:
    using CheckFamily::CheckFamily;

    // Each pass builds its own local maps from the sources and reports faults as it finds them.
    void run()
    {
        checkRecordings();
        checkPhonemeLines();
        checkVoice();
    }

private:
    void checkRecordings()
    {
        // Maps each lower-cased name to the spelling last seen. "Cat" followed by "cat" gives one
        // fault naming both, while the same name asked for twice in the same case passes.
        QMap<QString, QString> byLowerName;
        // Holds the names of needs that are spoken from text and carry KK phones; every entry of
        // speakFromKk must be one of these.
        QSet<QString> spokenWithKk;
        for (const RecordingNeed& n : PlanRecordings(m_s)) {
            if (n.source == RecordingSource::Text && !n.kkPhones.isEmpty())
                spokenWithKk.insert(n.name);
            if (n.source == RecordingSource::None) {
                // Lesson sounds get a message that offers only a phoneme line or an mp3 file as
                // the way to give them a source.
                if (n.what == QStringLiteral("lesson sound"))
                    fault(n.file, n.line,
                          QStringLiteral("lesson sound \"%1\" has no recording: add a line to sound-phonemes.tsv "
                                         "or recordings/%1.mp3")
                              .arg(n.name));
                else
                    fault(n.file, n.line,
                          QStringLiteral("%1 \"%2\" has no recording: no text to speak, no line in "
                                         "sound-phonemes.tsv, no recordings/%2.mp3")
                              .arg(n.what, n.name));
            }
            // Recording files must not differ only in case.
            const QString lower = n.name.toLower();
            if (byLowerName.contains(lower) && byLowerName.value(lower) != n.name)
                fault(n.file, n.line,
                      QStringLiteral("recording \"%1\" differs from \"%2\" only in letter case")
                          .arg(n.name, byLowerName.value(lower)));
            // Overwritten on each need, so a later name is compared with the spelling stored most
            // recently.
            byLowerName.insert(lower, n.name);
        }
        for (const QString& w : m_s.speakFromKk)
            if (!spokenWithKk.contains(w))
                fault(m_s.speakFromKkPath, 0,
                      QStringLiteral("\"%1\" is no word or item the voice reads beside a transcription").arg(w));
        // One recording plays wherever its name is asked for: every page that
        // asks for it must show the same sound.
        QMap<QString, QPair<QString, QString>> shown;  // name -> transcription, where
        // The first place a name is shown fixes its reference transcription and file:line. Each
        // later place is compared with it through Heard, so the message can cite where the other
        // form appears.
        for (const RecordingShown& r : RecordingsShown(m_s)) {
            const auto it = shown.constFind(r.name);
            if (it == shown.constEnd())
                shown.insert(r.name, {r.transcription, QStringLiteral("%1:%2").arg(r.file).arg(r.line)});
            else if (Heard(it->first) != Heard(r.transcription))
                fault(r.file, r.line,
                      QStringLiteral("recording \"%1\" is shown here as %2 but as %3 at %4: it cannot say both")
                          .arg(r.name, r.transcription, it->first, it->second));
        }
    }

    // Lesson sounds whose letter set ends every word of its table (-ed, nd):
    // heard at the end of a word, never before a vowel.
    QSet<QString> WordEndingSounds() const
    {
        QSet<QString> out;
        const QMap<QString, QStringList> words = WordsOfPages(m_s);
        const TsvTable& t = table("consonants_sound");
        for (const TsvRow& row : t.rows) {
            const QString ls = t.text(row, QStringLiteral("letter_set"));
            // Words are looked up by the row's htm value; a page that is not found gives an empty
            // list.
            const QStringList w = words.value(t.text(row, QStringLiteral("htm")));
            // A one-character letter set never counts, and neither does a row whose page has no
            // words. Example: letters "ed" with the words played and Wanted all end in ed (case
            // ignored), so the row's mp3 name is added; one word that ends otherwise drops it.
            bool allEnd = !w.isEmpty() && ls.size() > 1;
            for (const QString& word : w)
                allEnd = allEnd && word.endsWith(ls, Qt::CaseInsensitive);
            if (allEnd)
                out.insert(t.text(row, QStringLiteral("mp3")));
        }
        return out;
    }

    void checkPhonemeLines()
    {
        // Maps a key to the line number stored for it, which is cited when the key appears again.
        QMap<QString, int> seen;
        // Holds every recording name the pages plan. A phoneme line for any other key only warns;
        // it does not fault.
        QSet<QString> wanted;
        for (const RecordingNeed& n : PlanRecordings(m_s))
            wanted.insert(n.name);
        for (const KeyedLine& p : m_s.phonemes) {
            if (seen.contains(p.key))
                fault(m_s.phonemesPath, p.line,
                      QStringLiteral("\"%1\" is listed twice (first on line %2)").arg(p.key).arg(seen.value(p.key)));
            seen.insert(p.key, p.line);
            // A value of whitespace alone counts as empty.
            if (p.value.trimmed().isEmpty())
                fault(m_s.phonemesPath, p.line, QStringLiteral("\"%1\" has no phoneme input").arg(p.key));
            if (!wanted.contains(p.key))
                warn(m_s.phonemesPath, p.line, QStringLiteral("no recording is named \"%1\"").arg(p.key));
        }
    }

    // The voice can say every transcription the pages show, and every lesson
    // sound's phone line says the sound of its row.
    void checkVoice()
    {
        // Holds every phone found in the map's values, plus the pause and the schwa that
        // VoicePhoneSet always adds.
        const QSet<QString> phoneSet = [&] {
            const QStringList l = VoicePhoneSet(m_s.voicePhones);
            return QSet<QString>(l.begin(), l.end());
        }();
        // Keys are checked one by one. A three-character key gets the length fault and also one
        // glyph fault for each of its characters that lacks a glyph.
        for (const KeyedLine& v : m_s.voicePhones) {
            if (v.key.isEmpty() || v.key.size() > 2)
                fault(m_s.voicePhonesPath, v.line,
                      QStringLiteral("code \"%1\" must be one or two characters").arg(v.key));
            for (QChar ch : v.key)
                if (!m_s.glyph(ch))
                    fault(m_s.voicePhonesPath, v.line,
                          QStringLiteral("code \"%1\": '%2' has no glyph in glyphs.tsv").arg(v.key, QString(ch)));
        }
        // With no map, every phone except pau and ax would be unknown, so the phoneme and
        // transcription checks are skipped.
        if (m_s.voicePhones.isEmpty())
            return;
        // Filled from the vowel table first, then the consonant table, so an mp3 name found in
        // both keeps the consonant row's sound.
        QMap<QString, QString> soundOf;  // mp3 -> KK sound of its row
        for (const char* name : {"vowels_sound", "consonants_sound"}) {
            const TsvTable& t = table(name);
            for (const TsvRow& row : t.rows)
                soundOf.insert(t.text(row, QStringLiteral("mp3")), t.text(row, QStringLiteral("sound")));
        }
        const QSet<QString> wordEndings = WordEndingSounds();
        for (const KeyedLine& p : m_s.phonemes) {
            // Phones are separated by blanks; runs of blanks yield no empty phone.
            const QStringList phones = p.value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            bool known = true;
            for (const QString& ph : phones) {
                if (!phoneSet.contains(ph)) {
                    known = false;
                    fault(m_s.phonemesPath, p.line,
                          QStringLiteral("\"%1\": \"%2\" is not a phone of the voice (voice-phones.tsv)")
                              .arg(p.key, ph));
                }
            }
            const auto sound = soundOf.constFind(p.key);
            // A line is compared with its row only when all its phones are known, its key is a
            // lesson sound's mp3, and no human recording file exists for that key.
            if (!known || sound == soundOf.constEnd() || QFileInfo(m_s.humanRecordingPath(p.key)).isFile())
                continue;
            const std::optional<QStringList> kk = KkToVoicePhones(m_s.voicePhones, *sound);
            if (!kk)
                continue;  // reported with the row's transcription below
            // A lone stop, affricate, h or glide is no sound without a vowel
            // after it, so it takes a light schwa. A cluster or a sound that
            // carries on by itself is said without one (the vowel a learner
            // must not add), and so is a word ending, whatever it is.
            QStringList said = phones;
            // A final ax is removed before the comparison unless the row's own sound maps to ax.
            // Example: "b ax" for a row mapping to [b] becomes [b], and b is in needsVowel, so
            // there is no fault. "s ax" for [s] faults here but still matches below, so it gets
            // exactly one fault.
            if (!said.isEmpty() && said.last() == QStringLiteral("ax") && !kk->contains(QStringLiteral("ax"))) {
                said.removeLast();
                static const QSet<QString> needsVowel{"b", "d", "g", "p", "t", "k", "ch", "jh", "hh", "w", "y"};
                static const QSet<QString> glides{"w", "y"};
                // A single mapped phone allows the schwa only if it is in needsVowel. Two or more
                // phones allow it only when the last one is a glide, as in k w. A word-ending
                // sound or an empty mapping never allows it.
                const bool schwaAllowed = !wordEndings.contains(p.key) && !kk->isEmpty()
                                          && (kk->size() == 1 ? needsVowel.contains(kk->last())
                                                              : glides.contains(kk->last()));
                if (!schwaAllowed)
                    fault(m_s.phonemesPath, p.line,
                          QStringLiteral("\"%1\" ends in a vowel the sound %2 does not have: say it without the "
                                         "final \"ax\"")
                              .arg(p.key, *sound));
            }
            // The comparison uses said, so a lone consonant line is judged on the consonant
            // without its schwa.
            if (!SameSpokenForm(said, *kk))
                fault(m_s.phonemesPath, p.line,
                      QStringLiteral("\"%1\" says \"%2\", but its row shows the sound %3 (%4)")
                          .arg(p.key, p.value, *sound, kk->join(QLatin1Char(' '))));
        }
        // Faults a cell whose KK text the map cannot turn into phones, naming the first character
        // left unmapped; empty cells are skipped.
        const auto mappable = [&](const TsvTable& t, const TsvRow& row, const QString& column) {
            const QString kk = t.text(row, column);
            QString unmapped;
            if (!kk.isEmpty() && !KkToVoicePhones(m_s.voicePhones, kk, &unmapped))
                fault(t.path, row.line,
                      QStringLiteral("%1 \"%2\": the voice cannot say '%3' (no line in voice-phones.tsv)")
                          .arg(column, kk, unmapped));
        };
        for (const char* name : {"vowels_sound", "consonants_sound"}) {
            const TsvTable& t = table(name);
            for (const TsvRow& row : t.rows)
                mappable(t, row, QStringLiteral("sound"));
        }
        const TsvTable& j = table("jwords");
        for (const TsvRow& row : j.rows)
            mappable(j, row, QStringLiteral("phonetic"));
        const TsvTable& b = table("beginner");
        for (const TsvRow& row : b.rows)
            mappable(b, row, QStringLiteral("data2show2"));
        // kk_reco rows carry four option cells, opt1 to opt4, and each is checked on its own.
        const TsvTable& k = table("kk_reco");
        for (const TsvRow& row : k.rows)
            for (int i = 1; i <= 4; ++i)
                mappable(k, row, QStringLiteral("opt%1").arg(i));
    }
};

} // namespace

// Builds a checker over the given sources and fault list and runs all three passes; the checker
// lives only for this call.
void CheckVoice(const ContentSources& s, QList<Fault>& faults) { VoiceChecks(s, faults).run(); }
