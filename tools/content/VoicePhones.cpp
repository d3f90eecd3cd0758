/*
 * Turns KK transcriptions into the phones of the recording voice, using the key and value lines of
 * the voice map. It also lists every phone the map can produce and compares two phone lists as a
 * learner would hear them. KkToVoicePhones matches greedily, trying the longest key first, and
 * fails at the first character no key covers. VoicePhoneSet sorts the map's phones together with
 * the pause and the schwa. SameSpokenForm drops pauses, then walks both lists in step and lets a
 * fixed set of weak-vowel pairs stand for each other.
 */
#include "VoicePhones.h"

#include <QSet>

#include <algorithm>
#include <initializer_list>

std::optional<QStringList> KkToVoicePhones(const QList<KeyedLine>& map, const QString& kk, QString* unmapped)
{
    // The length of the longest key bounds how many characters are tried at each position.
    qsizetype longest = 0;
    for (const KeyedLine& m : map)
        longest = std::max(longest, m.key.size());
    QStringList out;
    for (qsizetype i = 0; i < kk.size();) {
        // Characters in this set are skipped and give no phone.
        if (QStringLiteral(" ()[]579:").contains(kk.at(i))) {
            ++i;
            continue;
        }
        bool found = false;
        // Tries the longest slice first, so a two-character key wins over a key equal to its first
        // character. An empty map gives longest 0, so no slice is tried and the first kept
        // character fails.
        for (qsizetype n = std::min(longest, kk.size() - i); n > 0 && !found; --n) {
            const QStringView code = QStringView(kk).mid(i, n);
            for (const KeyedLine& m : map) {
                if (m.key == code) {
                    // A key may stand for several phones, written with blanks between them in its
                    // value.
                    out += m.value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
                    i += n;
                    found = true;
                    break;
                }
            }
        }
        if (!found) {
            if (unmapped)
                *unmapped = kk.at(i);
            return std::nullopt;
        }
    }
    return out;
}

QStringList VoicePhoneSet(const QList<KeyedLine>& map)
{
    // The pause, and the light schwa a consonant said alone is given.
    QSet<QString> set{QStringLiteral("pau"), QStringLiteral("ax")};
    for (const KeyedLine& m : map)
        for (const QString& p : m.value.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            set.insert(p);
    QStringList out(set.begin(), set.end());
    out.sort();
    return out;
}

namespace {

const QSet<QString>& Vowels()
{
    static const QSet<QString> v{"aa", "ae", "ah", "ao", "aw", "ax", "ay", "eh", "er", "ey",
                                 "ih", "iy", "ow", "oy", "uh", "uw"};
    return v;
}

bool Pair(const QString& a, const QString& b, std::initializer_list<const char*> group)
{
    bool ina = false, inb = false;
    for (const char* g : group) {
        ina = ina || a == QLatin1String(g);
        inb = inb || b == QLatin1String(g);
    }
    return ina && inb;
}

} // namespace

bool SameSpokenForm(const QStringList& voice, const QStringList& kk)
{
    QStringList a = voice, b = kk;
    a.removeAll(QStringLiteral("pau"));
    b.removeAll(QStringLiteral("pau"));
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const QString& x = a.at(i);
        const QString& y = b.at(i);
        if (x == y)
            continue;
        // The lookahead is taken from the second list, the KK side, and is empty at the last
        // position. Example: voice hh ae p iy matches KK hh ae p ih at the end, and eh r matches
        // ey r through the r rule.
        const QString next = i + 1 < b.size() ? b.at(i + 1) : QString();
        // The schwa stands for either weak vowel, never [ʌ] for [ɪ].
        if (Pair(x, y, {"ax", "ah"}) || Pair(x, y, {"ax", "ih"}))
            continue;
        // happy, radio: KK writes the weak [ɪ] where the voice says [i].
        if (Pair(x, y, {"ih", "iy"}) && (next.isEmpty() || Vowels().contains(next)))
            continue;
        if (next == QStringLiteral("r")
            && (Pair(x, y, {"ih", "iy"}) || Pair(x, y, {"eh", "ey", "ae"})
                || Pair(x, y, {"uh", "uw"})))
            continue;
        return false;
    }
    return true;
}
