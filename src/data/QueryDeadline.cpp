/*
 * Interrupts SQLite statements that run past a steady-clock deadline by installing a progress
 * handler for the lifetime of a QueryDeadline object. The default limit is one process-wide
 * atomic, 10 seconds at start, that any thread may read or set.
 */
#include "QueryDeadline.h"

#include <QSqlDriver>
#include <QVariant>
#include <atomic>
#include <sqlite3.h>

namespace {
std::atomic<long long> g_limitMs{10000};

// Asked by SQLite every few thousand steps of a statement; true interrupts it.
int PastDeadline(void* until)
{
    // A nonzero return makes SQLite abandon the running statement as interrupted.
    return std::chrono::steady_clock::now() >= *static_cast<std::chrono::steady_clock::time_point*>(until);
}

sqlite3* HandleOf(const QSqlDatabase& db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // Only the Qt SQLite driver hands out a handle of type "sqlite3*"; any other connection gets
    // no handle, and the deadline then interrupts nothing.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}
}

QueryDeadline::QueryDeadline(const QSqlDatabase& db, std::chrono::milliseconds limit)
    : m_until(std::chrono::steady_clock::now() + limit)
{
    sqlite3* handle = HandleOf(db);
    if (!handle)
        return;
    m_handle = handle;
    // SQLite calls the handler every 4000 virtual-machine steps with the address of m_until, so
    // that member must stay put while armed.
    sqlite3_progress_handler(handle, 4000, PastDeadline, &m_until);
}

QueryDeadline::~QueryDeadline()
{
    // Taken off before m_until is destroyed, since the handler still points at it.
    if (m_handle)
        sqlite3_progress_handler(static_cast<sqlite3*>(m_handle), 0, nullptr, nullptr);
}

bool QueryDeadline::expired() const { return std::chrono::steady_clock::now() >= m_until; }

std::chrono::milliseconds QueryDeadline::QueryTimeLimit() { return std::chrono::milliseconds(g_limitMs.load()); }

void QueryDeadline::SetQueryTimeLimit(std::chrono::milliseconds limit) { g_limitMs = limit.count(); }
