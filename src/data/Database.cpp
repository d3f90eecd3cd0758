#include "Database.h"

#include "RecordSet.h"
#include "SqlTexts.h"
#include "app/AppValues.h"
#include "app/ConnectionString.h"

bool DatabaseEngineMissing()
{
    return DatabaseEngineMissingOn(GetOSVersion(), App().ConnectionString);
}

bool DatabaseEngineMissingOn(const QString& osVersion, const QString& connectionString)
{
    // Only Windows 7 may lack the engine; elsewhere a database that does not
    // open is a content fault, which the data version check deals with.
    if (osVersion != QLatin1String("2.6.1"))
        return false;
    RecordSet probe(Sql::EngineCheck(), connectionString);
    return !probe.IsOpen();
}
