// The Access import: a content database file with any bytes in it must be
// imported or refused with an error, never crash the program.
#include "FuzzSupport.h"
#include "data/JetImport.h"

#include <QCoreApplication>
#include <QFile>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_jet_import";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);  // the SQLite driver needs one

    const QString jet = FuzzScratch().filePath(QStringLiteral("vrnbase.mdb"));
    const QString cache = FuzzScratch().filePath(QStringLiteral("vrnbase.sqlite"));
    QFile::remove(cache);
    {
        QFile file(jet);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    QString error;
    if (!ImportJetToSqlite(jet, cache, &error))
        FUZZ_CHECK(!error.isEmpty() && !QFile::exists(cache));
    return 0;
}
