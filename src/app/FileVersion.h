#pragma once
#include <QString>
#include <array>
#include <cstdint>

// The file version an executable carries, read without running the file:
// "major.minor.build.revision", each part written as a signed 16-bit number
// (a part above 32767 reads as a negative number), or an empty text when the
// file has none or cannot be read. On Windows it is the version resource; on
// Linux the executable's "varnelo_version" section, four 16-bit numbers that
// the build embeds from the project version (cmake/VersionMarker.cmake).
QString GetFileVersion(const QString& path);

// The text of four raw 16-bit version parts.
QString FileVersionText(const std::array<std::uint16_t, 4>& parts);

// The name of the section that holds the marker on Linux.
inline constexpr char kFileVersionSection[] = "varnelo_version";
