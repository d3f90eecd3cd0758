/*
 * Gives each object its own named Qt SQLite connection, opened by the constructor, closed and
 * removed by the destructor; the counter makes every name distinct.
 */
#include "SqliteConnection.h"

#include <QAtomicInteger>
#include <QSqlError>

SqliteConnection::SqliteConnection(const QString& file, Access access, const QString& purpose)
{
    static QAtomicInteger<quint64> counter;
    // A relaxed atomic fetch-and-add is enough for uniqueness across threads: purpose "rs" gives
    // names ending "-rs-0", "-rs-1", and so on.
    m_name = QStringLiteral("varnelo-%1-%2").arg(purpose).arg(counter.fetchAndAddRelaxed(1));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(file);
    if (access == Access::ReadOnly)
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    m_open = db.open();
    if (!m_open)
        m_error = db.lastError().text();
}

SqliteConnection::~SqliteConnection()
{
    {
        // The inner scope drops the local QSqlDatabase before removeDatabase, which expects no
        // copies of the connection to be held.
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}
