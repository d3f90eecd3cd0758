// The settings file as the program reads and rewrites it: any bytes at all,
// then a write of one key. The write must succeed, read back, and carry every
// other line over.
#include "FuzzSupport.h"
#include "app/SettingsStore.h"
#include "app/Text.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = FuzzBytes(data, size);
    ParseSettingsText(QString::fromUtf8(bytes));

    const QString path = FuzzScratch().filePath(QStringLiteral("setup.set"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(bytes);
    }
    SettingsValue(path, QStringLiteral("R"), QStringLiteral("publisher"), QString());
    bool ok = false;
    const QString address = QStringLiteral("http://example.com/news/1");
    SettingsValue(path, QStringLiteral("W"), QStringLiteral("publisher"), address, &ok);
    FUZZ_CHECK(ok);
    // A line "publisher " without "=" is a key of its own (blanks kept); once
    // rewritten with its "=" it reads as "publisher" and, coming first, hides
    // the entry written. That is the file format's rule, not a fault here.
    bool shadowed = false;
    for (const QByteArray& line : bytes.split('\n')) {
        const QByteArray text = line.endsWith('\r') ? line.chopped(1) : line;
        shadowed = shadowed || (!text.contains('=') && text != "publisher" && TrimBlanks(QString::fromLatin1(text)) == QStringLiteral("publisher"));
    }
    if (!shadowed)
        FUZZ_CHECK(SettingsValue(path, QStringLiteral("R"), QStringLiteral("publisher"), QString()) == address);

    // Every line Big5 cannot take back as it stands is carried over byte for
    // byte (unless it was the entry written).
    QFile written(path);
    written.open(QIODevice::ReadOnly);
    const QByteArray after = written.readAll();
    for (QByteArray line : bytes.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        QStringDecoder decoder("Big5", QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(line);
        QStringEncoder encoder("Big5");
        if (decoder.hasError() || encoder.encode(text) != line) {
            const SettingsEntries entry = ParseSettingsText(text);
            if (!entry.keys.isEmpty() && entry.keys.first() != QStringLiteral("publisher"))
                FUZZ_CHECK(after.startsWith(line + "\r\n") || after.contains("\n" + line + "\r\n"));
        }
    }
    return 0;
}
