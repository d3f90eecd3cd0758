#pragma once
#include "data/PrivateFolder.h"

#include <QString>

// One running copy per data folder. The lock lives in a place only this user
// can write, found from the user's identity rather than the environment, and
// is named after the data folder's canonical path, so copies started with
// other user, home or temporary-folder variables that reach the same folder
// still meet there.
// The system releases the lock when a copy ends, even by a crash or a kill,
// so a lock file left behind never keeps the program from starting. The lock
// is taken before the application object exists, so a second copy ends
// without touching the display, the data folder or the first copy.
class SingleInstance {
public:
    SingleInstance();
    bool acquired() const { return m_acquired; }
    // Where the copy holding the lock listens for a second start's request
    // to show itself (RaiseRequests); empty when there is no private place.
    QString raiseSocketPath() const { return m_raiseSocketPath; }

    // Where the lock for a data folder lives.
    static QString LockPathFor(const QString& dataFolder);

private:
    ExclusiveFileLock m_lock;
    QString m_raiseSocketPath;
    bool m_acquired = false;
};
