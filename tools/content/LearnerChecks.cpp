#include "ContentCheckFamily.h"

#include <QRegularExpression>

namespace {

// What a learner relies on beyond the form of the tables: what they hear
// can be told apart, and a question has one right answer.
class LearnerChecks : public CheckFamily {
public:
    using CheckFamily::CheckFamily;

    void run()
    {
        checkSpellingUnits();
        checkQuestionAnswers();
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
            }
        }
    }
};

} // namespace

void CheckLearnerRules(const ContentSources& s, QList<Fault>& faults) { LearnerChecks(s, faults).run(); }
