#pragma once
#include "app/VersionRules.h" // ReadDataVersionLine

#include <QString>
#include <optional>

// The content version check of the startup.

// The server's answer when the connectivity check fails, and what the
// program takes a failed version request for.
inline const QString kConnectFailed = QStringLiteral("ERR_CONNECT_FAILED");


// The content version the web service reports for courseId, unchanged, or
// "ERR_CONNECT_FAILED" when the service is unreachable.
QString GetServerDataVersion(const QString& courseId);
// The version the last CheckDataVersion heard from the service, trimmed;
// empty before any check or when the service could not be reached. The
// download installs a package only when it carries this version.
QString LastServerDataVersion();

// What the check concludes from the installed and the server's version. Both
// are compared without blanks and line ends around them.
enum class DataVersionVerdict {
    Current,        // nothing to show or download
    Outdated,       // message "4006", then the download
    Missing,        // no installed version: message "40061", then the download
    ServerUnknown,  // the service is unreachable: nothing shown, nothing downloaded
};
DataVersionVerdict JudgeDataVersion(const std::optional<QString>& installed, const QString& server);

// True when the installed content is current. Otherwise it tells the learner
// (message "4006" or "40061", waiting for the answer) and returns false: the
// caller then runs the download window.
bool CheckDataVersion(const QString& courseId);
