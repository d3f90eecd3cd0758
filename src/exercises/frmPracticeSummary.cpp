/*
 * Shows the result of a practice pass or retry: a caption, the unit line, the first-try score, a
 * page of missed words whose commands play their sounds, and the retry and OK buttons. Open builds
 * the window, records it as the current instance and fades it in. Both buttons, Enter, Escape and
 * the desktop close all go through choose, which takes only the first choice and starts the
 * fade-out. When the fade-out ends, FadeOutFinished clears the instance, unloads the window and
 * only then emits retryChosen if retry was chosen.
 */
#include "frmPracticeSummary.h"

#include "PracticeContent.h"
#include "app/Trace.h"
#include "audio/frmMediaPlayer.h"
#include "ui/HtmlView.h"
#include "ui/MessageCatalogue.h"
#include "ui/SkinPictures.h"

#include <QCloseEvent>
#include <QJsonArray>
#include <QPointer>
#include <QShortcut>

namespace {
// A QPointer, so Instance() returns null once the window has been destroyed, as well as when none
// is open.
QPointer<frmPracticeSummary> g_instance;

// The window's width is used only to centre the buttons, which all sit at y = kButtonTop.
constexpr int kWidth = 440;
constexpr int kButtonTop = 352;
constexpr int kButtonWidth = 110;
constexpr int kButtonGap = 14;

QFont SummaryFont(int pixels, bool bold = false)
{
    QFont f(QStringLiteral("Noto Sans CJK TC"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

QLabel* Label(QWidget* parent, const char* name, const QRect& geometry, const QFont& font, const QColor& colour, Qt::Alignment align)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(geometry);
    l->setFont(font);
    l->setAlignment(align);
    l->setMouseTracking(true);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colour);
    l->setPalette(p);
    return l;
}

QString ExerciseName(int exercise)
{
    // Exercise 3 gets its own name; every other number gets exercise 4's name.
    return exercise == 3 ? QStringLiteral("《音標認讀練習》") : QStringLiteral("《聽音拼字練習》");
}

// A summary with no unit is titled as a review of missed words. Otherwise, for example, unit "S05"
// gives the exercise name, then "05.", then the unit's title, or the code itself when the title is
// empty.
QString UnitLine(const RunSummary& s)
{
    if (s.unit.isEmpty())
        return ExerciseName(s.exercise) + QStringLiteral(" 複習錯字");
    const QString title = PracticeContent::UnitTitle(s.unit);
    return ExerciseName(s.exercise) + QLatin1Char(' ') + s.unit.mid(1, 2) + QLatin1Char('.') + (title.isEmpty() ? s.unit : title);
}

PictureButton* Button(QWidget* parent, const char* name, const QString& pictures)
{
    // The button's three pictures are the name with 0, 1 and 2 appended, such as "summary/retry0"
    // to "summary/retry2".
    auto picture = [&](int i) { return SkinPicture(pictures + QString::number(i)); };
    auto* b = new PictureButton(picture(0), picture(1), picture(2), parent);
    b->setObjectName(QLatin1String(name));
    b->resize(kButtonWidth, 28);
    return b;
}
}

frmPracticeSummary* frmPracticeSummary::Instance() { return g_instance; }

frmPracticeSummary::frmPracticeSummary(const RunSummary& summary, QWidget* owner)
    : SkinnedWindow(QStringLiteral("frmPracticeSummary"), SkinPicture(QStringLiteral("summary/background")), owner)
{
    setWindowModality(Qt::WindowModal);
    SetTopmost(true);
    lblCaption = Label(this, "lblCaption", QRect(285, 38, 141, 17), SummaryFont(15), QColor(0, 64, 64), Qt::AlignLeft | Qt::AlignVCenter);
    lblCaption->setText(summary.kind == RunKind::Retry ? QStringLiteral("再練結果") : QStringLiteral("練習結果"));
    lblUnit = Label(this, "lblUnit", QRect(24, 66, 392, 24), SummaryFont(15), Qt::black, Qt::AlignLeft | Qt::AlignVCenter);
    lblUnit->setText(UnitLine(summary));
    lblScore = Label(this, "lblScore", QRect(24, 94, 392, 32), SummaryFont(20, true), QColor(0x2E, 0x86, 0xCF),
                     Qt::AlignLeft | Qt::AlignVCenter);
    lblScore->setText(QStringLiteral("第一次就答對：%1 / %2 題").arg(summary.firstRight).arg(summary.total));

    webSummary = new HtmlView(objectName(), QStringLiteral("webSummary"), this);
    webSummary->setGeometry(24, 138, 392, 196);
    connect(webSummary, &HtmlView::commandReceived, this, [](const QString& word) { frmMediaPlayer::Instance()->PlaySoundDecode(word); });

    cmdRetry = Button(this, "cmdRetry", QStringLiteral("summary/retry"));
    cmdOK = Button(this, "cmdOK", QStringLiteral("message/ok"));
    // Retry is offered only when something was missed.
    const bool canRetry = !summary.missed.isEmpty();
    cmdRetry->setVisible(canRetry);
    if (canRetry) {
        // With both buttons shown, retry sits at 220 - 7 - 110 = 103 and OK at 227, which leaves
        // the 14-pixel gap between them. OK alone sits at (440 - 110) / 2 = 165.
        cmdRetry->move(kWidth / 2 - kButtonGap / 2 - kButtonWidth, kButtonTop);
        cmdOK->move(kWidth / 2 + kButtonGap / 2, kButtonTop);
    } else {
        cmdOK->move((kWidth - kButtonWidth) / 2, kButtonTop);
    }
    for (PictureButton* b : {cmdRetry, cmdOK})
        connect(b, &PictureButton::hovered, this, &frmPracticeSummary::picButtonsResetImage);
    connect(cmdRetry, &PictureButton::clicked, this, &frmPracticeSummary::cmdRetry_Click);
    connect(cmdOK, &PictureButton::clicked, this, &frmPracticeSummary::cmdOK_Click);

    // Keys reach the window even while the list has the focus.
    for (int key : {Qt::Key_Return, Qt::Key_Enter})
        connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, this,
                [this] { cmdRetry->isVisible() ? cmdRetry_Click() : cmdOK_Click(); });
    // Escape always means OK, even while retry is offered.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &frmPracticeSummary::cmdOK_Click);

    SetMouseIconHand();
    CenterForm(this);
    // Alpha 0 keeps the window unseen until the fade that Open starts.
    SetFormAlpha(this, 0);
    LoadForm();

    webSummary->WritePage(PracticeContent::SummaryPage(summary.exercise, summary.missed));
    QJsonArray missed;
    for (const PracticeItem& i : summary.missed)
        missed.append(i.unit + QLatin1Char('/') + i.item);
    // Each missed item is traced as "unit/item", together with the counts and whether this run was
    // a retry.
    Trace::progress(QStringLiteral("summary"), summary.exercise, summary.unit, QString(),
                    {{QStringLiteral("total"), summary.total},
                     {QStringLiteral("firstRight"), summary.firstRight},
                     {QStringLiteral("missed"), missed.toVariantList()},
                     {QStringLiteral("retry"), summary.kind == RunKind::Retry}});
}

frmPracticeSummary::~frmPracticeSummary() = default;

frmPracticeSummary* frmPracticeSummary::Open(const RunSummary& summary, QWidget* exerciseWindow)
{
    auto* w = new frmPracticeSummary(summary, exerciseWindow);
    g_instance = w;
    // The message window's fade: up to 240 by 30.
    w->StartFadeIn(240, 30);
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

void frmPracticeSummary::choose(bool retry)
{
    // A second press while the window fades out changes nothing.
    if (m_chosen)
        return;
    m_chosen = true;
    // The choice is only stored here; FadeOutFinished reads it once the window has faded out.
    m_retry = retry;
    closeForm();
}

void frmPracticeSummary::cmdRetry_Click() { choose(true); }

void frmPracticeSummary::cmdOK_Click() { choose(false); }

void frmPracticeSummary::picButtonsResetImage()
{
    cmdRetry->SetPicture(0);
    cmdOK->SetPicture(0);
}

void frmPracticeSummary::FadeInFinished()
{
    // Without the variable the window waits for the learner.
    if (!qEnvironmentVariableIsSet("VARNELO_AUTO_ANSWER"))
        return;
    // Queued, so the choice runs after this handler returns. "RETRY" picks retry only when its
    // button is shown; any other answer means OK.
    QMetaObject::invokeMethod(this, [this] {
        const QString wanted = AutoAnswerFor(qEnvironmentVariable("VARNELO_AUTO_ANSWER"), QStringLiteral("summary"));
        wanted == QLatin1String("RETRY") && cmdRetry->isVisible() ? cmdRetry_Click() : cmdOK_Click();
    }, Qt::QueuedConnection);
}

void frmPracticeSummary::FadeOutFinished()
{
    // m_unloading lets the close that Unload causes through closeEvent. The instance is cleared
    // only if it still points here, because a newer summary may have replaced it.
    m_unloading = true;
    if (g_instance == this)
        g_instance = nullptr;
    // The choice is read into a local before Unload, so the signal goes out after the window has
    // been unloaded.
    const bool retry = m_retry;
    Unload();
    if (retry)
        emit retryChosen();
}

void frmPracticeSummary::closeEvent(QCloseEvent* event)
{
    // The desktop's close acts like 確定; the window's own unloading closes it.
    if (m_unloading) {
        SkinnedWindow::closeEvent(event);
        return;
    }
    // Ignoring the event keeps the window open while cmdOK_Click fades it out; the later Unload
    // closes it with m_unloading set.
    event->ignore();
    cmdOK_Click();
}
