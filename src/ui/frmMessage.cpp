/*
 * Runs one shared skinned message window that serves both as a modal question box and as a
 * non-modal please-wait box with a travelling highlight. MessageBox and ProgressMsgBox load or
 * reuse the instance in g_instance, fill it through Prepare, trace the call and show it. The reply
 * goes back through the shared MessageAnswer string, which Answer sets before the fade-out.
 * ShowAtOnce tells the two modes apart in showEvent, DesktopCloseRequest and FadeInFinished. A
 * negative AlphaStep marks a fade-out under way, during which button presses do nothing.
 */
#include "frmMessage.h"

#include "MessageCatalogue.h"
#include "SkinLayout.h"
#include "SkinPictures.h"
#include "app/AppValues.h"
#include "app/Trace.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QTextLayout>

namespace {
// QPointer reads null once the window is deleted; the unloaded handler clears it earlier, at
// Unload.
QPointer<frmMessage> g_instance;

QFont messageFont()
{
    // 11.25 pt at 96 dpi.
    QFont f(QStringLiteral("Noto Sans CJK TC"));
    // 11.25 pt * 96 / 72 = 15 px; a pixel size keeps that height on any dpi setting.
    f.setPixelSize(15);
    return f;
}

// The message text: centred lines at a fixed spacing, so three lines fit
// the label whatever the line height of the fallback fonts.
class MessageLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        const QFontMetricsF fm(font());
        // Each line takes 19 pixels and is centred in them by half of (19 - font height); a
        // paragraph that yields no line still advances one step, so a blank line keeps its space.
        const qreal lineStep = 19;
        qreal y = 0;
        QString display = text();
        // Without this, a carriage return would stay at the end of each split paragraph and be
        // laid out with it.
        display.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        for (const QString& paragraph : display.split(QLatin1Char('\n'))) {
            QTextLayout layout(paragraph, font());
            QTextOption option(Qt::AlignHCenter);
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.beginLayout();
            bool any = false;
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                any = true;
                line.setLineWidth(width());
                line.setPosition(QPointF(0, y + (lineStep - fm.height()) / 2));
                y += lineStep;
            }
            layout.endLayout();
            // The lines already carry their absolute y, so every paragraph is drawn at the origin.
            layout.draw(&p, QPointF(0, 0));
            if (!any)
                y += lineStep;
        }
    }
};
}

frmMessage* frmMessage::Instance() { return g_instance; }

frmMessage::frmMessage()
    : SkinnedWindow(QStringLiteral("frmMessage"), SkinPicture(QStringLiteral("message/background")))
{
    SetTopmost(true);

    lblCaption = new QLabel(this);
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    lblCaption->setGeometry(SkinLayout::kMessageCaption);
    lblCaption->setFont(messageFont());
    lblCaption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette captionPalette = lblCaption->palette();
    captionPalette.setColor(QPalette::WindowText, QColor(0, 64, 64));
    lblCaption->setPalette(captionPalette);

    lblMessage = new MessageLabel(this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setGeometry(SkinLayout::kMessageText);
    lblMessage->setFont(messageFont());
    QPalette messagePalette = lblMessage->palette();
    messagePalette.setColor(QPalette::WindowText, Qt::black);
    lblMessage->setPalette(messagePalette);

    imgIcon = new QLabel(this);
    imgIcon->setObjectName(QStringLiteral("imgIcon"));
    imgIcon->setGeometry(SkinLayout::kMessageIcon);

    auto picture = [](const char* name, int i) { return SkinPicture(QStringLiteral("message/%1%2").arg(QLatin1String(name)).arg(i)); };
    cmdOK = new PictureButton(picture("ok", 0), picture("ok", 1), picture("ok", 2), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdCancel = new PictureButton(picture("cancel", 0), picture("cancel", 1), picture("cancel", 2), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    for (PictureButton* b : {cmdOK, cmdCancel}) {
        // Both buttons start at x 0 on the button row; MessageBox moves them to the positions from
        // LayoutMessageButtons.
        b->setGeometry(QRect(QPoint(0, SkinLayout::kMessageButtonTop), SkinLayout::kMessageButton));
        // A hover on either button puts both back to picture 0 through ReleaseImage.
        connect(b, &PictureButton::hovered, this, &frmMessage::ReleaseImage);
    }
    connect(cmdOK, &PictureButton::clicked, this, &frmMessage::cmdOK_Click);
    connect(cmdCancel, &PictureButton::clicked, this, &frmMessage::cmdCancel_Click);

    picProgress = new SkinProgressBar(this, SkinLayout::kMessageProgress, SkinProgressBar::Highlight::OverTrack);
    // 30 twips is Twips(30) = 2 pixels in from the track's left; ProgressMsgBox sets it again
    // before each start.
    picProgress->moveHighlight(30);

    // Moves over the texts reach the window, which resets the buttons.
    for (QLabel* w : std::initializer_list<QLabel*>{lblCaption, lblMessage, imgIcon, picProgress})
        w->setMouseTracking(true);

    // Once unloaded it is no longer the message window, even before it is
    // deleted: the next message loads a fresh one.
    connect(this, &SkinnedWindow::unloaded, this, [this] {
        if (g_instance == this)
            g_instance = nullptr;
    });

    SetMouseIconHand();
    // Centring relies on the fixed size the background set in the base constructor; alpha 0 keeps
    // the window invisible until showEvent raises it.
    CenterForm(this);
    SetFormAlpha(this, 0);
    // Once registered, a desktop close goes through DesktopCloseRequest instead of closing the
    // window directly.
    LoadForm();
}

frmMessage::~frmMessage() = default;

frmMessage* frmMessage::LoadMessageWindow()
{
    // After an Unload the instance is null, so the next message gets a fresh window.
    if (!g_instance)
        g_instance = new frmMessage;
    return g_instance;
}

void frmMessage::Prepare(const QString& text, const QString& caption, qint16 icon)
{
    cmdOK->hide();
    cmdCancel->hide();
    picProgress->hide();
    ReleaseImage();
    lblCaption->setText(caption);
    lblMessage->setText(WithLeadingCrlf(text));
    // An icon number outside the set shows no icon rather than failing the message.
    imgIcon->setPixmap(icon >= 0 && icon <= 2 ? SkinPicture(QStringLiteral("message/icon%1").arg(icon)) : QPixmap());
}

QString frmMessage::MessageBox(const QString& id, qint16 icon, const QString& buttons, const QString& captionId)
{
    QPointer<frmMessage> w = LoadMessageWindow();
    w->hide();
    // Events run here may delete the window; the QPointer then reads null and the call returns an
    // empty answer.
    QCoreApplication::processEvents();
    if (!w)
        return QString();

    w->m_id = id;
    w->m_buttons = buttons;
    w->ShowAtOnce = false;
    // A box that closes without an answer (an empty AnswerFor result) therefore returns an empty
    // string.
    MessageAnswer.clear();
    // The same window may have been a please-wait box a moment before.
    w->picProgress->stopHighlight();
    w->Prepare(MessageText(id, MessageSubject), CaptionText(captionId), icon);

    const MessageButtonLayout layout = LayoutMessageButtons(buttons);
    w->cmdOK->move(Twips(layout.okLeft), SkinLayout::kMessageButtonTop);
    w->cmdCancel->move(Twips(layout.cancelLeft), SkinLayout::kMessageButtonTop);
    w->cmdOK->setVisible(layout.okVisible);
    w->cmdCancel->setVisible(layout.cancelVisible);

    Trace::message(QStringLiteral("box"), id, icon, buttons, captionId, w->lblCaption->text(), w->lblMessage->text());

    // Returns once the fade-out has unloaded the window; by then Answer has set MessageAnswer.
    w->ShowModalAndWait();
    return MessageAnswer;
}

void frmMessage::ProgressMsgBox(const QString& id, qint16 icon, const QString& buttons, const QString& captionId)
{
    QPointer<frmMessage> w = LoadMessageWindow();
    w->hide();
    QCoreApplication::processEvents();
    if (!w)
        return;

    // The buttons argument only reaches the trace; this box keeps no buttons.
    w->m_buttons.clear();
    w->ShowAtOnce = true;
    MessageAnswer.clear();
    w->Prepare(ProgressText(id), ProgressCaptionText(captionId), icon);
    w->picProgress->show();

    Trace::message(QStringLiteral("progress"), id, icon, buttons, captionId, w->lblCaption->text(), w->lblMessage->text());

    // The call returns at once: the caller works while the box stays up and ends it with
    // UnloadMessage.
    w->setWindowModality(Qt::NonModal);
    w->show();
    w->raise();
    w->picProgress->moveHighlight(30);
    w->picProgress->startHighlight();
    // Paint it before the caller starts its work.
    QCoreApplication::processEvents();
    // A please-wait box takes no reply, so it counts as OK as soon as it is up.
    MessageAnswer = QStringLiteral("OK");
}

void frmMessage::UnloadMessage()
{
    if (g_instance)
        g_instance->Unload();
}

void frmMessage::showEvent(QShowEvent* event)
{
    SkinnedWindow::showEvent(event);
    if (event->spontaneous())
        return;
    // A positive AlphaStep also clears the fade-out mark left by the last close, so the buttons
    // answer again. A progress box jumps straight to 240, while a question box fades from 0 by 30
    // per 10 ms tick: 8 ticks, about 80 ms.
    AlphaTarget = 240;
    AlphaStep = 30;
    if (ShowAtOnce) {
        tmrTransparentForm.stop();
        Alpha = 240;
        SetFormAlpha(this, Alpha);
    } else {
        StartFadeIn(240, 30);
    }
}

void frmMessage::keyPressEvent(QKeyEvent* event)
{
    // Enter confirms and Escape refuses, as in any message box.
    const int key = event->key();
    // A key is taken only by a button that is shown; otherwise it goes to the base class.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !cmdOK->isHidden())
        cmdOK_Click();
    else if (key == Qt::Key_Escape && !cmdCancel->isHidden())
        cmdCancel_Click();
    else
        SkinnedWindow::keyPressEvent(event);
}

void frmMessage::ReleaseImage()
{
    cmdOK->SetPicture(0);
    cmdCancel->SetPicture(0);
}

void frmMessage::picBG_MouseMove(QMouseEvent*) { ReleaseImage(); }

void frmMessage::cmdOK_Click()
{
    // A second press while the window fades out changes nothing.
    if (AlphaStep < 0)
        return;
    // AnswerFor maps the pressed button to the reply for this box's buttons.
    Answer(AnswerFor(m_buttons, MessageButton::OK));
}

void frmMessage::cmdCancel_Click()
{
    if (AlphaStep < 0)
        return;
    Answer(AnswerFor(m_buttons, MessageButton::Cancel));
}

void frmMessage::DesktopCloseRequest()
{
    // A please-wait box belongs to its caller's work: only the caller ends it.
    if (ShowAtOnce || AlphaStep < 0)
        return;
    Answer(CloseAnswerFor(m_buttons));
}

void frmMessage::Answer(const QString& answer)
{
    // An empty answer leaves MessageAnswer as it was and is not traced, yet the window still fades
    // out.
    if (!answer.isEmpty()) {
        MessageAnswer = answer;
        Trace::answer(answer);
    }
    closeForm();
}

void frmMessage::FadeInFinished()
{
    // Queued, so the press happens after the timer step that ended the fade-in; please-wait boxes
    // are left for their caller to end.
    if (!ShowAtOnce && qEnvironmentVariableIsSet("VARNELO_AUTO_ANSWER"))
        QMetaObject::invokeMethod(this, &frmMessage::pressAutoAnswer, Qt::QueuedConnection);
}

void frmMessage::pressAutoAnswer()
{
    // Picks, in order: the shown button whose reply is the wanted one, OK for a wanted OK or YES,
    // Cancel, OK, and with no button shown just fades out.
    const QString wanted = AutoAnswerFor(qEnvironmentVariable("VARNELO_AUTO_ANSWER"), m_id);
    const bool okShown = !cmdOK->isHidden();
    const bool cancelShown = !cmdCancel->isHidden();
    if (okShown && AnswerFor(m_buttons, MessageButton::OK) == wanted)
        cmdOK_Click();
    else if (cancelShown && AnswerFor(m_buttons, MessageButton::Cancel) == wanted)
        cmdCancel_Click();
    else if (okShown && (wanted == QLatin1String("OK") || wanted == QLatin1String("YES")))
        cmdOK_Click();
    else if (cancelShown)
        cmdCancel_Click();
    else if (okShown)
        cmdOK_Click();
    else
        closeForm();
}

