#include "frmPublisher.h"

#include "NewsView.h"
#include "app/AppValues.h"
#include "app/SettingsStore.h"
#include "ui/SkinLayout.h"
#include "ui/SkinPictures.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPointer>

namespace {
QPointer<frmPublisher> g_publisher;
}

frmPublisher* frmPublisher::Instance() { return g_publisher; }

void frmPublisher::ShowNews(const QString& address)
{
    if (g_publisher)
        return;
    QPointer<frmPublisher> w = new frmPublisher;
    g_publisher = w;
    w->Form_Load();
    w->webMain->Navigate(QUrl(address));
    QCoreApplication::processEvents();
    if (!w)
        return;
    w->ShowModalAndWait();
}

frmPublisher::frmPublisher()
    : SkinnedWindow(QStringLiteral("frmPublisher"), SkinPicture(QStringLiteral("publisher/background")))
{
    setWindowTitle(QStringLiteral("Varnelo 2"));

    webMain = new NewsView(this);
    webMain->setObjectName(QStringLiteral("webMain"));
    webMain->setGeometry(SkinLayout::kPublisherPage);

    chkNoShow = new QCheckBox(this);
    chkNoShow->setObjectName(QStringLiteral("chkNoShow"));
    chkNoShow->setGeometry(SkinLayout::kPublisherNoShowBox);
    chkNoShow->setChecked(false);

    lblNoshow = new QLabel(QStringLiteral("下次不要再顯示此訊息"), this);
    lblNoshow->setObjectName(QStringLiteral("lblNoshow"));
    lblNoshow->setGeometry(SkinLayout::kPublisherNoShowLabel);
    QFont labelFont(QStringLiteral("MS Sans Serif"));
    // 9.75 pt; the ten characters are 12 pixels wide each in the label's
    // 120 pixels, as the Chinese system font draws them at that size.
    labelFont.setPixelSize(12);
    lblNoshow->setFont(labelFont);
    QPalette labelPalette = lblNoshow->palette();
    labelPalette.setColor(QPalette::WindowText, Qt::white);
    lblNoshow->setPalette(labelPalette);
    lblNoshow->installEventFilter(this);

    cmdOK = new QPushButton(QStringLiteral("確定"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    // Enter on the focused button presses it, as Space does.
    cmdOK->setAutoDefault(true);
    cmdOK->setGeometry(SkinLayout::kPublisherOk);
    QFont buttonFont(QStringLiteral("Arial"));
    buttonFont.setPixelSize(15); // 11.25 pt at 96 dpi
    cmdOK->setFont(buttonFont);
    connect(cmdOK, &QPushButton::clicked, this, &frmPublisher::cmdOK_Click);
    connect(this, &SkinnedWindow::unloaded, this, [this] {
        if (g_publisher == this)
            g_publisher = nullptr;
    });
}

void frmPublisher::Form_Load()
{
    LoadForm();
    CenterForm(this);
    QCoreApplication::processEvents();
}

void frmPublisher::lblNoshow_Click() { chkNoShow->setChecked(true); }

void frmPublisher::cmdOK_Click()
{
    if (m_unloading)
        return;
    // What the view shows now, which after a redirect is not what the
    // service sent: that page, and only that page, is not shown again.
    if (chkNoShow->isChecked())
        SettingsValue(App().SettingsFilePath, QStringLiteral("W"), QStringLiteral("publisher"), webMain->url().toString());
    move(-20000 / 15, y());
    QPointer<frmPublisher> self(this);
    QCoreApplication::processEvents();
    if (!self || m_unloading)
        return;
    m_unloading = true;
    Unload();
}

void frmPublisher::closeEvent(QCloseEvent* event)
{
    // Closed by the desktop: gone like after 確定, without the choice.
    event->accept();
    if (!m_unloading) {
        m_unloading = true;
        Unload();
    }
}

bool frmPublisher::eventFilter(QObject* watched, QEvent* event)
{
    // The label takes its own press, so that it is a click on the label and
    // not the start of a drag of the window.
    if (watched == lblNoshow && event->type() == QEvent::MouseButtonPress)
        return true;
    if (watched == lblNoshow && event->type() == QEvent::MouseButtonRelease) {
        lblNoshow_Click();
        return true;
    }
    return SkinnedWindow::eventFilter(watched, event);
}
