/*
 * Holds the single description of the content tables and turns it into SQLite CREATE TABLE text.
 * ContentTables builds the list once, on first call, in a function-local static, so the pointers
 * FindTableSpec returns stay valid for the whole run. CreateTableSql maps each column to INTEGER
 * or case-blind TEXT, and ContentSchemaSql gives one statement per table in list order.
 */
#include "ContentSchema.h"

QStringList TableSpec::columnNames() const
{
    QStringList names;
    for (const ColumnSpec& c : columns)
        names << c.name;
    return names;
}

const QList<TableSpec>& ContentTables()
{
    static const QList<TableSpec> tables = [] {
        // Text columns are neither integer nor nullable, nullable ones are text that may be Null,
        // and integer ones are never nullable.
        const auto text = [](const char* n) { return ColumnSpec{QString::fromLatin1(n), false, false}; };
        const auto nullable = [](const char* n) { return ColumnSpec{QString::fromLatin1(n), false, true}; };
        const auto integer = [](const char* n) { return ColumnSpec{QString::fromLatin1(n), true, false}; };
        // Both sound tables share this one column list.
        const QList<ColumnSpec> soundRows = {text("letter_set"), text("sound"), integer("set_order"),
                                             text("mp3"), text("htm")};
        return QList<TableSpec>{
            {QStringLiteral("vowels_sound"), soundRows},
            {QStringLiteral("consonants_sound"), soundRows},
            {QStringLiteral("w_sound"), {text("Letter_set"), text("kk"), text("scode")}},
            {QStringLiteral("jwords"),
             {text("word"), text("phonetic"), text("meaning"), nullable("pri_char"), nullable("pri_kk"),
              text("snd_word"), text("P_UNIT"), text("S_UNIT")}},
            {QStringLiteral("p_unit"), {text("unitcode"), text("descript")}},
            {QStringLiteral("beginner"),
             {text("unitcode"), nullable("data2show1"), nullable("data2show2"), nullable("mp3")}},
            {QStringLiteral("kk_reco"),
             {text("unitcode"), text("word"), text("opt1"), text("opt2"), text("opt3"), text("opt4"),
              integer("answer")}},
        };
    }();
    return tables;
}

const TableSpec* FindTableSpec(const QString& name)
{
    // The name must match exactly, case included; an unknown name gives nullptr.
    for (const TableSpec& t : ContentTables())
        if (t.name == name)
            return &t;
    return nullptr;
}

QString SqlName(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

QString CreateTableSql(const TableSpec& table)
{
    QStringList columns;
    for (const ColumnSpec& c : table.columns)
        columns << SqlName(c.name) + (c.integer ? QStringLiteral(" INTEGER") : QStringLiteral(" TEXT COLLATE NOCASE"));
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(SqlName(table.name), columns.join(QStringLiteral(", ")));
}

QStringList ContentSchemaSql()
{
    QStringList statements;
    for (const TableSpec& t : ContentTables())
        statements << CreateTableSql(t);
    return statements;
}
