#include "ContentVersion.h"

#include "ServiceChannel.h"
#include "app/AppValues.h"
#include "app/RegularFile.h"
#include "data/FileHelpers.h"
#include "app/Text.h"
#include "ui/MessageCatalogue.h"
#include "ui/frmMessage.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

QString GetServerDataVersion(const QString& courseId)
{
    if (!IsServerOnline())
        return kConnectFailed;
    const std::optional<QString> answer = PostServiceRequest(
        App().ServiceSiteUrl + QStringLiteral("p_all_getdbver.asp"),
        ServiceKeyBody() + QStringLiteral("&softcode=vrn&courseId=") + courseId);
    // A request that fails after the service answered the connectivity check
    // tells as little as no connection at all.
    return answer ? *answer : kConnectFailed;
}

namespace {
QString g_lastServerVersion;
}

QString LastServerDataVersion() { return g_lastServerVersion; }

DataVersionVerdict JudgeDataVersion(const std::optional<QString>& installed, const QString& server)
{
    // Offline, nobody knows of newer content: claiming there is some and then
    // failing a download at every offline start helps no one.
    if (server == kConnectFailed)
        return DataVersionVerdict::ServerUnknown;
    if (!installed)
        return DataVersionVerdict::Missing;
    // A line end or blanks around the answer are no part of the version: taken
    // whole, an answer of "2.1.0\r\n" would never match, and every start would
    // download the same content again.
    return TrimBlanks(*installed) == server.trimmed() ? DataVersionVerdict::Current : DataVersionVerdict::Outdated;
}

namespace {
void ShowAndWait(const QString& id, const QString& captionId)
{
    frmMessage::MessageBox(id, MessageIcon::Error, MessageButtons::Ok, captionId);
}
}

bool CheckDataVersion(const QString& courseId)
{
    const QString folder = DataFolder();
    std::optional<QString> installed;
    if (CheckFolderExists(folder))
        installed = ReadDataVersionLine(folder + PathSep() + QStringLiteral("vrndata.ver"));
    else
        QDir().mkpath(folder);

    const QString server = GetServerDataVersion(courseId);
    g_lastServerVersion = server == kConnectFailed ? QString() : server.trimmed();
    switch (JudgeDataVersion(installed, server)) {
    case DataVersionVerdict::Current:
    case DataVersionVerdict::ServerUnknown:
        return true;
    case DataVersionVerdict::Outdated:
        ShowAndWait(MessageId::ContentUpdateRequired, MessageCaption::SoftwareUpdate);
        return false;
    case DataVersionVerdict::Missing:
        ShowAndWait(MessageId::ContentInvalid, MessageCaption::Information);
        return false;
    }
    return true;
}
