// The service's configuration file: any text parses to a configuration or a
// list of faults, never a crash.
#include "FuzzSupport.h"
#include "ServiceConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QStringList errors;
    const ServiceConfig config = ParseServiceConfig(QString::fromUtf8(FuzzBytes(data, size)), QStringLiteral("/srv/varnelo"), &errors);
    FUZZ_CHECK(config.publicBase.isEmpty() || config.publicBase.endsWith(QLatin1Char('/')));
    FUZZ_CHECK(config.downloadRateKiB >= 0 && config.port >= 0 && config.port <= 65535);
    return 0;
}
