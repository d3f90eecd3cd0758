/*
 * Shared reporting helpers for the check families, plus free functions that key sound rows and map
 * rule pages to their words. The helpers append to the fault list held by CheckFamily and read
 * cells by column name, so a column missing from the header yields no fault here. WordsOfPages
 * joins the jwords table with the vowel sound table by letter set and sound, and with the
 * consonant sound table through the scode that w_sound gives each letter set and sound.
 */
#include "ContentCheckFamily.h"

#include <QRegularExpression>

void CheckFamily::requireText(const TsvTable& t, const TsvRow& row, const QString& column)
{
    const Cell c = t.cell(row, column);
    // A Null cell (\N) or an unknown column passes; only present but empty text is a fault.
    if (c && c->isEmpty())
        fault(t.path, row.line, QStringLiteral("%1 is empty").arg(column));
}

void CheckFamily::duplicate(const TsvTable& t, const TsvRow& row, QMap<QString, int>& seen, const QString& key,
               const QString& what)
{
    // Empty keys are never recorded, so blank cells never clash with one another.
    if (key.isEmpty())
        return;
    const auto it = seen.constFind(key);
    // The map keeps the line of the first occurrence, so every later repeat points back to that
    // same line.
    if (it != seen.constEnd())
        fault(t.path, row.line, QStringLiteral("duplicate %1 (first on line %2)").arg(what).arg(*it));
    else
        seen.insert(key, row.line);
}

void CheckFamily::checkTranscription(const TsvTable& t, const TsvRow& row, const QString& column, bool bracketed)
{
    const Cell c = t.cell(row, column);
    if (!c || c->isEmpty())
        return;
    const QString v = *c;
    if (bracketed) {
        const bool round = v.startsWith(QLatin1Char('(')) && v.endsWith(QLatin1Char(')'));
        const bool square = v.startsWith(QLatin1Char('[')) && v.endsWith(QLatin1Char(']'));
        // Both ends must use one bracket kind and something must sit between them: "()" and "(a]"
        // fail, "(a)" passes.
        if (!(round || square) || v.size() < 3)
            fault(t.path, row.line,
                  QStringLiteral("%1 \"%2\" must be a transcription in brackets, e.g. (5Apl)").arg(column, v));
    } else if (v.contains(QRegularExpression(QStringLiteral("[()\\[\\]]")))) {
        fault(t.path, row.line,
              QStringLiteral("%1 \"%2\" is a bare sound and takes no brackets").arg(column, v));
    }
    // Glyphs are checked even after a bracket fault, and every character but the space goes
    // through, brackets included, so each needs its own line in glyphs.tsv.
    checkGlyphs(t.path, row.line, column, v);
}

void CheckFamily::checkGlyphs(const QString& file, int line, const QString& what, const QString& transcription)
{
    // Each bad character is reported once per transcription: "a::" gives a single fault for ':'.
    QSet<QChar> reported;
    for (QChar ch : transcription) {
        if (ch == QLatin1Char(' ') || reported.contains(ch))
            continue;
        // The coding has a length mark, but KK marks no length: [i] and
        // [ɪ] are told apart by their symbols.
        if (ch == QLatin1Char(':')) {
            reported.insert(ch);
            fault(file, line,
                  QStringLiteral("%1 \"%2\": KK uses no length mark ':'").arg(what, transcription));
            continue;
        }
        if (!m_s.glyph(ch)) {
            reported.insert(ch);
            fault(file, line,
                  QStringLiteral("%1 \"%2\": character '%3' has no glyph in glyphs.tsv")
                      .arg(what, transcription, QString(ch)));
        }
    }
}

// The tab keeps the parts apart, so "ab"+"c" and "a"+"bc" give different keys as long as neither
// holds a tab.
QString SoundPair(const QString& letterSet, const QString& sound) { return letterSet + QLatin1Char('\t') + sound; }

QSet<QString> SoundPairs(const TsvTable& t, const QString& letterSetColumn, const QString& soundColumn)
{
    QSet<QString> out;
    for (const TsvRow& row : t.rows)
        out.insert(SoundPair(t.text(row, letterSetColumn), t.text(row, soundColumn)));
    return out;
}

// Drops 5, 7, 9, the space and both bracket kinds: "(5Apl)" and "[Apl]" both give "Apl".
QString Heard(const QString& kk)
{
    QString out;
    for (QChar c : kk)
        if (!QStringLiteral("579 ()[]").contains(c))
            out += c;
    return out;
}

QMap<QString, QStringList> WordsOfPages(const ContentSources& s)
{
    QMap<QString, QStringList> out;
    const TsvTable& j = s.table(QStringLiteral("jwords"));
    const TsvTable& v = s.table(QStringLiteral("vowels_sound"));
    // A word belongs to a vowel page when its pri_char equals the row's letter_set and its pri_kk
    // equals the row's sound; every row is compared with every word.
    for (const TsvRow& row : v.rows) {
        const QString ls = v.text(row, QStringLiteral("letter_set"));
        const QString snd = v.text(row, QStringLiteral("sound"));
        for (const TsvRow& w : j.rows)
            if (j.text(w, QStringLiteral("pri_char")) == ls && j.text(w, QStringLiteral("pri_kk")) == snd)
                out[v.text(row, QStringLiteral("htm"))] << j.text(w, QStringLiteral("word"));
    }
    const TsvTable& c = s.table(QStringLiteral("consonants_sound"));
    const TsvTable& ws = s.table(QStringLiteral("w_sound"));
    for (const TsvRow& row : c.rows) {
        const QString ls = c.text(row, QStringLiteral("letter_set"));
        const QString snd = c.text(row, QStringLiteral("sound"));
        QString code;
        // If several w_sound rows match, the scode of the last one wins.
        for (const TsvRow& w : ws.rows)
            if (ws.text(w, QStringLiteral("Letter_set")) == ls && ws.text(w, QStringLiteral("kk")) == snd)
                code = ws.text(w, QStringLiteral("scode"));
        // A consonant row whose letter set and sound have no scode adds no words, and a page that
        // gains no words gets no entry at all.
        if (code.isEmpty())
            continue;
        // snd_word is split on single spaces; a word joins the page when any of its codes equals
        // this one.
        for (const TsvRow& w : j.rows)
            if (j.text(w, QStringLiteral("snd_word")).split(QLatin1Char(' ')).contains(code))
                out[c.text(row, QStringLiteral("htm"))] << j.text(w, QStringLiteral("word"));
    }
    return out;
}
