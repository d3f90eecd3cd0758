#include "VoicePhones.h"

#include <gtest/gtest.h>

namespace {

QList<KeyedLine> Map()
{
    QList<KeyedLine> m;
    int line = 0;
    for (const auto& [code, phones] : std::initializer_list<std::pair<const char*, const char*>>{
             {"YI", "ay"}, {"tS", "ch"}, {"Y", "aa"}, {"t", "t"}, {"S", "sh"}, {"h", "hh"}, {"w", "w"},
             {"E", "eh"}, {"n", "n"}, {"L", "ax l"}, {"p", "p"}, {"A", "ae"}, {"I", "ih"}})
        m.append({++line, QString::fromLatin1(code), QString::fromLatin1(phones), QString()});
    return m;
}

QStringList P(const char* phones) { return QString::fromLatin1(phones).split(' ', Qt::SkipEmptyParts); }

TEST(VoicePhones, LongestCodeWinsAndMarksCarryNoPhone)
{
    EXPECT_EQ(KkToVoicePhones(Map(), QStringLiteral("(tSYIt)")), P("ch ay t"));
    EXPECT_EQ(KkToVoicePhones(Map(), QStringLiteral("(5ApL)")), P("ae p ax l"));
    EXPECT_EQ(KkToVoicePhones(Map(), QStringLiteral("(Yt  Yt)")), P("aa t aa t"));
    QString unmapped;
    EXPECT_FALSE(KkToVoicePhones(Map(), QStringLiteral("(tSIx)"), &unmapped));
    EXPECT_EQ(unmapped, QStringLiteral("x"));
}

TEST(VoicePhones, SameSpokenFormForgivesOnlyWeakVowelSpellings)
{
    const struct {
        const char* voice;
        const char* kk;
        bool same;
    } cases[] = {
        {"pau hh w eh n pau", "hh w eh n", true},
        {"pau w eh n pau", "hh w eh n", false},           // the [h] of when is missing
        {"y uw s", "y uw z", false},                      // use the noun for use the verb
        {"hh ae p iy", "hh ae p ih", true},               // final weak [ɪ]
        {"r ey d iy ow", "r ey d ih ow", true},           // [ɪ] before a vowel
        {"s iy t", "s ih t", false},                      // seat is not sit
        {"p aa k ax t", "p aa k ih t", true},             // unstressed schwa for [ɪ]
        {"k ah t", "k ih t", false},                      // cut is not kit
        {"ih r", "iy r", true},                           // ear: vowels before r
        {"m ao r", "m ow r", false},                      // more: [or], not the [ɔr] of fork
        {"d aa g", "d ao g", false},                      // the page shows [ɔ]
        {"k ae t", "k ae t s", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SameSpokenForm(P(c.voice), P(c.kk)), c.same) << c.voice << " / " << c.kk;
}

} // namespace
