#include "frmSplash.h"

#include "app/AppValues.h"
#include "app/EventWait.h"
#include "ui/SkinLayout.h"
#include "ui/SkinPictures.h"

#include "BuildConfig.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointer>

namespace {
QPointer<frmSplash> g_splash;

QLabel* VersionLabel(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(15); // 11.25 pt at 96 dpi
    label->setFont(font);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Clicks on the labels are clicks on the splash.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}
}

QString SplashVersionText(const QString& programVersion) { return QStringLiteral("2.") + programVersion; }

QString ProgramVersionText()
{
    const QStringList parts = QStringLiteral(VARNELO_VERSION).split(QLatin1Char('.'));
    QStringList numbers;
    for (int i = 0; i < 3; ++i)
        numbers << QString::number(i < parts.size() ? parts.at(i).toInt() : 0);
    return numbers.join(QLatin1Char('.'));
}

frmSplash* frmSplash::Instance() { return g_splash; }

void frmSplash::Open()
{
    if (g_splash)
        return;
    g_splash = new frmSplash;
    g_splash->Form_Load();
}

frmSplash::frmSplash()
    : SkinnedWindow(QStringLiteral("frmSplash"), SkinPicture(QStringLiteral("splash/background")))
{
    setWindowTitle(QStringLiteral("Varnelo 2"));
    lblS = VersionLabel(this, "lblS", SkinLayout::kSplashVersionLabel);
    lblS->setText(QStringLiteral("版本："));
    lblVersion = VersionLabel(this, "lblVersion", SkinLayout::kSplashVersion);
    tmrHide.setInterval(3000);
    tmrHide.setSingleShot(true);
    connect(&tmrHide, &QTimer::timeout, this, &frmSplash::tmrHide_Timer);
    // Unloaded, it is no longer the splash, even before it is deleted.
    connect(this, &SkinnedWindow::unloaded, this, [this] {
        if (g_splash == this)
            g_splash = nullptr;
    });
    // Each new opacity is put on the screen before the next tick.
    connect(&tmrTransparentForm, &QTimer::timeout, this, [] { QCoreApplication::processEvents(); });
}

void frmSplash::Form_Load()
{
    LoadForm();
    lblVersion->setText(SplashVersionText(ProgramVersionText()));
    CenterForm(this);
    SetTopmost(true);
    AlphaTarget = qint16(App().FullAlpha);
    Alpha = 0;
    AlphaStep = 20;
    SetFormAlpha(this, 0);
    show();
    QCoreApplication::processEvents();

    QPointer<frmSplash> self(this);
    bool closed = false;
    QObject waiting;
    connect(this, &SkinnedWindow::unloaded, &waiting, [&closed] { closed = true; });
    tmrTransparentForm.start();
    // A click during the fade-in turns it into the fade-out: the wait then
    // ends when the splash has gone.
    RunEventsUntil([&] { return !self || closed || FadedIn; });
    if (!self || closed)
        return;
    if (AlphaStep > 0)
        tmrHide.start();
}

void frmSplash::FadeInFinished() { FadedIn = true; }

void frmSplash::tmrHide_Timer() { closeForm(); }

void frmSplash::picBG_Click() { closeForm(); }

void frmSplash::closeForm()
{
    tmrHide.stop();
    SkinnedWindow::closeForm();
}

void frmSplash::picBG_MouseDown(QMouseEvent*)
{
    // The splash is not dragged: a click closes it.
}

void frmSplash::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        picBG_Click();
    SkinnedWindow::mouseReleaseEvent(event);
}
