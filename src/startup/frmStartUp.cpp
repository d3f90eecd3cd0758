#include "frmStartUp.h"

#include "WarmWebEngine.h"

#include "app/AppValues.h"
#include "app/EventWait.h"
#include "app/Trace.h"
#include "data/Database.h"
#include "lessons/frmMain.h"
#include "online/ContentVersion.h"
#include "online/PrepareContentData.h"
#include "online/ProgramUpdate.h"
#include "online/PublisherNews.h"
#include "online/frmClassDownload.h"
#include "online/frmSplash.h"
#include "ui/ExitProgram.h"
#include "ui/Forms.h"
#include "ui/OpenUrlInBrowser.h"
#include "ui/SkinPictures.h"
#include "ui/SkinnedWindow.h"
#include "ui/SystemBox.h"

#include <QApplication>
#include <QIcon>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

namespace {
QPointer<frmStartUp> g_instance;
}

frmStartUp::frmStartUp()
{
    setObjectName(QStringLiteral("frmStartUp"));
    setWindowTitle(QStringLiteral("Varnelo 2"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Loaded and "shown" for the program's whole life, yet never put on any
    // screen: a window manager would otherwise place it where it likes and
    // list it in the task bar.
    setAttribute(Qt::WA_DontShowOnScreen, true);
    // Every window of the program carries the program icon.
    QApplication::setWindowIcon(QIcon(SkinPicture(QStringLiteral("app/icon"))));
    setWindowIcon(QApplication::windowIcon());
    g_instance = this;
    m_pictures = SharedPictures::FromSkin();
    SetSharedPictures(&m_pictures);
}

frmStartUp::~frmStartUp()
{
    SetSharedPictures(nullptr);
}

frmStartUp* frmStartUp::Instance() { return g_instance; }

bool frmStartUp::IsStandardDpi()
{
    // The program draws in device-independent pixels, and Qt reports the
    // logical dpi in those units: a desktop scaled by Xft.dpi or
    // QT_SCALE_FACTOR is the desktop's dpi divided by its device pixel ratio,
    // 96, so twips still convert at 15 to the pixel and the windows are drawn
    // scaled. Only a setup whose own units are not at 96 (fonts forced to
    // another dpi with scaling off) breaks that rule.
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen && qRound(screen->logicalDotsPerInchX()) == 96;
}

void frmStartUp::RaiseVisibleWindow()
{
    for (QWidget* form : LoadedForms()) {
        const QString name = form->objectName();
        if (!form->isVisible() || (name != QStringLiteral("frmMain") && !name.startsWith(QStringLiteral("frmExam"))))
            continue;
        if (form->isMinimized())
            form->showNormal();
        form->raise();
        form->activateWindow();
        Trace::window(name, QStringLiteral("raised"));
        return;
    }
}

bool frmStartUp::Form_Load()
{
    // Window geometry everywhere converts twips at 15 per pixel, true only at 96 dpi.
    if (!IsStandardDpi()) {
        ShowSystemBox(QStringLiteral("警告"),
                      QStringLiteral("您的視窗目前設定為較大顯示字型，請回復預設字型(96dpi)，才能正常使用本軟體。"),
                      SystemBoxIcon::Warning);
        return false;
    }

    RegisterForm(this);
    move(Twips(-10000), Twips(-10000));

    InitGlobalValues();
    WarmWebEngine();

    // False when the data folder belongs to someone else: the user has been told.
    if (!PrepareContentData())
        return false;

    InstallUpdater();

    GetPublisherNews();

    if (!CheckDatabaseEngine())
        return false;

    // The updater replaces the installation: this program must be gone first.
    if (OfferProgramUpdate()) {
        ExitProgramProc();
        return false;
    }

    UpdateContentData();

    frmSplash::Open();

    frmMain::Open();

    // The startup window now counts as shown, out of sight, and becoming
    // active it hands the focus to the main window.
    show();
    Form_Activate();
    return true;
}

bool frmStartUp::CheckDatabaseEngine()
{
    if (!DatabaseEngineMissing())
        return true;
    const QString cr2 = QStringLiteral("\r\r");
    ShowSystemBox(QStringLiteral("安裝提示"),
                  QStringLiteral("您的作業系統是 Windows 7，且並未安裝有 AccessDatabaseEngine.exe ") + cr2
                      + QStringLiteral("這個套件是用作支援謮寫資料庫，是本軟體所需。") + cr2
                      + QStringLiteral("請按下 [確定] 後，將帶您前往下載該檔案") + cr2
                      + QStringLiteral("出現下載的詢問視窗時，請直接按 [執行]，並依照畫面指示進行安裝"),
                  SystemBoxIcon::Warning);
    OpenUrlInBrowser(App().ServiceSiteUrl + QStringLiteral("p_download_ace.asp"));
    return false;
}

void frmStartUp::UpdateContentData()
{
    if (CheckDataVersion(QString()))
        return;
    DownloadDone = false;
    frmClassDownload::Open();
    RunEventsUntil([] { return DownloadDone; });
}

void frmStartUp::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Form_Activate();
}

void frmStartUp::Form_Activate()
{
    frmMain* main = frmMain::Instance();
    if (main && main->isVisible())
        main->activateWindow();
}

void frmStartUp::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    Trace::window(objectName(), QStringLiteral("shown"));
}
