#include "DatabaseIntegrity.h"

#include "ContentSchema.h"
#include "QueryDeadline.h"
#include "RecordSet.h"
#include "SqliteConnection.h"
#include "app/Failure.h"
#include "app/RegularFile.h"

#include <QFile>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QtEndian>

namespace {

// Reads size bytes from at as one big-endian number, the byte order of SQLite's header fields. For
// example, bytes 0x10 0x00 at offset 16 give 4096. The caller keeps at + size within bytes and
// size at most 4.
quint32 BigEndianAt(const QByteArray& bytes, int at, int size)
{
    quint32 v = 0;
    for (int i = 0; i < size; ++i)
        v = (v << 8) | quint8(bytes[at + i]);
    return v;
}

// The header states the database's size in pages; a shorter file was cut.
bool WholeSqliteFile(const QString& path, QString* why)
{
    QFile f;
    if (!OpenRegularFile(f, path))
        return Fail(why, QStringLiteral("cannot read ") + path);
    const QByteArray head = f.read(100);
    if (head.size() < 100 || !head.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return Fail(why, QStringLiteral("not an SQLite database: ") + path);
    // The page size sits at offset 16 in two bytes, and 65536 does not fit there, so SQLite stores
    // it as 1.
    quint64 pageSize = BigEndianAt(head, 16, 2);
    if (pageSize == 1)
        pageSize = 65536;
    const quint32 pages = BigEndianAt(head, 28, 4);
    // The page count at offset 28 counts only when the change counter at 24 equals the number at
    // 92 and the count is not zero. Otherwise the length test is skipped and the file passes this
    // step.
    const bool pagesValid = BigEndianAt(head, 24, 4) == BigEndianAt(head, 92, 4) && pages > 0;
    // With 4096-byte pages and 10 pages the file needs 40960 bytes, so a 32768-byte file fails.
    // The product is taken in 64 bits and cannot overflow.
    if (pagesValid && quint64(f.size()) < pageSize * pages)
        return Fail(why, QStringLiteral("%1 is cut short: %2 of %3 bytes").arg(path).arg(f.size()).arg(pageSize * pages));
    return true;
}

// Every table the program reads is a table (a view under its name could
// recurse without end, or stand for anything) with every column it reads.
bool HoldsContentSchema(const QSqlDatabase& db, QString* why)
{
    QSqlQuery query(db);
    for (const TableSpec& table : ContentTables()) {
        // With collate nocase, a stored name that differs only in case still matches; the type
        // column tells a table from a view.
        query.prepare(QStringLiteral("select type from sqlite_master where type in ('table', 'view') and name = ? collate nocase"));
        query.addBindValue(table.name);
        if (!query.exec() || !query.next())
            return Fail(why, QStringLiteral("table %1 is missing").arg(table.name));
        if (query.value(0).toString() != QLatin1String("table"))
            return Fail(why, QStringLiteral("%1 is a %2, not a table").arg(table.name, query.value(0).toString()));
        // Ends the previous result before the query is prepared again.
        query.finish();
        query.prepare(QStringLiteral("select name from pragma_table_info(?)"));
        query.addBindValue(table.name);
        if (!query.exec())
            return Fail(why, QStringLiteral("cannot read the columns of ") + table.name);
        QSet<QString> present;
        while (query.next())
            present.insert(query.value(0).toString().toLower());
        for (const ColumnSpec& column : table.columns)
            if (!present.contains(column.name.toLower()))
                return Fail(why, QStringLiteral("table %1 has no column %2").arg(table.name, column.name));
    }
    return true;
}
}

bool CheckDatabaseIntegrity(const QString& path, QString* why)
{
    QString error;
    const QString file = SqliteFileFor(path, &error);
    if (file.isEmpty())
        return Fail(why, error);
    if (!WholeSqliteFile(file, why))
        return false;

    const SqliteConnection connection(file, SqliteConnection::Access::ReadOnly, QStringLiteral("check"));
    if (!connection.isOpen())
        return Fail(why, connection.error());
    const QueryDeadline deadline(connection.database());
    QSqlQuery query(connection.database());
    // The first row of quick_check is "ok" when it finds nothing wrong; otherwise it describes the
    // first problem.
    if (!query.exec(QStringLiteral("PRAGMA quick_check")) || !query.next())
        return Fail(why, QStringLiteral("quick check failed: ") + query.lastError().text());
    if (query.value(0).toString() != QLatin1String("ok"))
        return Fail(why, QStringLiteral("quick check: ") + query.value(0).toString());
    // A file with no tables at all gets its own message here.
    if (!query.exec(QStringLiteral("select count(*) from sqlite_master where type = 'table'")) || !query.next()
        || query.value(0).toInt() == 0)
        return Fail(why, QStringLiteral("the database holds no table"));
    query.finish();
    return HoldsContentSchema(connection.database(), why);
}
