/*
 * Checks the rule pages (the *.html files in the rules folder), the rule-page stylesheet and the
 * transcriptions in P unit titles, reporting faults and warnings with a path and a 1-based line (0
 * for a whole file). run calls the checks in order. checkRulePages is the only one that reports an
 * unreadable page; forEachPage skips such pages for the later checks. Page-to-table links go
 * through a page's base name: it is matched against the htm column of the sound tables and used as
 * the key into WordsOfPages.
 */
#include "ContentCheckFamily.h"

#include "ContentCheck.h"
#include "codecs/RulePageCodec.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <functional>

namespace {

// Rule pages, the stylesheet and the unit titles the rule renderer draws.
class PageChecks : public CheckFamily {
public:
    using CheckFamily::CheckFamily;

    void run()
    {
        checkRulePages();
        checkStylesheet();
        checkUnitTitles();
        checkRuleStatements();
        checkRuleText();
    }

private:
    void checkRulePages()
    {
        // Collects the htm values of both sound tables. A page named by none of them only gets a
        // warning.
        QSet<QString> referenced;
        for (const char* name : {"vowels_sound", "consonants_sound"}) {
            const TsvTable& t = table(name);
            for (const TsvRow& row : t.rows)
                referenced.insert(t.text(row, QStringLiteral("htm")));
        }
        const QDir rules(m_s.rulesDir);
        const QStringList pages = rules.entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
        for (const QString& file : pages) {
            const QString path = rules.filePath(file);
            // completeBaseName removes only the last suffix, so "a.b.html" is looked up as "a.b".
            const QString htm = QFileInfo(file).completeBaseName();
            if (!referenced.contains(htm))
                warn(path, 0, QStringLiteral("no sound row names this page (htm \"%1\")").arg(htm));
            // m_faults is passed here and nullptr in forEachPage, so read problems are reported
            // only in this pass.
            const std::optional<QString> page = ReadUtf8File(path, &m_faults);
            if (!page) {
                fault(path, 0, QStringLiteral("cannot read the page"));
                continue;
            }
            checkBig5Lines(path, *page);
            // Both tag tests are exact and case-sensitive substring checks.
            if (!page->contains(QStringLiteral("</head>")))
                fault(path, 0, QStringLiteral("no lower-case </head>: the stylesheet cannot be added"));
            if (!page->contains(QStringLiteral("<body>")))
                fault(path, 0, QStringLiteral("no plain <body> tag: the page margins cannot be set"));
            for (const PageTranscription& tr : TranscriptionsInPage(*page)) {
                if (!tr.closed)
                    fault(path, tr.line,
                          QStringLiteral("transcription \"(%1\" has no closing \")\"").arg(tr.text.left(20)));
                checkGlyphs(path, tr.line, QStringLiteral("transcription"), tr.text);
            }
            checkKkSpans(path, *page);
        }
    }

    static int LineAt(const QString& text, qsizetype at) { return int(text.left(at).count(QLatin1Char('\n'))) + 1; }

    // The stylesheet sizes and lowers the glyphs of a kk span only: a
    // transcription outside one is drawn too big and raised, and a span that
    // wraps other text shifts that text too. The title shows its sound once.
    void checkKkSpans(const QString& path, const QString& page)
    {
        // Non-greedy and matching across lines: a span may wrap lines, and it ends at its first
        // </span>.
        static const QRegularExpression span(QStringLiteral("<span class=\"kk\">(.*?)</span>"),
                                             QRegularExpression::DotMatchesEverythingOption);
        // capturedStart(1) is the page offset of the span's inner text. When the span is whole,
        // that is the offset of its "(", which tr.at gives for the same transcription in the full
        // page. For example, a span starting at offset 100 has its inner text, and so its "(", at
        // 117.
        QSet<qsizetype> wholeSpans;  // offsets of the "(" that fill a span exactly
        for (auto it = span.globalMatch(page); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString inner = m.captured(1);
            const QList<PageTranscription> inside = TranscriptionsInPage(inner);
            // Any space, tag or second transcription inside the span makes the inner text differ
            // from "(" + text + ")".
            if (inside.size() == 1 && inside.first().closed && inner == QLatin1Char('(') + inside.first().text + QLatin1Char(')'))
                wholeSpans.insert(m.capturedStart(1));
            else
                fault(path, LineAt(page, m.capturedStart()),
                      QStringLiteral("a kk span holds \"%1\": it must hold one transcription and nothing else")
                          .arg(inner.left(40)));
        }
        // Every transcription in the page whose "(" does not start a whole span is a fault,
        // including one inside a faulty span.
        for (const PageTranscription& tr : TranscriptionsInPage(page))
            if (!wholeSpans.contains(tr.at))
                fault(path, tr.line,
                      QStringLiteral("transcription (%1) is outside a kk span: it is drawn too big and raised")
                          .arg(tr.text.left(20)));
        static const QRegularExpression title(QStringLiteral("<div class=\"title\">(.*?)</div>"),
                                              QRegularExpression::DotMatchesEverythingOption);
        for (auto it = title.globalMatch(page); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            // A title with zero transcriptions faults just as one with two or more does.
            const int n = int(TranscriptionsInPage(m.captured(1)).size());
            if (n != 1)
                fault(path, LineAt(page, m.capturedStart()),
                      QStringLiteral("the title shows %1 transcriptions; it shows its sound once").arg(n));
        }
    }

    // Ordinary text of a rule page names only words and letter sets the
    // curriculum knows (rule-words.txt lists contrasts and word parts beside
    // them): a stray code such as "kH" for "kn" is a corrupted word.
    void checkRuleText()
    {
        // The known words are stored in lower case, so they match in any case. exact below holds
        // rule words and letter sets as written, so "kn" passes but "KN" does not.
        QSet<QString> words;  // lower case
        const auto addWords = [&](const char* name, const char* column) {
            const TsvTable& t = table(name);
            for (const TsvRow& row : t.rows)
                words.insert(t.text(row, QString::fromLatin1(column)).toLower());
        };
        addWords("jwords", "word");
        addWords("kk_reco", "word");
        QSet<QString> exact(m_s.ruleWords.begin(), m_s.ruleWords.end());  // as written
        for (const char* name : {"vowels_sound", "consonants_sound"}) {
            const TsvTable& t = table(name);
            for (const TsvRow& row : t.rows)
                exact.insert(t.text(row, QStringLiteral("letter_set")));
        }
        static const QRegularExpression comment(QStringLiteral("<!--.*?-->"),
                                                QRegularExpression::DotMatchesEverythingOption);
        static const QRegularExpression kk(QStringLiteral("<span class=\"kk\">.*?</span>"),
                                           QRegularExpression::DotMatchesEverythingOption);
        static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
        // A letter, then letters, apostrophes or underscores, with optional hyphenated parts:
        // "don't" and "well-known" are each one token.
        static const QRegularExpression token(QStringLiteral("[A-Za-z][A-Za-z'_]*(?:-[A-Za-z]+)*"));
        const QMap<QString, QStringList> wordsOfPages = WordsOfPages(m_s);
        forEachPage([&](const QString& file, const QString& path, const QString& page) {
            // Blank out what is not text, keeping the lines where they are.
            QString text = page;
            // Comments go first so that tags inside them vanish with them. Each blanked character
            // becomes a space, and newlines are kept, so offsets in text give the same lines as in
            // page.
            for (const QRegularExpression* re : {&comment, &kk, &tag})
                for (auto it = re->globalMatch(text); it.hasNext();) {
                    const QRegularExpressionMatch m = it.next();
                    for (qsizetype i = m.capturedStart(); i < m.capturedEnd(); ++i)
                        if (text.at(i) != QLatin1Char('\n'))
                            text[i] = QLatin1Char(' ');
                }
            for (auto it = token.globalMatch(text); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                const QString w = m.captured();
                // A lone lower-case letter always passes, while a lone capital must be a known
                // word or an exact entry.
                const bool lowerLetter = w.size() == 1 && w.at(0).isLower();
                // With the hyphens removed, "ice-cream" also passes when "icecream" is a known
                // word.
                if (lowerLetter || exact.contains(w) || words.contains(w.toLower())
                    || words.contains(QString(w).remove(QLatin1Char('-')).toLower()))
                    continue;
                fault(path, LineAt(text, m.capturedStart()),
                      QStringLiteral("\"%1\" is no word or letter set the tables know (a corrupted word? add a "
                                     "contrast or word part to rule-words.txt)")
                          .arg(w));
            }
            // The page's own table words are looked up by its base name; a page with no table gets
            // an empty list.
            checkExamples(path, page, wordsOfPages.value(QFileInfo(file).completeBaseName()));
        });
    }

    // Every rule page that can be read, in name order (reading faults are
    // reported once, by checkRulePages).
    void forEachPage(const std::function<void(const QString& file, const QString& path, const QString& page)>& visit)
    {
        // Pages come in name order; an unreadable page is skipped without a report.
        const QDir rules(m_s.rulesDir);
        for (const QString& file : rules.entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name)) {
            const QString path = rules.filePath(file);
            if (const std::optional<QString> page = ReadUtf8File(path, nullptr))
                visit(file, path, *page);
        }
    }

    // The words a page shows as its examples are words of its own table, so
    // the learner finds them there with their recording.
    void checkExamples(const QString& path, const QString& page, const QStringList& tableWords)
    {
        // [^<]* means an example with markup inside its span does not match and so is not checked.
        static const QRegularExpression example(QStringLiteral("<span class=\"word\">([^<]*)</span>"));
        for (auto it = example.globalMatch(page); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            // Compared case-insensitively; with an empty table list, every example on the page is
            // a fault.
            if (!tableWords.contains(m.captured(1), Qt::CaseInsensitive))
                fault(path, LineAt(page, m.capturedStart()),
                      QStringLiteral("example \"%1\" is not in the page's word table").arg(m.captured(1)));
        }
    }

    void checkBig5Lines(const QString& path, const QString& text)
    {
        // Lines are numbered from 1 in the order of the split.
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            QString bad;
            // The first character without a code is printed as at least four zero-padded
            // lower-case hex digits, for example U+00e9.
            if (!IsBig5Encodable(lines.at(i), &bad))
                fault(path, i + 1,
                      QStringLiteral("'%1' (U+%2) has no Big5 code")
                          .arg(bad)
                          .arg(uint(bad.toUcs4().value(0)), 4, 16, QChar(u'0')));
        }
    }

    void checkStylesheet()
    {
        // A missing stylesheet is a fault, and nothing more is checked for it.
        const std::optional<QString> css = ReadUtf8File(m_s.cssPath, &m_faults);
        if (!css) {
            fault(m_s.cssPath, 0, QStringLiteral("the rule-page stylesheet is missing"));
            return;
        }
        checkBig5Lines(m_s.cssPath, *css);
    }

    // Transcriptions in the P unit titles are drawn with glyphs too.
    void checkUnitTitles()
    {
        const TsvTable& p = table("p_unit");
        // Faults carry the line of the table row, since a title has no page line.
        for (const TsvRow& row : p.rows)
            for (const PageTranscription& tr : TranscriptionsInPage(p.text(row, QStringLiteral("descript"))))
                checkGlyphs(p.path, row.line, QStringLiteral("descript transcription"), tr.text);
    }

    // A rule page may state its rule for the machine as well:
    //   <!-- rule: g before a o u consonant end; except: get gift girl give -->
    // and then every word of its word table that holds the letters obeys it
    // (at least one occurrence of the letters is in the stated place) or is
    // named as an exception.
    void checkRuleStatements()
    {
        const QMap<QString, QStringList> wordsOfPage = WordsOfPages(m_s);
        // Letters must be lower-case ASCII. Places run up to ";" or the end of the comment. The
        // except list stops at the first "-", so an exception word cannot contain one. With the
        // example statement, letters is "g", before is true, places are a, o, u, consonant and
        // end, and four words are exceptions.
        static const QRegularExpression statement(
            QStringLiteral("<!--\\s*rule:\\s*([a-z]+)\\s+(before|after)\\s+([^;]*?)\\s*(?:;\\s*except:\\s*([^-]*?))?\\s*-->"));
        forEachPage([&](const QString& file, const QString& path, const QString& page) {
            auto matches = statement.globalMatch(page);
            while (matches.hasNext()) {
                const QRegularExpressionMatch m = matches.next();
                const int line = LineAt(page, m.capturedStart());
                const QString letters = m.captured(1);
                const bool before = m.captured(2) == QStringLiteral("before");
                const QStringList places = m.captured(3).split(QLatin1Char(' '), Qt::SkipEmptyParts);
                const QStringList except = m.captured(4).split(QLatin1Char(' '), Qt::SkipEmptyParts);
                for (const QString& word : wordsOfPage.value(QFileInfo(file).completeBaseName())) {
                    // Exceptions match in any case. Words without the letters are not judged by
                    // the rule at all.
                    if (except.contains(word, Qt::CaseInsensitive) || !word.contains(letters, Qt::CaseInsensitive))
                        continue;
                    if (!ObeysPlacement(word.toLower(), letters, before, places))
                        fault(path, line,
                              QStringLiteral("example \"%1\" breaks the rule \"%2 %3 %4\" (add it to except: if "
                                             "the page says why)")
                                  .arg(word, letters, m.captured(2), places.join(QLatin1Char(' '))));
                }
            }
        });
    }

    // Tries every occurrence, overlapping ones included, and succeeds as soon as one place fits. n
    // is the index just after the letters for "before" and just before them for "after". For
    // "gate" with g before a, the occurrence is at 0 and n is 1, so mid(1,1) is "a" and the word
    // obeys. For "egg" with only "a", n is 2 ("g") and then 3 (past the end), so no place fits.
    static bool ObeysPlacement(const QString& word, const QString& letters, bool before, const QStringList& places)
    {
        static const QString vowels = QStringLiteral("aeiouy");
        for (qsizetype at = word.indexOf(letters); at >= 0; at = word.indexOf(letters, at + 1)) {
            const qsizetype n = before ? at + letters.size() : at - 1;
            const bool edge = n < 0 || n >= word.size();
            for (const QString& place : places) {
                // "end" and "start" are both met by running off the word on the checked side,
                // whichever side that is.
                if (place == QStringLiteral("end") || place == QStringLiteral("start")) {
                    if (edge)
                        return true;
                } else if (edge) {
                    // Any other place needs a real character at n, so it cannot fit at the edge.
                    continue;
                } else if (place == QStringLiteral("consonant")) {
                    // y counts as a vowel, so a following y is not a consonant.
                    if (word.at(n).isLetter() && !vowels.contains(word.at(n)))
                        return true;
                } else if (place == QStringLiteral("vowel")) {
                    if (vowels.contains(word.at(n)))
                        return true;
                } else if (word.mid(before ? n : n - place.size() + 1, place.size()) == place) {
                    return true;
                }
            }
        }
        return false;
    }
};

} // namespace

// Entry point: one PageChecks over the sources, adding its faults to the given list.
void CheckRulePages(const ContentSources& s, QList<Fault>& faults) { PageChecks(s, faults).run(); }
