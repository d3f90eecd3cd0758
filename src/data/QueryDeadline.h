#pragma once
#include <QSqlDatabase>
#include <chrono>
#include <cstddef>

// The content database is untrusted: a view that recurses without end, or a
// query over a tampered file, could hold the program for ever. Every query on
// it runs under a deadline; past it SQLite interrupts the statement, which
// then fails like any other query.
class QueryDeadline {
public:
    // Arms the deadline on db's connection (an open SQLite one) from now.
    explicit QueryDeadline(const QSqlDatabase& db, std::chrono::milliseconds limit = QueryTimeLimit());
    ~QueryDeadline();
    QueryDeadline(const QueryDeadline&) = delete;
    QueryDeadline& operator=(const QueryDeadline&) = delete;

    bool expired() const;

    // A generous time: real content queries take milliseconds.
    static std::chrono::milliseconds QueryTimeLimit();
    static void SetQueryTimeLimit(std::chrono::milliseconds limit);

private:
    void* m_handle = nullptr;
    std::chrono::steady_clock::time_point m_until;
};

// The most rows a content query may bring: the lists, tables and exercises
// hold hundreds. More is a tampered database, and is a failed query instead
// of a program that fills the memory.
constexpr std::size_t kMaxQueryRows = 100000;
