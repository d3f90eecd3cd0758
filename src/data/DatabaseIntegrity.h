#pragma once
#include <QString>

// True when the content database at path can be trusted to answer queries: an
// SQLite file (or an Access file that imports into one) that is whole, passes
// SQLite's own quick check and holds the tables and columns the program reads,
// as tables (not views). A database cut short by a kill or a full disk, or
// one of another shape, fails here instead of at every query.
bool CheckDatabaseIntegrity(const QString& path, QString* why = nullptr);
