#include "VersionRules.h"

#include "BuildConfig.h"
#include "app/RegularFile.h"
#include "app/Text.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringList>
#include <algorithm>

namespace {
// The parts with leading zeros dropped, so that equal numbers have equal
// texts; or no parts at all when one is not a decimal number.
QStringList NumericParts(const QString& version)
{
    // Answers of the service may come with blanks or a line end around the
    // version (" 3.0.0 ", "2.1.0\r\n"); they are no part of it.
    QStringList parts = version.trimmed().split(QLatin1Char('.'));
    for (QString& part : parts) {
        if (part.isEmpty())
            return {};
        for (const QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return {};
        qsizetype zeros = 0;
        while (zeros < part.size() - 1 && part.at(zeros) == QLatin1Char('0'))
            ++zeros;
        part.remove(0, zeros);
    }
    return parts;
}

// Compares two parts of any length without converting them, so an absurdly
// long part cannot overflow into a small number.
int CompareParts(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

int CompareVersions(const QString& a, const QString& b)
{
    QStringList pa = NumericParts(a);
    QStringList pb = NumericParts(b);
    if (pa.isEmpty())
        pa = {QStringLiteral("0")};
    if (pb.isEmpty())
        pb = {QStringLiteral("0")};
    const qsizetype n = std::max(pa.size(), pb.size());
    for (qsizetype i = 0; i < n; ++i) {
        const QString x = i < pa.size() ? pa.at(i) : QStringLiteral("0");
        const QString y = i < pb.size() ? pb.at(i) : QStringLiteral("0");
        if (const int c = CompareParts(x, y); c != 0)
            return c < 0 ? -1 : 1;
    }
    return 0;
}
}

bool IsNewerVersion(const QString& candidate, const QString& current)
{
    return CompareVersions(candidate, current) > 0;
}

bool IsSameVersion(const QString& a, const QString& b)
{
    return CompareVersions(a, b) == 0;
}

QString GetUpdateKind(const QString& version)
{
    const qsizetype dot = version.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return QString();
    const qsizetype next = version.indexOf(QLatin1Char('.'), dot + 1);
    const QString minor = version.mid(dot + 1, next < 0 ? -1 : next - dot - 1);
    if (minor.isEmpty())
        return QString();
    return minor.size() == 1 ? minor : minor.mid(minor.size() - 2, 1);
}

QString ProgramVersion()
{
    return QStringLiteral(VARNELO_PROGRAM_VERSION);
}

std::optional<QString> ReadDataVersionLine(const QString& path)
{
    QFile file;
    if (!OpenRegularFile(file, path))
        return std::nullopt;
    QByteArray line = file.readLine();
    // The line end goes before the blanks are trimmed: "2.1 \r\n" is "2.1".
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    QStringDecoder big5("Big5");
    return TrimBlanks(big5.decode(line));
}
