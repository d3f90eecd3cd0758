#pragma once
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// A property that must hold for every input: a failure is a finding, and
// libFuzzer keeps the input that showed it.
#define FUZZ_CHECK(cond)                                                                  \
    do {                                                                                  \
        if (!(cond)) {                                                                    \
            std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                 \
        }                                                                                 \
    } while (0)

inline QByteArray FuzzBytes(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// One scratch folder per fuzzing process, for targets that read files.
inline const QTemporaryDir& FuzzScratch()
{
    static QTemporaryDir dir;
    return dir;
}
