#pragma once
#include "FolderSwap.h"
#include "VerifiedCopy.h"

#include <QFileDevice>
#include <QString>

#include <functional>

// Every install, content or program, runs the same steps in the same order:
// the package is verified and copied into a private place, unpacked from that
// copy into a new staging folder beside the target, closed to the target's
// mode, checked by the caller's rules, and swapped in with one exchange. A
// failure at any step removes the staging folder and leaves the target as it
// was. What differs between installs (how a package unpacks, what makes it
// acceptable, what must happen just before the swap) comes in the plan.

enum class InstallStep {
    Verify,     // the signature over the bytes read, and the private copy of them
    Unpack,     // a new staging folder, filled from the copy
    Close,      // the staging folder gets the mode the target is to have
    Check,      // the caller's rules over the staging folder
    BeforeSwap, // the caller's last preparation
    Swap,       // staging takes the target's place
};

// A step's work: true when it succeeded, else false with a one-line reason.
using InstallStepWork = std::function<bool(QString* error)>;

// What passed the signature check: a private file, or the bytes themselves
// when the plan names no copy.
struct VerifiedPackage {
    QString copy;
    QByteArray bytes;
};

struct InstallPlan {
    QString package;
    QString signatureFile;      // 64 raw bytes, checked with the built-in key
    // Where the verified bytes go, removed once unpacked; empty: they stay in
    // memory (for a package the program unpacks itself).
    QString copy;
    bool copyExecutable = false;
    bool dropPackageAfterCopy = false; // the package and its signature go once read

    // target is required. An empty staging or previous is a fresh private name
    // beside the target; a given one is cleared first and made anew.
    SwapPlaces places;
    QFileDevice::Permissions stagingPermissions;

    // Fills the staging folder (places.staging, resolved) from what was
    // verified. Runs on the calling thread: it may show progress or wait in
    // the event loop.
    std::function<bool(const VerifiedPackage& verified, const QString& staging, QString* error)> unpack;
    // Judges the filled staging folder; off the calling thread, as it may
    // read every file. May be empty.
    std::function<bool(const QString& staging, QString* error)> check;
    // Runs on the calling thread just before the swap. May be empty.
    std::function<bool(const QString& staging, QString* error)> beforeSwap;
    // The old folder goes at once; otherwise it waits at places.previous
    // (the caller drops it or swaps back).
    bool dropPrevious = true;
};

// Told when a step starts and when it has succeeded, on the calling thread.
struct InstallObserver {
    std::function<void(InstallStep)> starting;
    std::function<void(InstallStep)> done;
};

struct InstallResult {
    bool installed = false;
    InstallStep failedStep = InstallStep::Verify; // meaningful when not installed
    QString error;                                // why, one line
    VerifiedCopyResult copied = VerifiedCopyResult::Rejected;
    SwapPlaces places;                            // as used, fresh names filled in
};

// Runs the plan's steps in order and stops at the first that fails. The
// verification, the check and the swap run off the calling thread, waited for
// in the event loop, so a window on this thread stays alive meanwhile.
InstallResult RunInstall(const InstallPlan& plan, const InstallObserver& observer = {});
