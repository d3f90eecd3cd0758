#include "InstallPipeline.h"

#include "OffThread.h"
#include "app/Failure.h"
#include "data/PrivateFolder.h"

#include <QDir>
#include <QFile>

namespace {

// Makes the staging folder: a fresh private name beside the target, or the
// given name, cleared of whatever is there (never followed) and made anew, so
// that nothing that appears at the name meanwhile is unpacked into.
bool MakeStaging(SwapPlaces& places, QString* error)
{
    if (places.staging.isEmpty()) {
        places.staging = MakePrivateSibling(places.target, QStringLiteral("staging"));
        return !places.staging.isEmpty()
               || Fail(error, QStringLiteral("cannot create a staging folder beside ") + places.target);
    }
    if (!RemoveTree(places.staging))
        return Fail(error, QStringLiteral("cannot clear %1").arg(places.staging));
    return MakePrivateFolder(places.staging) || Fail(error, QStringLiteral("cannot create %1").arg(places.staging));
}

// A fresh name beside the target where the old folder is to wait: made as a
// private folder, so the name is ours, then removed for the swap to use.
bool ChoosePrevious(SwapPlaces& places, QString* error)
{
    if (!places.previous.isEmpty())
        return true;
    places.previous = MakePrivateSibling(places.target, QStringLiteral("old"));
    if (!places.previous.isEmpty() && QDir().rmdir(places.previous))
        return true;
    places.previous.clear();
    return Fail(error, QStringLiteral("cannot make room beside ") + places.target);
}

} // namespace

InstallResult RunInstall(const InstallPlan& plan, const InstallObserver& observer)
{
    InstallResult result;
    result.places = plan.places;
    SwapPlaces& places = result.places;
    bool stagingMade = false;

    const auto run = [&](InstallStep step, const std::function<bool(QString*)>& work) {
        if (observer.starting)
            observer.starting(step);
        QString why;
        if (!work(&why)) {
            result.failedStep = step;
            result.error = why;
            return false;
        }
        if (observer.done)
            observer.done(step);
        return true;
    };

    VerifiedPackage verified{plan.copy, {}};
    const bool installed =
        run(InstallStep::Verify,
            [&](QString* why) {
                // A copy left by a run that was cut short goes; removing an
                // entry never follows it, and the copy is then made anew.
                if (!plan.copy.isEmpty())
                    QFile::remove(plan.copy);
                result.copied = WaitOffThread<VerifiedCopyResult>([&] {
                    return plan.copy.isEmpty()
                               ? ReadVerifiedPackage(plan.package, plan.signatureFile, &verified.bytes, why)
                               : CopyVerifiedPackage(plan.package, plan.signatureFile, plan.copy, plan.copyExecutable, why);
                });
                if (plan.dropPackageAfterCopy) {
                    QFile::remove(plan.package);
                    QFile::remove(plan.signatureFile);
                }
                return result.copied == VerifiedCopyResult::Copied;
            })
        && run(InstallStep::Unpack,
               [&](QString* why) {
                   stagingMade = MakeStaging(places, why);
                   const bool unpacked = stagingMade && plan.unpack(verified, places.staging, why);
                   // What was run or unpacked is not needed any more.
                   if (!plan.copy.isEmpty())
                       QFile::remove(plan.copy);
                   verified.bytes = QByteArray();
                   return unpacked;
               })
        && run(InstallStep::Close,
               [&](QString* why) {
                   return QFile::setPermissions(places.staging, plan.stagingPermissions)
                          || Fail(why, QStringLiteral("cannot set the mode of %1").arg(places.staging));
               })
        && run(InstallStep::Check,
               [&](QString* why) {
                   return !plan.check || WaitOffThread<bool>([&] { return plan.check(places.staging, why); });
               })
        && run(InstallStep::BeforeSwap, [&](QString* why) { return !plan.beforeSwap || plan.beforeSwap(places.staging, why); })
        && run(InstallStep::Swap, [&](QString* why) {
               // Over installed content dropping the old folder means a
               // thousand files and more: off the calling thread too.
               return ChoosePrevious(places, why) && WaitOffThread<bool>([&] {
                          if (!SwapIn(places, why))
                              return false;
                          if (plan.dropPrevious)
                              DropPrevious(places);
                          return true;
                      });
           });

    if (!installed && stagingMade)
        RecoverSwap(places);
    result.installed = installed;
    return result;
}
