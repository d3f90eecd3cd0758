/*
 * Runs one SQL query to completion and keeps every row in memory for cursor-style reads. The
 * connection string gives a database path. SqliteFileFor turns that into an SQLite file, importing
 * a Jet or ACE file into a cached ".sqlite" file beside it. The query runs on a read-only
 * SqliteConnection under a QueryDeadline. Any error, timeout or excess of rows leaves the set not
 * open and empty. The accessors read the current row and treat the end of the data as null.
 */
#include "RecordSet.h"

#include "JetImport.h"
#include "QueryDeadline.h"
#include "SqliteConnection.h"
#include "app/AppValues.h"
#include "app/ConnectionString.h"
#include "app/RegularFile.h"
#include "app/Text.h"
#include "app/Trace.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

bool IsJetDatabase(const QString& path)
{
    QFile f;
    if (!OpenRegularFile(f, path))
        return false;
    const QByteArray head = f.read(32);
    // The engine name sits at bytes 4 to 18 of the header; a file shorter than that compares
    // unequal and is taken as SQLite.
    return head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB";
}

QString SqliteFileFor(const QString& databasePath, QString* error)
{
    if (!QFileInfo::exists(databasePath)) {
        if (error)
            *error = QStringLiteral("database file not found: ") + databasePath;
        return QString();
    }
    // SQLite opens the file itself, and would wait for ever on a FIFO.
    if (!IsRegularFile(databasePath)) {
        if (error)
            *error = QStringLiteral("database is not a regular file: ") + databasePath;
        return QString();
    }
    if (!IsJetDatabase(databasePath))
        return databasePath;
    const QString cache = databasePath + QStringLiteral(".sqlite");
    const QFileInfo cacheInfo(cache);
    // The cache is reused only if it is at least as new as the source; otherwise the import writes
    // it again.
    if (IsRegularFile(cache) && cacheInfo.lastModified() >= QFileInfo(databasePath).lastModified())
        return cache;
    QString why;
    if (!ImportJetToSqlite(databasePath, cache, &why)) {
        if (error)
            *error = why;
        return QString();
    }
    return cache;
}

RecordSet::RecordSet(const QString& sql) { open(sql, App().ConnectionString); }

RecordSet::RecordSet(const QString& sql, const QString& connectionString) { open(sql, connectionString); }

void RecordSet::open(const QString& sql, const QString& connectionString)
{
    Trace::sql(sql);
    const QString file = SqliteFileFor(DatabasePathFromConnectionString(connectionString), &m_error);
    if (file.isEmpty())
        return;

    // "rs" is only the purpose part of the connection name; the counter keeps names distinct.
    const SqliteConnection connection(file, SqliteConnection::Access::ReadOnly, QStringLiteral("rs"));
    if (!connection.isOpen()) {
        m_error = connection.error();
        return;
    }
    // Declared between the connection and the query, so teardown ends the query, then removes the
    // handler, then closes the connection.
    const QueryDeadline deadline(connection.database());
    QSqlQuery query(connection.database());
    query.setForwardOnly(true);
    if (!query.exec(sql)) {
        m_error = query.lastError().text();
    } else {
        // Reading stops one row past the limit: with kMaxQueryRows at 100000, a larger result
        // stops after row 100001, and size > limit flags it without fetching the rest.
        while (m_rows.size() <= kMaxQueryRows && query.next())
            m_rows.push_back(query.record());
        // A statement interrupted midway ends its rows as if complete: only
        // its error tells, and a partial answer must not pass.
        if (query.lastError().isValid())
            m_error = query.lastError().text();
        else if (deadline.expired())
            m_error = QStringLiteral("the query ran past its time limit");
        else if (m_rows.size() > kMaxQueryRows)
            m_error = QStringLiteral("the query brought more than %1 rows").arg(kMaxQueryRows);
        // Rows are kept only when no check above set an error.
        m_open = m_error.isEmpty();
        if (!m_open)
            m_rows.clear();
    }
}

bool RecordSet::HasField(const QString& name) const
{
    // EndOfData is checked first so the current row is never read past the end.
    return !EndOfData() && m_rows[m_row].indexOf(name) >= 0;
}

QVariant RecordSet::Value(const QString& name) const
{
    if (EndOfData())
        return QVariant();
    return m_rows[m_row].value(name);
}

bool RecordSet::IsNull(const QString& name) const
{
    if (EndOfData())
        return true;
    const int at = m_rows[m_row].indexOf(name);
    // A column that is absent from the row counts as null.
    return at < 0 || m_rows[m_row].isNull(at);
}

QString RecordSet::Text(const QString& name) const
{
    // Null and absent fields both read as an empty string.
    return IsNull(name) ? QString() : Value(name).toString();
}

QString RecordSet::Trimmed(const QString& name) const
{
    return TrimBlanks(Text(name));
}
