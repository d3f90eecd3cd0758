/*
 * Shows the updater's progress in a skinned window: a caption, a wrapped message, a skin progress
 * bar with a percent label, and an OK button hidden until the end. ShowStep updates text and bar
 * while the run goes on. ShowMessageAndWait switches to the final layout and runs events until the
 * button sets m_answered or the window is no longer visible.
 */
#include "frmUpdater.h"

#include "app/EventWait.h"
#include "ui/SkinLayout.h"
#include "ui/SkinPictures.h"

#include <algorithm>

#include <QTimer>

namespace {
// The download window's places.
constexpr QRect kCaption = SkinLayout::kDownloadCaption;
constexpr QRect kMessage = SkinLayout::kUpdaterMessage;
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

    picProgress = new SkinProgressBar(this, SkinLayout::kDownloadProgress, SkinProgressBar::Highlight::None);

    lblPercent = new QLabel(this);
    lblPercent->setGeometry(kPercent);
    lblPercent->setAlignment(Qt::AlignCenter);

    // The three pictures message/ok0, ok1 and ok2 go to PictureButton in that order.
    auto picture = [](int i) { return SkinPicture(QStringLiteral("message/ok%1").arg(i)); };
    cmdOK = new PictureButton(picture(0), picture(1), picture(2), this);
    // Centred horizontally within the window at the skin's fixed top; hidden until the final
    // message.
    cmdOK->move((width() - cmdOK->width()) / 2, SkinLayout::kUpdaterOkTop);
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
    // Text is set only when it changes, since progress callbacks repeat the same text many times.
    if (lblMessage->text() != text)
        lblMessage->setText(text);
    // Out-of-range values are clamped; m_percent starts at -1, so the first call always paints,
    // even at 0.
    percent = std::clamp(percent, 0, 100);
    if (percent == m_percent)
        return;
    m_percent = percent;
    picProgress->setFillPercent(m_percent);
    lblPercent->setText(QStringLiteral("%1%").arg(m_percent));
}

void frmUpdater::ShowMessageAndWait(const QString& text)
{
    // The final message gets its own larger place, and bar and percent are hidden.
    lblMessage->setGeometry(SkinLayout::kUpdaterLastMessage);
    lblMessage->setText(text);
    picProgress->hide();
    lblPercent->hide();
    cmdOK->show();
    // Reset before waiting so an earlier click cannot end this wait; VARNELO_AUTO_ANSWER answers
    // after 300 ms.
    m_answered = false;
    if (qEnvironmentVariableIsSet("VARNELO_AUTO_ANSWER"))
        QTimer::singleShot(300, this, [this] { m_answered = true; });
    // Closing the window also ends the wait, so the caller never hangs on a hidden window.
    RunEventsUntil([this] { return m_answered || !isVisible(); });
}
