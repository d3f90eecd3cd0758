// The baseline of the start-up benchmark: a bare window with four web views
// where the main window has its four, each loading one page from a file,
// and nothing else. It appends one line to the report file as each view
// finishes its load, so the benchmark times it the way it times the
// program's trace.
//
//     bench_startup_bare REPORT LIST_MAIN LIST_SUB SOUND_RULE WORDS
#include "ui/SkinLayout.h"

#include <QApplication>
#include <QFile>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc != 6) {
        qWarning("usage: bench_startup_bare REPORT LIST_MAIN LIST_SUB SOUND_RULE WORDS");
        return 2;
    }
    QFile report(QString::fromLocal8Bit(argv[1]));
    if (!report.open(QIODevice::WriteOnly | QIODevice::Append))
        return 1;

    // Off the record, like the program's own views.
    auto* profile = new QWebEngineProfile(&app);
    QWidget window;
    window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    window.setFixedSize(1004, 724);
    const QRect places[4] = {SkinLayout::kMainListMain, SkinLayout::kMainListSub, SkinLayout::kMainSoundRule,
                             SkinLayout::kMainWords};
    QList<QWebEngineView*> views;
    for (int i = 0; i < 4; ++i) {
        auto* view = new QWebEngineView(&window);
        view->setPage(new QWebEnginePage(profile, view));
        view->setGeometry(places[i]);
        QObject::connect(view, &QWebEngineView::loadFinished, &window, [&report, i](bool ok) {
            report.write(QStringLiteral("{\"ev\":\"pageLoaded\",\"view\":%1,\"ok\":%2}\n")
                             .arg(i)
                             .arg(ok ? QStringLiteral("true") : QStringLiteral("false"))
                             .toUtf8());
            report.flush();
        });
        views << view;
    }
    window.show();
    for (int i = 0; i < 4; ++i)
        views[i]->load(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[2 + i])));
    const int rc = app.exec();
    // Pages go before their profile.
    qDeleteAll(views);
    return rc;
}
