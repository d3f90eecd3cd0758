/*
 * Creates files only by exclusive creation, and replaces a file by writing a randomly named
 * sibling and renaming it over the original. Functions that make new files open them with
 * OpenNewFile and delete what they made when writing fails. Functions that replace files go
 * through PutBeside: it gets a sibling from OpenNewSibling, lets a callback fill it, then swaps it
 * in with RenameOver.
 */
#include "PrivateFiles.h"

#include <QRandomGenerator>

#include <filesystem>
#include <functional>

namespace {
bool CopyInto(QFile& out, const QString& from)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QByteArray block;
    // Reads 1 MiB blocks until read returns an empty block, which happens at end of file and also
    // on a read error; the error check on the return line tells those two apart.
    while (!(block = in.read(1 << 20)).isEmpty())
        if (out.write(block) != block.size())
            return false;
    return in.error() == QFileDevice::NoError && out.flush();
}

bool PutBeside(const QString& path, bool executable, const std::function<bool(QFile&)>& fill)
{
    QFile file;
    const QString partial = OpenNewSibling(file, path, executable);
    if (partial.isEmpty())
        return false;
    // Flushing before close makes a late write error count as failure, so an incomplete partial is
    // deleted instead of being renamed into place.
    const bool ok = fill(file) && file.flush();
    file.close();
    if (ok && RenameOver(partial, path))
        return true;
    // Reached when filling or renaming fails, so no ".part-" file is left behind beside path.
    QFile::remove(partial);
    return false;
}
} // namespace

QString OpenNewSibling(QFile& file, const QString& path, bool executable)
{
    // Each candidate adds a random 64-bit number written in base 36 to the name; a name already
    // taken only costs one of the 20 attempts.
    for (int attempt = 0; attempt < 20; ++attempt) {
        const QString candidate =
            path + QStringLiteral(".part-") + QString::number(QRandomGenerator::global()->generate64(), 36);
        if (OpenNewFile(file, candidate, executable))
            return candidate;
    }
    return QString();
}

bool OpenNewFile(QFile& file, const QString& path, bool executable)
{
    QFileDevice::Permissions mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (executable)
        mode |= QFileDevice::ExeOwner;
    file.setFileName(path);
    // NewOnly is an exclusive creation: it fails on any entry at the name,
    // a dangling link included, and so never writes through one.
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly, mode);
}

bool CopyToNewFile(const QString& from, const QString& to, bool executable)
{
    QFile out;
    if (!OpenNewFile(out, to, executable))
        return false;
    const bool ok = CopyInto(out, from);
    out.close();
    if (!ok)
        QFile::remove(to);
    return ok;
}

bool WriteNewFile(const QString& path, const QByteArray& bytes, bool executable)
{
    QFile out;
    if (!OpenNewFile(out, path, executable))
        return false;
    const bool ok = out.write(bytes) == bytes.size() && out.flush();
    out.close();
    if (!ok)
        QFile::remove(path);
    return ok;
}

bool ReplaceFileWith(const QString& path, const QByteArray& bytes)
{
    return PutBeside(path, false, [&bytes](QFile& f) { return f.write(bytes) == bytes.size(); });
}

bool ReplaceFileWithCopy(const QString& from, const QString& to, bool executable)
{
    return PutBeside(to, executable, [&from](QFile& f) { return CopyInto(f, from); });
}

bool RenameOver(const QString& from, const QString& to)
{
    std::error_code error;
    // The error_code overload reports failure instead of throwing, and an entry already at to is
    // replaced by the rename.
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()), std::filesystem::path(to.toStdU16String()),
                            error);
    return !error;
}
