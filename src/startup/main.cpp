#include "ui/ExitProgram.h"
#include "RaiseRequests.h"
#include "SingleInstance.h"
#include "WarmWebEngine.h"
#include "exercises/ExerciseWindowTable.h"
#include "frmStartUp.h"
#include "ui/HtmlView.h"
#include "ui/QtTranslations.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    SingleInstance instance;
    if (!instance.acquired()) {
        // Still silent: no window, nothing written; the running copy shows itself.
        QCoreApplication app(argc, argv);
        RaiseRequests::AskRunningCopy(instance.raiseSocketPath());
        return 0;
    }

    HtmlView::RegisterSchemes();
    UseOneRendererPerSite();
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Varnelo"));
    app.setQuitOnLastWindowClosed(false);
    InstallQtTranslations();
    RegisterExerciseWindows();

    RaiseRequests raiseRequests(instance.raiseSocketPath(), frmStartUp::RaiseVisibleWindow);

    auto* startup = new frmStartUp;
    const int rc = startup->Form_Load() ? app.exec() : 0;
    ReleaseWarmWebEngine();
    // Let windows unloaded by the exit procedure finish (temporary sound copies are deleted then).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return rc;
}
