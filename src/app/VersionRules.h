#pragma once
#include <QString>

#include <optional>

// Version texts are dot-separated decimal parts ("2.305.117"). They are
// compared part by part as numbers: compared as text, 2.305.99 would count
// as newer than 2.305.117 and a learner would be offered a downgrade at
// every start.

// True when candidate is a later version than current. Blanks and line ends
// around a version are left out before it is read. A missing part counts
// as 0 (2.1 equals 2.1.0). A candidate with a part that is not a decimal
// number (an empty text, "2.x.1", an error page) counts as "0", below every
// real version; a current version with such a part counts as "0" as well.
bool IsNewerVersion(const QString& candidate, const QString& current);
// True when both name the same version by the rules above.
bool IsSameVersion(const QString& a, const QString& b);

// The update kind of a server version: the first of the last two characters
// of its minor part (the part after the first "."); a one-character minor part
// gives itself, no minor part gives "". "9" asks for a reinstallation.
QString GetUpdateKind(const QString& version);

// The running program's version: major, minor and patch of the build.
QString ProgramVersion();

// The content version of a data folder's version file: its first line,
// without its line end (CR LF or LF), trimmed of blanks. nullopt when the
// file does not exist or cannot be read.
std::optional<QString> ReadDataVersionLine(const QString& path);
