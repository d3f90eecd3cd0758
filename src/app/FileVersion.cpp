/*
 * Reads the four-part version an executable carries and turns it into text: on Windows from the
 * version resource, elsewhere by walking ELF section headers for the marker section. Both paths
 * end in FileVersionText, and every failure yields an empty text.
 */
#include "FileVersion.h"

#include <QFile>
#include <QStringList>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cstring>
#include <elf.h>
#endif

QString FileVersionText(const std::array<std::uint16_t, 4>& parts)
{
    QStringList texts;
    // Each part is cast to signed 16 bits before printing, so {1, 2, 65535, 0} reads "1.2.-1.0".
    for (const std::uint16_t part : parts)
        texts << QString::number(static_cast<std::int16_t>(part));
    return texts.join(QLatin1Char('.'));
}

#ifdef Q_OS_WIN

QString GetFileVersion(const QString& path)
{
    const std::wstring name = path.toStdWString();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(name.c_str(), &ignored);
    if (size == 0)
        return QString();
    QByteArray info(static_cast<qsizetype>(size), '\0');
    if (!GetFileVersionInfoW(name.c_str(), 0, size, info.data()))
        return QString();
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) || !fixed)
        return QString();
    // The MS word holds major (high) and minor (low); the LS word holds build and revision in the
    // same order.
    return FileVersionText({HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
                            HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS)});
}

#else

namespace {
// Reads a plain struct at an offset of the file; false past its end.
template <typename T>
bool ReadAt(QFile& file, quint64 offset, T* out)
{
    // The size check comes first, so a huge offset from the headers is refused rather than cast to
    // a negative seek position.
    if (offset > quint64(file.size()) || !file.seek(qint64(offset)))
        return false;
    return file.read(reinterpret_cast<char*>(out), sizeof(T)) == qint64(sizeof(T));
}
}

// Only the section headers are read: the file is never loaded or run, and a
// file that is not a 64-bit little-endian ELF simply has no version.
QString GetFileVersion(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    Elf64_Ehdr header{};
    // Only a 64-bit little-endian ELF with Elf64_Shdr-sized section headers and a string table
    // index below the section count passes, so later offsets use the expected layout.
    if (!ReadAt(file, 0, &header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0
        || header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB
        || header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shstrndx >= header.e_shnum)
        return QString();

    Elf64_Shdr names{};
    if (!ReadAt(file, header.e_shoff + quint64(header.e_shstrndx) * sizeof(Elf64_Shdr), &names))
        return QString();
    // The NUL is counted, so a name that merely begins with the marker name does not match.
    constexpr quint64 wanted = sizeof kFileVersionSection; // with the final NUL
    for (quint64 i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr section{};
        if (!ReadAt(file, header.e_shoff + i * sizeof(Elf64_Shdr), &section))
            return QString();
        // Skips a name offset outside the string table or too near its end to hold the whole name,
        // so the read below stays inside the table.
        if (section.sh_name >= names.sh_size || names.sh_size - section.sh_name < wanted)
            continue;
        char name[wanted];
        if (!ReadAt(file, names.sh_offset + section.sh_name, &name)
            || std::memcmp(name, kFileVersionSection, wanted) != 0)
            continue;
        std::array<std::uint16_t, 4> parts{};
        // A matching section that is not exactly eight bytes ends the search with no version.
        if (section.sh_size != sizeof parts || !ReadAt(file, section.sh_offset, &parts))
            return QString();
        return FileVersionText(parts);
    }
    return QString();
}

#endif
