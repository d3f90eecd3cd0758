/*
 * Asks the news service for a news address and shows the publisher window for it, unless the
 * learner dismissed that same address before.
 */
#include "PublisherNews.h"

#include "ServiceChannel.h"
#include "frmPublisher.h"
#include "app/AppValues.h"
#include "app/SettingsStore.h"

std::optional<QString> NewsAddressFrom(const QString& answer)
{
    if (!answer.startsWith(QLatin1String("OK_")))
        return std::nullopt;
    QString address = answer;
    // remove takes out every "OK_", not only the leading one: "OK_a/OK_b" gives "a/b".
    address.remove(QStringLiteral("OK_"));
    return address;
}

QString GetPublisherNews()
{
    const std::optional<QString> answer = PostServiceRequest(App().ServiceSiteUrl + QStringLiteral("p_publisher_news.asp"),
                                                             ServiceKeyBody() + QStringLiteral("&softcode=") + App().ProductCode);
    if (!answer)
        return QString();
    const std::optional<QString> address = NewsAddressFrom(*answer);
    if (!address)
        return QString();
    bool ok = true;
    const QString dismissed = SettingsValue(App().SettingsFilePath, QStringLiteral("R"), QStringLiteral("publisher"), QString(), &ok);
    // A settings file that cannot be read shows no news and returns empty, even though the service
    // answered.
    if (!ok)
        return QString();
    if (*address != dismissed)
        frmPublisher::ShowNews(*address);
    // The raw answer, still with its "OK_", is returned whether or not the window was shown.
    return *answer;
}
