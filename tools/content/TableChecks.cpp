/*
 * Checks the form of every content table and reports problems through CheckFamily's fault and
 * warn. run calls one check per concern, and each check reports on its own without stopping the
 * others. Cross-table comparisons are made only when the other table is present with a header, so
 * a missing table does not cause every row of its partner to be reported. checkUnits collects the
 * unit codes of p_unit in m_units and then compares the item tables against them. CheckTableForms
 * is the entry point: it builds a TableChecks over the sources and the fault list and runs it.
 */
#include "ContentCheckFamily.h"

#include "ContentCheck.h"
#include "codecs/RulePageCodec.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

// The form of every table: cells, glyph codes, sound rows and their codes,
// units and their items, words, items and questions.
class TableChecks : public CheckFamily {
public:
    using CheckFamily::CheckFamily;

    void run()
    {
        checkCells();
        checkGlyphMap();
        checkSoundTables();
        checkSoundCodes();
        checkUnits();
        checkWords();
        checkItems();
        checkQuestions();
    }

private:
    // Unit codes and titles; every unit has its items.
    QMap<QString, int> m_units;  // code -> line in p_unit

    // Every cell: Null only where allowed, integers where wanted, no stray
    // blanks around values, and text that Big5 can hold.
    void checkCells()
    {
        // Cells are matched to their specs by position, so each row must hold a cell for every
        // column of its spec, in spec order.
        for (const TableSpec& layout : ContentTables()) {
            const TsvTable& t = m_s.table(layout.name);
            for (const TsvRow& row : t.rows) {
                for (int i = 0; i < layout.columns.size(); ++i) {
                    const ColumnSpec& col = layout.columns.at(i);
                    const Cell& cell = row.cells.at(i);
                    // A Null cell is only checked against nullable; no other check applies to it.
                    if (!cell) {
                        if (!col.nullable)
                            fault(t.path, row.line, QStringLiteral("%1 may not be Null (\\N)").arg(col.name));
                        continue;
                    }
                    const QString& v = *cell;
                    // Integer cells are only checked for parsing as an int; the blank and Big5
                    // checks are skipped for them.
                    if (col.integer) {
                        bool ok = false;
                        v.toInt(&ok);
                        if (!ok)
                            fault(t.path, row.line,
                                  QStringLiteral("%1 \"%2\" is not a whole number").arg(col.name, v));
                        continue;
                    }
                    if (v != v.trimmed())
                        fault(t.path, row.line,
                              QStringLiteral("%1 \"%2\" has blanks at its start or end").arg(col.name, v));
                    QString bad;
                    // The first code point Big5 cannot hold is printed as at least four hex
                    // digits, zero padded.
                    if (!IsBig5Encodable(v, &bad))
                        fault(t.path, row.line,
                              QStringLiteral("%1 holds '%2' (U+%3), which Big5 cannot encode")
                                  .arg(col.name, bad)
                                  .arg(uint(bad.toUcs4().value(0)), 4, 16, QChar(u'0')));
                }
            }
        }
    }

    // Each glyph code must be one non-space character with a symbol, and listed once. Every repeat
    // after the first is reported on its own line.
    void checkGlyphMap()
    {
        QSet<QString> seen;
        for (const KeyedLine& g : m_s.glyphs) {
            if (g.key.size() != 1)
                fault(m_s.glyphsPath, g.line,
                      QStringLiteral("code \"%1\" must be one character").arg(g.key));
            else if (g.key == QStringLiteral(" "))
                fault(m_s.glyphsPath, g.line, QStringLiteral("a space is never drawn and has no glyph"));
            if (g.value.isEmpty())
                fault(m_s.glyphsPath, g.line, QStringLiteral("code \"%1\" has no symbol").arg(g.key));
            if (seen.contains(g.key))
                fault(m_s.glyphsPath, g.line, QStringLiteral("code \"%1\" is listed twice").arg(g.key));
            seen.insert(g.key);
        }
    }

    void checkSoundTables()
    {
        for (const char* name : {"vowels_sound", "consonants_sound"}) {
            const TsvTable& t = table(name);
            // The maps are rebuilt for each table, so letter set, sound and set_order must be
            // unique within a table, not across both.
            QMap<QString, int> pairs, orders;
            for (const TsvRow& row : t.rows) {
                for (const char* col : {"letter_set", "sound", "mp3", "htm"})
                    requireText(t, row, QString::fromLatin1(col));
                checkTranscription(t, row, QStringLiteral("sound"), false);
                const QString pair = SoundPair(t.text(row, QStringLiteral("letter_set")), t.text(row, QStringLiteral("sound")));
                duplicate(t, row, pairs, pair,
                          QStringLiteral("letter set \"%1\" with sound \"%2\"")
                              .arg(t.text(row, QStringLiteral("letter_set")), t.text(row, QStringLiteral("sound"))));
                duplicate(t, row, orders, t.text(row, QStringLiteral("set_order")),
                          QStringLiteral("set_order %1").arg(t.text(row, QStringLiteral("set_order"))));
                const QString htm = t.text(row, QStringLiteral("htm"));
                // The name is checked before the file, so a bad name is never looked up on disk.
                if (!htm.isEmpty() && !IsValidRecordingName(htm))
                    fault(t.path, row.line, QStringLiteral("htm \"%1\" is not a usable file name").arg(htm));
                else if (!htm.isEmpty() && !QFileInfo(m_s.rulePagePath(htm)).isFile())
                    fault(t.path, row.line,
                          QStringLiteral("htm \"%1\" has no rule page rules/%1.html").arg(htm));
            }
        }
    }

    // w_sound pairs each consonant row with its sound code.
    void checkSoundCodes()
    {
        // Checks both directions: every w_sound pair must exist in consonants_sound, and every
        // consonant pair must have a w_sound code.
        const TsvTable& w = table("w_sound");
        const TsvTable& cons = table("consonants_sound");
        const QSet<QString> consonantPairs = SoundPairs(cons, QStringLiteral("letter_set"), QStringLiteral("sound"));
        QMap<QString, int> codes, pairs;
        QSet<QString> codedPairs;
        static const QRegularExpression codeForm(QStringLiteral("^[A-Z][0-9]{2}$"));
        for (const TsvRow& row : w.rows) {
            const QString code = w.text(row, QStringLiteral("scode"));
            const QString ls = w.text(row, QStringLiteral("Letter_set"));
            const QString kk = w.text(row, QStringLiteral("kk"));
            if (!codeForm.match(code).hasMatch())
                fault(w.path, row.line,
                      QStringLiteral("scode \"%1\" must be a capital letter and two digits, e.g. C01").arg(code));
            // Codes are found by substring (like '%C01%'), so letters must be
            // capitals and none may hide inside another.
            duplicate(w, row, codes, code.toUpper(), QStringLiteral("scode %1").arg(code));
            // codedPairs is filled even for rows with bad codes, so such a row still covers its
            // consonant in the reverse check.
            const QString pair = SoundPair(ls, kk);
            duplicate(w, row, pairs, pair, QStringLiteral("letter set \"%1\" with sound \"%2\"").arg(ls, kk));
            codedPairs.insert(pair);
            checkTranscription(w, row, QStringLiteral("kk"), false);
            // Skipped when consonants_sound is missing or has no header.
            if (cons.present && !cons.header.isEmpty() && !consonantPairs.contains(pair))
                fault(w.path, row.line,
                      QStringLiteral("no consonants_sound row has letter set \"%1\" with sound \"%2\"").arg(ls, kk));
        }
        // The reverse check also needs w_sound itself to be present with a header.
        if (!w.present || w.header.isEmpty())
            return;
        for (const TsvRow& row : cons.rows) {
            const QString ls = cons.text(row, QStringLiteral("letter_set"));
            const QString snd = cons.text(row, QStringLiteral("sound"));
            if (!codedPairs.contains(SoundPair(ls, snd)))
                fault(cons.path, row.line,
                      QStringLiteral("letter set \"%1\" with sound \"%2\" has no w_sound row (sound code)").arg(ls, snd));
        }
    }

    // Rows with a malformed or repeated code are reported and left out of m_units, so the first
    // line of a code is kept. Each item table must then name only existing units with its prefix,
    // and every such unit must have at least one item.
    void checkUnits()
    {
        const TsvTable& p = table("p_unit");
        static const QRegularExpression codeForm(QStringLiteral("^[EPKS][0-9]{2}$"));
        for (const TsvRow& row : p.rows) {
            const QString code = p.text(row, QStringLiteral("unitcode"));
            requireText(p, row, QStringLiteral("descript"));
            if (!codeForm.match(code).hasMatch()) {
                fault(p.path, row.line,
                      QStringLiteral("unitcode \"%1\" must be E, P, K or S and two digits, e.g. E01").arg(code));
                continue;
            }
            if (m_units.contains(code)) {
                fault(p.path, row.line,
                      QStringLiteral("duplicate unitcode %1 (first on line %2)").arg(code).arg(m_units.value(code)));
                continue;
            }
            m_units.insert(code, row.line);
            if (code.startsWith(QLatin1Char('P'))) {
                // The rest of the title is drawn by the rule-page renderer,
                // which turns only parenthesised transcriptions into glyphs.
                static const QRegularExpression title(QStringLiteral("^(母音|子音)：\\([^)]+\\)"));
                // Only a warning: the title is still drawn, just not as intended.
                if (!title.match(p.text(row, QStringLiteral("descript"))).hasMatch())
                    warn(p.path, row.line,
                         QStringLiteral("P unit title \"%1\" is not of the form 母音：(A) or 子音：(tS)")
                             .arg(p.text(row, QStringLiteral("descript"))));
            }
        }
        // jwords appears twice because it carries P and S unit codes in separate columns.
        const struct {
            QChar prefix;
            const char* table;
            const char* column;
        } itemTables[] = {{u'E', "beginner", "unitcode"},
                          {u'P', "jwords", "P_UNIT"},
                          {u'K', "kk_reco", "unitcode"},
                          {u'S', "jwords", "S_UNIT"}};
        for (const auto& it : itemTables) {
            const TsvTable& t = table(it.table);
            // A missing item table is skipped in both directions, so its units are not reported as
            // empty.
            if (!t.present || t.header.isEmpty())
                continue;
            QSet<QString> used;
            for (const TsvRow& row : t.rows) {
                const QString code = t.text(row, QString::fromLatin1(it.column));
                if (code.isEmpty())
                    continue;
                used.insert(code);
                // A code must match the table's prefix as well as exist: P_UNIT "E01" is a fault
                // even when E01 is a unit.
                if (!code.startsWith(it.prefix) || !m_units.contains(code))
                    fault(t.path, row.line,
                          QStringLiteral("%1 \"%2\" is not a %3 unit of p_unit")
                              .arg(QString::fromLatin1(it.column), code, QString(it.prefix)));
            }
            // An empty unit is reported at its own p_unit line, not in the item table.
            for (auto u = m_units.constBegin(); u != m_units.constEnd(); ++u)
                if (u.key().startsWith(it.prefix) && !used.contains(u.key()))
                    fault(p.path, u.value(),
                          QStringLiteral("unit %1 has no items in %2.tsv (%3)")
                              .arg(u.key(), QString::fromLatin1(it.table), QString::fromLatin1(it.column)));
        }
    }

    void checkWords()
    {
        const TsvTable& j = table("jwords");
        const TsvTable& v = table("vowels_sound");
        const QSet<QString> vowelPairs = SoundPairs(v, QStringLiteral("letter_set"), QStringLiteral("sound"));
        QSet<QString> codes;
        const TsvTable& w = table("w_sound");
        for (const TsvRow& row : w.rows)
            codes.insert(w.text(row, QStringLiteral("scode")));
        // Without a usable w_sound, snd_word codes are not compared against it.
        const bool haveCodes = w.present && !w.header.isEmpty();

        QMap<QString, int> words;
        QSet<QString> listedVowels, listedCodes;
        for (const TsvRow& row : j.rows) {
            const QString word = j.text(row, QStringLiteral("word"));
            requireText(j, row, QStringLiteral("word"));
            requireText(j, row, QStringLiteral("phonetic"));
            requireText(j, row, QStringLiteral("meaning"));
            if (!word.isEmpty() && !IsValidRecordingName(word))
                fault(j.path, row.line, QStringLiteral("word \"%1\" cannot name a recording file").arg(word));
            // The word is its recording's name and is looked up with a
            // case-blind '=': two spellings differing in case would collide.
            duplicate(j, row, words, word.toLower(), QStringLiteral("word \"%1\"").arg(word));
            // The word's phonetic column is checked with true and pri_kk with false.
            checkTranscription(j, row, QStringLiteral("phonetic"), true);
            checkTranscription(j, row, QStringLiteral("pri_kk"), false);

            const Cell pc = j.cell(row, QStringLiteral("pri_char"));
            const Cell pk = j.cell(row, QStringLiteral("pri_kk"));
            const bool listedUnderVowel = pc && pk;
            // pri_char and pri_kk go together: one set without the other is a fault, and only both
            // set lists the word under a vowel.
            if (bool(pc) != bool(pk)) {
                fault(j.path, row.line, QStringLiteral("pri_char and pri_kk must both be \\N or both be set"));
            } else if (listedUnderVowel) {
                const QString pair = SoundPair(*pc, *pk);
                listedVowels.insert(pair);
                // Skipped when vowels_sound has no header; the pair is still recorded for the
                // warnings below.
                if (!v.header.isEmpty() && !vowelPairs.contains(pair))
                    fault(j.path, row.line,
                          QStringLiteral("pri_char \"%1\" with pri_kk \"%2\" matches no vowels_sound row exactly")
                              .arg(*pc, *pk));
            }

            const QString sndWord = j.text(row, QStringLiteral("snd_word"));
            // snd_word holds space-separated codes, such as "C01 C05"; extra spaces are ignored.
            const QStringList wordCodes = sndWord.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            for (const QString& c : wordCodes) {
                listedCodes.insert(c);
                if (haveCodes && !codes.contains(c))
                    fault(j.path, row.line, QStringLiteral("snd_word code \"%1\" is not an scode of w_sound").arg(c));
            }
            // Every word must appear under a vowel or a consonant code.
            if (!listedUnderVowel && wordCodes.isEmpty())
                fault(j.path, row.line,
                      QStringLiteral("word \"%1\" is listed under no vowel (pri_char) and no consonant (snd_word)")
                          .arg(word));
        }
        // The warnings about sounds with no words need jwords to be present with a header.
        if (!j.present || j.header.isEmpty())
            return;
        // Warnings rather than faults: a sound without words is allowed but noted.
        for (const TsvRow& row : v.rows) {
            const QString pair = SoundPair(v.text(row, QStringLiteral("letter_set")), v.text(row, QStringLiteral("sound")));
            if (!listedVowels.contains(pair))
                warn(v.path, row.line,
                     QStringLiteral("no word is listed under letter set \"%1\" with sound \"%2\"")
                         .arg(v.text(row, QStringLiteral("letter_set")), v.text(row, QStringLiteral("sound"))));
        }
        for (const TsvRow& row : w.rows) {
            const QString code = w.text(row, QStringLiteral("scode"));
            if (!listedCodes.contains(code))
                warn(w.path, row.line, QStringLiteral("no word has sound code %1 in snd_word").arg(code));
        }
    }

    // An empty mp3 passes here; only a non-empty name is checked for use as a file name.
    void checkItems()
    {
        const TsvTable& b = table("beginner");
        for (const TsvRow& row : b.rows) {
            checkTranscription(b, row, QStringLiteral("data2show2"), true);
            const Cell mp3 = b.cell(row, QStringLiteral("mp3"));
            if (mp3 && !mp3->isEmpty() && !IsValidRecordingName(*mp3))
                fault(b.path, row.line, QStringLiteral("mp3 \"%1\" is not a usable file name").arg(*mp3));
        }
    }

    // Each question needs a usable word and four non-empty, distinct options. Repeats compare
    // exact strings: opt3 equal to opt1 gives "opt3 repeats opt1".
    void checkQuestions()
    {
        const TsvTable& k = table("kk_reco");
        for (const TsvRow& row : k.rows) {
            const QString word = k.text(row, QStringLiteral("word"));
            requireText(k, row, QStringLiteral("word"));
            if (!word.isEmpty() && !IsValidRecordingName(word))
                fault(k.path, row.line, QStringLiteral("word \"%1\" cannot name a recording file").arg(word));
            QMap<QString, int> options;
            for (int i = 1; i <= 4; ++i) {
                const QString col = QStringLiteral("opt%1").arg(i);
                requireText(k, row, col);
                checkTranscription(k, row, col, true);
                const QString o = k.text(row, col);
                if (!o.isEmpty() && options.contains(o))
                    fault(k.path, row.line,
                          QStringLiteral("opt%1 repeats opt%2 \"%3\"").arg(i).arg(options.value(o)).arg(o));
                options.insert(o, i);
            }
            bool ok = false;
            const int answer = k.text(row, QStringLiteral("answer")).toInt(&ok);
            // An answer that does not parse as a number is not reported by this check; only
            // numbers outside 1 to 4 are.
            if (ok && (answer < 1 || answer > 4))
                fault(k.path, row.line, QStringLiteral("answer %1 must be 1 to 4").arg(answer));
        }
    }
};

} // namespace

// A fresh TableChecks per call, so m_units never carries over between runs.
void CheckTableForms(const ContentSources& s, QList<Fault>& faults) { TableChecks(s, faults).run(); }
