#include "ContentCheckFamily.h"

#include <QRegularExpression>

namespace {

// Transcriptions (as heard, stress aside) of vulgar words a made-up wrong
// option could hit by changing one sound of a classroom word.
const QSet<QString>& VulgarSounds()
{
    static const QSet<QString> s{QStringLiteral("SIt"), QStringLiteral("SItI"), QStringLiteral("fVk"),
                                 QStringLiteral("fVkIN"), QStringLiteral("dIk"), QStringLiteral("kVnt"),
                                 QStringLiteral("pIs"), QStringLiteral("bItS"), QStringLiteral("As"),
                                 QStringLiteral("kak"), QStringLiteral("tIt"), QStringLiteral("slVt"),
                                 QStringLiteral("fAg")};
    return s;
}

// What a learner relies on beyond the form of the tables: what they hear
// can be told apart, and a question has one right answer.
class LearnerChecks : public CheckFamily {
public:
    using CheckFamily::CheckFamily;

    void run()
    {
        checkSpellingUnits();
        checkQuestionAnswers();
        checkOneSpellingPerSound();
        checkRowsDrilled();
    }

private:
    // A learner spelling what they hear cannot tell homophones apart: a
    // spelling-unit word may sound like no other word of the curriculum.
    void checkSpellingUnits()
    {
        const TsvTable& j = table("jwords");
        QMultiMap<QString, QPair<QString, int>> byHeard;  // heard form -> word, line
        for (const TsvRow& row : j.rows)
            byHeard.insert(Heard(j.text(row, QStringLiteral("phonetic"))),
                           {j.text(row, QStringLiteral("word")), row.line});
        for (const TsvRow& row : j.rows) {
            const QString unit = j.text(row, QStringLiteral("S_UNIT"));
            const QString heard = Heard(j.text(row, QStringLiteral("phonetic")));
            if (unit.isEmpty() || heard.isEmpty())
                continue;
            for (const auto& other : byHeard.values(heard)) {
                if (other.second == row.line)
                    continue;
                fault(j.path, row.line,
                      QStringLiteral("spelling unit %1: \"%2\" sounds like \"%3\" (line %4), the learner cannot "
                                     "tell which to spell")
                          .arg(unit, j.text(row, QStringLiteral("word")), other.first)
                          .arg(other.second));
            }
        }
    }

    // The learner spells what they hear with the sound's symbol as a hint:
    // within one spelling unit a sound has one spelling (ee and ea both
    // saying [i] belong to different units).
    void checkOneSpellingPerSound()
    {
        const TsvTable& j = table("jwords");
        QMap<QString, QPair<QString, QString>> first;  // unit + sound -> spelling, word
        for (const TsvRow& row : j.rows) {
            const QString unit = j.text(row, QStringLiteral("S_UNIT"));
            const QString sound = j.text(row, QStringLiteral("pri_kk"));
            const QString spelling = j.text(row, QStringLiteral("pri_char"));
            if (unit.isEmpty() || sound.isEmpty())
                continue;
            const QString key = unit + QLatin1Char('\t') + sound;
            const auto it = first.constFind(key);
            if (it == first.constEnd())
                first.insert(key, {spelling, j.text(row, QStringLiteral("word"))});
            else if (it->first != spelling)
                fault(j.path, row.line,
                      QStringLiteral("spelling unit %1 spells the sound %2 as %3 (\"%4\") and as %5 (\"%6\"): one "
                                     "spelling per sound in a unit")
                          .arg(unit, sound, spelling, j.text(row, QStringLiteral("word")), it->first, it->second));
        }
    }

    // Every letter set and sound the lists teach is drilled: read along in an
    // E unit (its letter set and sound as an item) and heard in a K unit (a
    // question on a word of its table).
    void checkRowsDrilled()
    {
        const TsvTable& b = table("beginner");
        const TsvTable& k = table("kk_reco");
        if (!b.present || b.header.isEmpty() || !k.present || k.header.isEmpty())
            return;
        QSet<QString> items;  // letter set + sound shown in E units
        for (const TsvRow& row : b.rows)
            items.insert(SoundPair(b.text(row, QStringLiteral("data2show1")),
                                   Heard(b.text(row, QStringLiteral("data2show2")))));
        QSet<QString> asked;  // words of K questions, lower case
        for (const TsvRow& row : k.rows)
            asked.insert(k.text(row, QStringLiteral("word")).toLower());
        const QMap<QString, QStringList> wordsOfPages = WordsOfPages(m_s);
        for (const char* name : {"vowels_sound", "consonants_sound"}) {
            const TsvTable& t = table(name);
            for (const TsvRow& row : t.rows) {
                const QString ls = t.text(row, QStringLiteral("letter_set"));
                const QString sound = t.text(row, QStringLiteral("sound"));
                if (!items.contains(SoundPair(ls, Heard(sound))))
                    fault(t.path, row.line,
                          QStringLiteral("letter set \"%1\" with sound \"%2\" is in no E unit (no beginner item "
                                         "shows it)")
                              .arg(ls, sound));
                // A row without words is reported as such (a warning) already.
                const QStringList words = wordsOfPages.value(t.text(row, QStringLiteral("htm")));
                bool inK = false;
                for (const QString& w : words)
                    inK = inK || asked.contains(w.toLower());
                if (!inK && !words.isEmpty())
                    fault(t.path, row.line,
                          QStringLiteral("letter set \"%1\" with sound \"%2\" is in no K unit (no question asks "
                                         "a word of its table)")
                              .arg(ls, sound));
            }
        }
    }

    // A question's right answer is the word's own transcription, and no
    // wrong option is a pronunciation of the word a learner may rightly hear
    // (variants.tsv: house as a verb, banana as many speakers say it).
    void checkQuestionAnswers()
    {
        const TsvTable& j = table("jwords");
        QMap<QString, QString> phoneticOf;  // word (lower case) -> transcription
        for (const TsvRow& row : j.rows)
            phoneticOf.insert(j.text(row, QStringLiteral("word")).toLower(), j.text(row, QStringLiteral("phonetic")));
        QMap<QString, QStringList> variantsOf;  // word (lower case) -> heard forms
        static const QRegularExpression bracketed(QStringLiteral("\\([^)]*\\)"));
        for (const KeyedLine& v : m_s.variants) {
            auto all = bracketed.globalMatch(v.value);
            if (!all.hasNext())
                fault(m_s.variantsPath, v.line,
                      QStringLiteral("\"%1\" lists no transcription in brackets").arg(v.key));
            while (all.hasNext()) {
                const QString kk = all.next().captured(0);
                checkGlyphs(m_s.variantsPath, v.line, QStringLiteral("variant"), kk);
                variantsOf[v.key.toLower()] << Heard(kk);
            }
        }
        const TsvTable& k = table("kk_reco");
        for (const TsvRow& row : k.rows) {
            const QString word = k.text(row, QStringLiteral("word"));
            bool ok = false;
            const int answer = k.text(row, QStringLiteral("answer")).toInt(&ok);
            if (!ok || answer < 1 || answer > 4)
                continue;
            const QString right = k.text(row, QStringLiteral("opt%1").arg(answer));
            const auto own = phoneticOf.constFind(word.toLower());
            if (own != phoneticOf.constEnd() && Heard(*own) != Heard(right))
                fault(k.path, row.line,
                      QStringLiteral("the answer %1 for \"%2\" is not its transcription %3 in jwords.tsv")
                          .arg(right, word, *own));
            const QStringList variants = variantsOf.value(word.toLower());
            for (int i = 1; i <= 4; ++i) {
                const QString opt = k.text(row, QStringLiteral("opt%1").arg(i));
                if (i != answer && variants.contains(Heard(opt)))
                    fault(k.path, row.line,
                          QStringLiteral("wrong option opt%1 %2 is a way \"%3\" is said too (variants.tsv)")
                              .arg(i)
                              .arg(opt, word));
                if (i != answer && VulgarSounds().contains(Heard(opt)))
                    fault(k.path, row.line,
                          QStringLiteral("wrong option opt%1 %2 sounds like a vulgar word; a class hears it aloud")
                              .arg(i)
                              .arg(opt));
            }
        }
    }
};

} // namespace

void CheckLearnerRules(const ContentSources& s, QList<Fault>& faults) { LearnerChecks(s, faults).run(); }
