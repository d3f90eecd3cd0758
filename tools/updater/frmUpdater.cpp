#include "frmUpdater.h"

#include "app/EventWait.h"
#include "ui/SkinLayout.h"
#include "ui/SkinPictures.h"

#include <algorithm>

#include <QTimer>

namespace {
// The download window's places; the updater's longer texts take a second
// line above the progress frame.
constexpr QRect kCaption = SkinLayout::kDownloadCaption;
constexpr QRect kMessage = SkinLayout::kDownloadMessage.adjusted(0, -14, 0, 12);
constexpr QPoint kProgress = SkinLayout::kDownloadProgress.topLeft();
constexpr QRect kPercent = SkinLayout::kDownloadPercent;
}

frmUpdater::frmUpdater()
    : SkinnedWindow(QStringLiteral("frmUpdater"), SkinPicture(QStringLiteral("download/background")))
{
    setWindowTitle(QStringLiteral("Varnelo 2 程式更新"));

    lblCaption = new QLabel(QStringLiteral("Varnelo 2 程式更新"), this);
    lblCaption->setGeometry(kCaption);
    lblCaption->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));

    lblMessage = new QLabel(this);
    lblMessage->setGeometry(kMessage);
    lblMessage->setWordWrap(true);
    lblMessage->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    picProgress = new QLabel(this);
    picProgress->setPixmap(SkinPicture(QStringLiteral("progress/frame")));
    picProgress->move(kProgress);
    picProgress->adjustSize();
    auto* track = new QLabel(picProgress);
    track->setPixmap(SkinPicture(QStringLiteral("progress/track")));
    track->move(1, 1);
    track->adjustSize();
    m_fill = SkinPicture(QStringLiteral("progress/fill"));
    picProgressFill = new QLabel(picProgress);
    picProgressFill->move(1, 1);

    lblPercent = new QLabel(this);
    lblPercent->setGeometry(kPercent);
    lblPercent->setAlignment(Qt::AlignCenter);

    auto picture = [](int i) { return SkinPicture(QStringLiteral("message/ok%1").arg(i)); };
    cmdOK = new PictureButton(picture(0), picture(1), picture(2), this);
    cmdOK->move((width() - cmdOK->width()) / 2, 120);
    cmdOK->hide();
    connect(cmdOK, &PictureButton::clicked, this, [this] { m_answered = true; });
    SetMouseIconHand();

    LoadForm();
    CenterForm(this);
    StartFadeIn(255, 20);
    show();
}

void frmUpdater::ShowStep(const QString& text, int percent)
{
    if (lblMessage->text() != text)
        lblMessage->setText(text);
    percent = std::clamp(percent, 0, 100);
    if (percent == m_percent)
        return;
    m_percent = percent;
    picProgressFill->setPixmap(m_fill.copy(0, 0, std::max(1, m_fill.width() * m_percent / 100), m_fill.height()));
    picProgressFill->adjustSize();
    picProgressFill->setVisible(m_percent > 0);
    lblPercent->setText(QStringLiteral("%1%").arg(m_percent));
}

void frmUpdater::ShowMessageAndWait(const QString& text)
{
    lblMessage->setGeometry(kMessage.adjusted(0, -8, 0, 16));
    lblMessage->setText(text);
    picProgress->hide();
    lblPercent->hide();
    cmdOK->show();
    m_answered = false;
    if (qEnvironmentVariableIsSet("VARNELO_AUTO_ANSWER"))
        QTimer::singleShot(300, this, [this] { m_answered = true; });
    RunEventsUntil([this] { return m_answered || !isVisible(); });
}
