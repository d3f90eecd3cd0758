#include "Database.h"

#include "RecordSet.h"
#include "SqlTexts.h"
#include "app/ConnectionString.h"

bool DatabaseEngineMissing()
{
    if (GetOSVersion() != QLatin1String("2.6.1"))
        return false;
    RecordSet probe(Sql::EngineCheck());
    return !probe.IsOpen();
}
