#pragma once
#include <QList>
#include <QString>
#include <QStringList>

// The tables of the content database with their columns as the program
// spells them. The one description the content builder creates the database
// from, the content check checks the sources against, and the tests build
// their small databases with.

struct ColumnSpec {
    QString name;
    bool integer = false;
    bool nullable = false;  // may be Null (\N in a source table)
};

struct TableSpec {
    QString name;
    QList<ColumnSpec> columns;
    QStringList columnNames() const;
};

const QList<TableSpec>& ContentTables();
const TableSpec* FindTableSpec(const QString& name);

// A name quoted for SQL text ("P_UNIT" keeps its spelling).
QString SqlName(const QString& name);
// CREATE TABLE of one table. Text columns compare case-blind (COLLATE
// NOCASE), as the original database engine compared them.
QString CreateTableSql(const TableSpec& table);
// CREATE TABLE of every content table, in ContentTables() order.
QStringList ContentSchemaSql();
