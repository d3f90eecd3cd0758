#pragma once
#include <QString>

// True when the content database at path can be trusted to answer queries: an
// SQLite file (or an Access file that imports into one) that is whole, passes
// SQLite's own quick check and holds at least one table. A database cut short
// by a kill or a full disk fails here instead of at every query.
bool CheckDatabaseIntegrity(const QString& path, QString* why = nullptr);
