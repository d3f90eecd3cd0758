#pragma once
#include <QString>

// The last step of every install, content or program: a folder filled and
// checked beside the target takes the target's place in one exchange, so the
// target always holds one whole folder, old or new. The old folder waits at
// previous until the caller drops it (at once for content; after the new
// program's first start for the program, which may still swap back).
//
// Beside a target in a folder others can write, anything at these names may
// have been planted: they are looked at without following links, and only a
// folder of this user is ever moved into the target's place.
struct SwapPlaces {
    QString target;
    QString staging;   // the new folder, filled and checked
    QString previous;  // where the old folder waits; nothing may be there
};

// staging becomes target; the old target (if there was one) goes to
// previous. Where the file system cannot exchange, two renames, which
// RecoverSwap undoes after a crash between them.
bool SwapIn(const SwapPlaces& places, QString* error = nullptr);
// The old folder back in target (after a failed first start); the new one goes.
bool SwapBack(const SwapPlaces& places, QString* error = nullptr);
// The old folder is no longer needed.
void DropPrevious(const SwapPlaces& places);
// Puts things right after a swap that was cut short: an old folder moved
// aside comes back when the target is missing; staging and, once the target
// is there, previous go. Empty places are left alone.
void RecoverSwap(const SwapPlaces& places);
