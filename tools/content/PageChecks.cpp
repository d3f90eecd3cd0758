#include "ContentCheckFamily.h"

#include "ContentCheck.h"
#include "codecs/RulePageCodec.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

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
    }

private:
    void checkRulePages()
    {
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
            const QString htm = QFileInfo(file).completeBaseName();
            if (!referenced.contains(htm))
                warn(path, 0, QStringLiteral("no sound row names this page (htm \"%1\")").arg(htm));
            const std::optional<QString> page = ReadUtf8File(path, &m_faults);
            if (!page) {
                fault(path, 0, QStringLiteral("cannot read the page"));
                continue;
            }
            checkBig5Lines(path, *page);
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
        }
    }

    void checkBig5Lines(const QString& path, const QString& text)
    {
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            QString bad;
            if (!IsBig5Encodable(lines.at(i), &bad))
                fault(path, i + 1,
                      QStringLiteral("'%1' (U+%2) has no Big5 code")
                          .arg(bad)
                          .arg(uint(bad.toUcs4().value(0)), 4, 16, QChar(u'0')));
        }
    }

    void checkStylesheet()
    {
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
        QMap<QString, QStringList> wordsOfPage;  // htm -> its word table
        collectPageWords(wordsOfPage);
        static const QRegularExpression statement(
            QStringLiteral("<!--\\s*rule:\\s*([a-z]+)\\s+(before|after)\\s+([^;]*?)\\s*(?:;\\s*except:\\s*([^-]*?))?\\s*-->"));
        const QDir rules(m_s.rulesDir);
        for (const QString& file : rules.entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name)) {
            const QString path = rules.filePath(file);
            const std::optional<QString> page = ReadUtf8File(path, nullptr);
            if (!page)
                continue;
            auto matches = statement.globalMatch(*page);
            while (matches.hasNext()) {
                const QRegularExpressionMatch m = matches.next();
                const int line = int(page->left(m.capturedStart()).count(QLatin1Char('\n'))) + 1;
                const QString letters = m.captured(1);
                const bool before = m.captured(2) == QStringLiteral("before");
                const QStringList places = m.captured(3).split(QLatin1Char(' '), Qt::SkipEmptyParts);
                const QStringList except = m.captured(4).split(QLatin1Char(' '), Qt::SkipEmptyParts);
                for (const QString& word : wordsOfPage.value(QFileInfo(file).completeBaseName())) {
                    if (except.contains(word, Qt::CaseInsensitive) || !word.contains(letters, Qt::CaseInsensitive))
                        continue;
                    if (!ObeysPlacement(word.toLower(), letters, before, places))
                        fault(path, line,
                              QStringLiteral("example \"%1\" breaks the rule \"%2 %3 %4\" (add it to except: if "
                                             "the page says why)")
                                  .arg(word, letters, m.captured(2), places.join(QLatin1Char(' '))));
                }
            }
        }
    }

    static bool ObeysPlacement(const QString& word, const QString& letters, bool before, const QStringList& places)
    {
        static const QString vowels = QStringLiteral("aeiouy");
        for (qsizetype at = word.indexOf(letters); at >= 0; at = word.indexOf(letters, at + 1)) {
            const qsizetype n = before ? at + letters.size() : at - 1;
            const bool edge = n < 0 || n >= word.size();
            for (const QString& place : places) {
                if (place == QStringLiteral("end") || place == QStringLiteral("start")) {
                    if (edge)
                        return true;
                } else if (edge) {
                    continue;
                } else if (place == QStringLiteral("consonant")) {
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

    // The words the word table of each rule page lists, found as the lesson
    // browser finds them: vowels by letter set and sound, consonants by code.
    void collectPageWords(QMap<QString, QStringList>& out)
    {
        const TsvTable& j = table("jwords");
        const TsvTable& v = table("vowels_sound");
        for (const TsvRow& row : v.rows) {
            const QString ls = v.text(row, QStringLiteral("letter_set"));
            const QString snd = v.text(row, QStringLiteral("sound"));
            for (const TsvRow& w : j.rows)
                if (j.text(w, QStringLiteral("pri_char")) == ls && j.text(w, QStringLiteral("pri_kk")) == snd)
                    out[v.text(row, QStringLiteral("htm"))] << j.text(w, QStringLiteral("word"));
        }
        const TsvTable& c = table("consonants_sound");
        const TsvTable& ws = table("w_sound");
        for (const TsvRow& row : c.rows) {
            const QString ls = c.text(row, QStringLiteral("letter_set"));
            const QString snd = c.text(row, QStringLiteral("sound"));
            QString code;
            for (const TsvRow& w : ws.rows)
                if (ws.text(w, QStringLiteral("Letter_set")) == ls && ws.text(w, QStringLiteral("kk")) == snd)
                    code = ws.text(w, QStringLiteral("scode"));
            if (code.isEmpty())
                continue;
            for (const TsvRow& w : j.rows)
                if (j.text(w, QStringLiteral("snd_word")).split(QLatin1Char(' ')).contains(code))
                    out[c.text(row, QStringLiteral("htm"))] << j.text(w, QStringLiteral("word"));
        }
    }
};

} // namespace

void CheckRulePages(const ContentSources& s, QList<Fault>& faults) { PageChecks(s, faults).run(); }
