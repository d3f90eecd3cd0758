#pragma once
#include <QString>

// The program's own working folder below the temporary folder. TMP may be a
// folder every local user can write (the system's shared one), so nothing the
// program downloads, runs or plays is written there directly: it all goes
// into a folder of this user that nobody else can enter, under the names the
// program always used.
//
// The folder is TMP + "/varnelo-<user id>", created 0700 and checked without
// following links. When another user holds that name (a link, their own folder
// or file, anything that is not ours), it is left alone and a fresh private
// folder "varnelo-<user id>.<random>" is made for this run instead. A TMP
// that others may write without the sticky bit is not used at all (anyone
// could rename our folder away): the working folder then goes into this
// user's runtime folder, or their cache folder, under the same name.

// The name of the working folder inside a temporary folder.
QString WorkFolderName();

// Makes and checks the working folder in tempFolder: a private folder of this
// user, or an empty text when none can be had. A folder of ours that others
// can enter is tightened, and emptied first when others could write into it.
QString MakeWorkFolderIn(const QString& tempFolder);

// The working folder of App().TempFolder, made on first use and checked again
// at every call (cheap: one lstat), remade when it has gone.
QString WorkFolder();
