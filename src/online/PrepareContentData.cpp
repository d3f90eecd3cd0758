/*
 * Prepares the data folder at startup behind a progress box. If the folder cannot be made private,
 * it closes the box, tells the user on stderr and in a system box, and returns false. Otherwise it
 * repairs the folder from the installed package.
 */
#include "PrepareContentData.h"

#include "app/AppValues.h"
#include "app/InstallLayout.h"
#include "app/PathSep.h"
#include "install/WorkFolder.h"
#include "ui/SystemBox.h"
#include "ui/frmMessage.h"

#include <QDir>

#include <cstdio>

namespace {
void TellFolderUnusable(const QString& folder)
{
    std::fprintf(stderr, "varnelo: the data folder %s belongs to another user or cannot be made private; ending\n",
                 qPrintable(QDir::toNativeSeparators(folder)));
    ShowSystemBox(QStringLiteral("警告"),
                  QStringLiteral("資料夾 %1 不屬於您，或其他使用者也能寫入，為了安全無法使用。"
                                 "請移除這個資料夾，或將 TMP 設為只有您能使用的資料夾，再重新啟動本軟體。")
                      .arg(QDir::toNativeSeparators(folder)),
                  SystemBoxIcon::Warning);
}
} // namespace

QString InstalledPackagePath()
{
    return ContentPackageFolder() + PathSep() + QStringLiteral("vrndata.giz");
}

bool PrepareContentData()
{
    frmMessage::ProgressMsgBox(MessageId::PreparingData, MessageIcon::Information, QString(), MessageCaption::Information);
    const QString folder = DataFolder();
    // The progress box is unloaded before the warning, so the warning is not shown beside it.
    if (!MakeDataFolderPrivate(folder)) {
        frmMessage::UnloadMessage();
        TellFolderUnusable(folder);
        return false;
    }
    // Nothing of the repair is left in the working folder: the run copy goes
    // once the unpacker has ended.
    const QString work = WorkFolder();
    // Without a working folder there is nowhere to put the unpacker's run copy, so the repair is
    // skipped and true is still returned.
    if (!work.isEmpty())
        RepairDataFolder(folder, InstalledPackagePath(), work + PathSep() + QStringLiteral("vrndata.exe"));
    frmMessage::UnloadMessage();
    return true;
}
