/*
 * Runs the exit procedure once, unloading registered windows in reverse order before ending the
 * event loop.
 */
#include "ExitProgram.h"

#include "Forms.h"
#include "app/Trace.h"

#include <QCoreApplication>
#include <QWidget>

void ExitProgramProc()
{
    // Set before unloading starts, so a reentrant call returns at once.
    static bool ran = false;
    if (ran)
        return;
    ran = true;
    Trace::exit();
    const QList<QWidget*> forms = LoadedForms();
    for (qsizetype i = forms.size() - 1; i >= 0; --i)
        UnloadForm(forms[i]);
    QCoreApplication::exit(0);
}
