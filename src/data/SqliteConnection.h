#pragma once
#include <QSqlDatabase>
#include <QString>

// A Qt SQL connection of its own to one SQLite file, for as long as the object
// lives. Every connection gets a name no other has, so connections made at
// the same time (nested, or on other threads) never share one, and the name
// is closed and given back on the way out. Queries on it must end first:
// declare them after the connection.
class SqliteConnection {
public:
    enum class Access { ReadOnly, ReadWrite };

    // purpose names the connection for debugging ("record-set", "check", ...).
    SqliteConnection(const QString& file, Access access, const QString& purpose);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    bool isOpen() const { return m_open; }
    // Why it did not open; empty when it did.
    QString error() const { return m_error; }
    QSqlDatabase database() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
    bool m_open = false;
    QString m_error;
};
