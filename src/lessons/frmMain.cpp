/*
 * Runs the lesson browser window. It builds the skinned controls and keeps the browsing state:
 * list mode, sound type, word key, and the selected main and sub values. It refills the four HTML
 * views through the cascade GetMainList, GetSubList, GetSubClickProc, GetWords, and each level
 * clears the selection below it before filling it again. Two guarded pointers hold the prepared
 * and the loaded window, and Open turns the prepared one into the loaded one. Closing waits until
 * a handler that is playing a sound has returned before the exit procedure runs.
 */
#include "frmMain.h"

#include "ExerciseLauncher.h"
#include "RulePage.h"
#include "SoundLists.h"
#include "WordTable.h"
#include "app/AppValues.h"
#include "ui/ListKeys.h"
#include "ui/ExitProgram.h"
#include "ui/Forms.h"
#include "ui/OpenUrlInBrowser.h"
#include "audio/frmMediaPlayer.h"
#include "ui/HtmlView.h"
#include "ui/SkinLayout.h"
#include "ui/SkinPictures.h"
#include "ui/frmMessage.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPointer>

namespace {
// A QPointer becomes null when the window is deleted, so Instance then answers null and Open
// builds a fresh window.
QPointer<frmMain> g_main;
// Set only by Prepare and cleared by Open. DiscardPrepared deletes the window, which also nulls
// this pointer.
QPointer<frmMain> g_prepared;

// Indexed like picMenu: entry 0 is the exit, 1 to 4 are the exercises and 5 is the manual.
const char* const kMenuTips[6] = {"結束離開", "拼音跟讀練習", "例字跟讀練習", "音標認讀練習", "聽音拼字練習", "使用說明"};

using namespace SkinLayout;

QPixmap Pic(const QString& name) { return SkinPicture(name); }

// ("main/menu3", 2) gives "main/menu3_2". States 0, 1 and 2 feed the three pictures of a
// PictureButton.
QPixmap PicState(const QString& stem, int state) { return Pic(stem + QLatin1Char('_') + QString::number(state)); }

// A decoration of the skin: drawn, but the mouse goes through it to the window.
QLabel* Decoration(QWidget* parent, const QString& name, const QRect& geometry)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}
}

frmMain* frmMain::Instance() { return g_main; }

frmMain* frmMain::Open()
{
    if (g_main) {
        g_main->ShowAgain();
        return g_main;
    }
    // A prepared window already has its controls and started renderers, so it is loaded here and
    // not rebuilt.
    frmMain* form = g_prepared ? g_prepared.data() : new frmMain;
    g_prepared = nullptr;
    g_main = form;
    form->Form_Load();
    return form;
}

void frmMain::Prepare()
{
    // Does nothing once a window is prepared or loaded, so repeated calls still make one window.
    if (g_main || g_prepared)
        return;
    g_prepared = new frmMain;
    for (HtmlView* v : {g_prepared->webListMain, g_prepared->webListSub, g_prepared->webSoundRule, g_prepared->webWords})
        v->Prepare();
}

void frmMain::DiscardPrepared() { delete g_prepared.data(); }

QString frmMain::ManualUrl() { return App().WebSiteUrl + QStringLiteral("_manuals/vrn/"); }

frmMain::frmMain()
    : SkinnedWindow(QStringLiteral("frmMain"), Pic(QStringLiteral("main/background")))
{
    setWindowTitle(QStringLiteral("Varnelo 2"));
    BuildControls();
}

frmMain::~frmMain() = default;

void frmMain::BuildControls()
{
    // Made in z-order: the areas behind first, then what lies on them.
    imgBackground = new QWidget(this);
    imgBackground->setObjectName(QStringLiteral("imgBackground"));
    imgBackground->setGeometry(kMainBackgroundArea);
    // Presses here reach the window itself. picBG_MouseDown then declines to drag the window from
    // this area.
    imgBackground->setAttribute(Qt::WA_TransparentForMouseEvents);

    picFrameDesk = Decoration(this, QStringLiteral("picFrameDesk"), kMainFrameDesk);
    picFrameDesk->setPixmap(Pic(QStringLiteral("main/desk")));

    picFrameTab = new QLabel(this);
    picFrameTab->setObjectName(QStringLiteral("picFrameTab"));
    picFrameTab->setGeometry(kMainFrameTab);
    MarkClickable(picFrameTab);
    auto* tabSelect = new PictureButton(picFrameTab);
    tabSelect->setObjectName(QStringLiteral("imgFrameTabSelect"));
    // The select button is a child of the tab label, so its window coordinates are shifted into
    // the label's.
    tabSelect->setGeometry(kMainFrameTabSelect.translated(-kMainFrameTab.topLeft()));
    connect(tabSelect, &PictureButton::clicked, this, &frmMain::imgFrameTabSelect_Click);
    imgFrameTabSelect = tabSelect;

    picFrameTabCaption = Decoration(this, QStringLiteral("picFrameTabCaption"), kMainFrameTabCaption);

    picTypeButton = new PictureButton(this);
    picTypeButton->setObjectName(QStringLiteral("picTypeButton"));
    picTypeButton->setGeometry(kMainTypeButton);
    connect(picTypeButton, &PictureButton::clicked, this, &frmMain::picTypeButton_Click);

    picBtnSoundPlay = new PictureButton(Pic(QStringLiteral("main/sound0")), Pic(QStringLiteral("main/sound1")),
                                        Pic(QStringLiteral("main/sound2")), this);
    picBtnSoundPlay->setObjectName(QStringLiteral("picBtnSoundPlay"));
    picBtnSoundPlay->setGeometry(kMainSoundButton);
    // The filter sees this button's releases and uses them for the hover lock.
    picBtnSoundPlay->installEventFilter(this);
    connect(picBtnSoundPlay, &PictureButton::clicked, this, &frmMain::picBtnSoundPlay_Click);

    for (int i = 0; i < 6; ++i) {
        const QString stem = QStringLiteral("main/menu") + QString::number(i);
        picMenu[i] = new PictureButton(PicState(stem, 0), PicState(stem, 1), PicState(stem, 2), this);
        picMenu[i]->setObjectName(QStringLiteral("picMenu%1").arg(i));
        picMenu[i]->setGeometry(kMainMenuLeft[i], kMainMenuTop, kMainMenuSize, kMainMenuSize);
        picMenu[i]->installEventFilter(this);
        // i is captured by value, so each button reports its own index.
        connect(picMenu[i], &PictureButton::clicked, this, [this, i] { picMenu_Click(i); });
    }

    webListMain = new HtmlView(objectName(), QStringLiteral("webListMain"), this);
    webListSub = new HtmlView(objectName(), QStringLiteral("webListSub"), this);
    webSoundRule = new HtmlView(objectName(), QStringLiteral("webSoundRule"), this);
    webWords = new HtmlView(objectName(), QStringLiteral("webWords"), this);
    webListMain->setGeometry(kMainListMain);
    webListSub->setGeometry(kMainListSub);
    webSoundRule->setGeometry(kMainSoundRule);
    webWords->setGeometry(kMainWords);
    // Only the two lists get the list keys. The two pages below only get a focus ring.
    AddListKeys(webListMain);
    AddListKeys(webListSub);
    // The pages are ringed as the lists are when Tab reaches them.
    MarkFocusRing(webSoundRule);
    MarkFocusRing(webWords);
    connect(webListMain, &HtmlView::commandReceived, this, &frmMain::webListMain_BeforeNavigate2);
    connect(webListSub, &HtmlView::commandReceived, this, &frmMain::webListSub_BeforeNavigate2);
    connect(webWords, &HtmlView::commandReceived, this, &frmMain::webWords_BeforeNavigate2);
    // Nothing is shown in a view before its first page is written.
    for (HtmlView* v : {webListMain, webListSub, webSoundRule, webWords})
        v->hide();

    MakeCloseButton(kMainClose);

    // The pictures that follow the browsing mode and sound type.
    picTypeButton->SetPictures(PicState(QStringLiteral("main/type0"), 0), PicState(QStringLiteral("main/type0"), 1),
                               PicState(QStringLiteral("main/type0"), 2));
    picFrameTabCaption->setPixmap(Pic(QStringLiteral("main/tabcaption0")));
    picFrameTab->setPixmap(Pic(QStringLiteral("main/tab0")));

    // Tab goes the way the eye reads the window: the left column from top to
    // bottom, the two pages, the menu from left to right (its exit entry is
    // the rightmost), the close button.
    SetTabChain({picTypeButton, imgFrameTabSelect, webListMain, webListSub, picBtnSoundPlay, webSoundRule, webWords,
                 picMenu[1], picMenu[2], picMenu[3], picMenu[4], picMenu[5], picMenu[0], imgClose});
}

HtmlView* frmMain::view(const QString& name) const
{
    // Looks a view up by its name and returns null for any other name.
    for (HtmlView* v : {webListMain, webListSub, webSoundRule, webWords})
        if (v->viewName() == name)
            return v;
    return nullptr;
}

void frmMain::Form_Load()
{
    LoadForm();
    SetMouseIconHand();
    CenterForm(this);
    StartFadeIn(App().FullAlpha, 30);
    show();
    // Runs after show, so the first lists are built for a window that is already on screen.
    SetDefaultValue();
}

void frmMain::SetDefaultValue()
{
    for (int i = 0; i < 6; ++i)
        picMenu[i]->setToolTip(QString::fromUtf8(kMenuTips[i]));
    // The default key matches the default ListMode 0 and SoundType 0, which GetWordKey also maps
    // to "phsnd1".
    WordKey = QStringLiteral("phsnd1");
    GetMainList();
}

void frmMain::GetWordKey() { WordKey = ::GetWordKey(ListMode, SoundType); }

void frmMain::SetHoverLock(bool locked)
{
    // Kept for hoverLocked(). The type button is locked too, although only the menu and sound
    // buttons carry the filter.
    m_hoverLocked = locked;
    for (PictureButton* b : picMenu)
        b->SetHoverLocked(locked);
    picTypeButton->SetHoverLocked(locked);
    picBtnSoundPlay->SetHoverLocked(locked);
}

void frmMain::picButtonsResetImage()
{
    if (imgClose)
        imgClose->SetPicture(0);
    picTypeButton->SetPicture(0);
    picBtnSoundPlay->SetPicture(0);
    for (PictureButton* b : picMenu)
        b->SetPicture(0);
    SetHoverLock(false);
}

void frmMain::picBG_MouseDown(QMouseEvent* event)
{
    // The content area and the panel behind the lists lie over the background
    // and take their own presses: only the frame around them drags the window.
    const QPoint at = event->position().toPoint();
    if (kMainBackgroundArea.contains(at) || kMainFrameDesk.contains(at))
        return;
    SkinnedWindow::picBG_MouseDown(event);
}

void frmMain::picBG_MouseMove(QMouseEvent* event)
{
    SkinnedWindow::picBG_MouseMove(event);
    const QPoint at = event->position().toPoint();
    // Moving over the content area or the desk restores each button's normal picture. It also
    // lifts the lock set by a release.
    if (kMainBackgroundArea.contains(at) || kMainFrameDesk.contains(at))
        picButtonsResetImage();
}

bool frmMain::eventFilter(QObject* watched, QEvent* event)
{
    // Releasing a menu button or the sound button locks the hover pictures
    // until the mouse has moved back over the background.
    if (event->type() == QEvent::MouseButtonRelease)
        SetHoverLock(true);
    return SkinnedWindow::eventFilter(watched, event);
}

void frmMain::picMenu_Click(int index)
{
    switch (index) {
    case 1:
    case 2:
    case 3:
    case 4:
        // Without an exercise opener, the exercise entries do nothing and the window stays shown.
        if (!HasExerciseOpener())
            return;
        OpenExerciseWindow(index);
        hide();
        return;
    case 5:
        OpenUrlInBrowser(ManualUrl());
        return;
    case 0:
        QueryForCloseProc();
        return;
    default:
        return;
    }
}

void frmMain::ShowAgain()
{
    show();
    raise();
    activateWindow();
}

void frmMain::picTypeButton_Click()
{
    // Toggles between 0 and 1, and the type pictures and the tab caption switch to the
    // "main/type<mode>" and "main/tabcaption<mode>" sets.
    ListMode = ListMode == 0 ? 1 : 0;
    const QString stem = QStringLiteral("main/type") + QString::number(ListMode);
    picTypeButton->SetPictures(PicState(stem, 0), PicState(stem, 1), PicState(stem, 2));
    picTypeButton->SetPicture(0);
    picFrameTabCaption->setPixmap(Pic(QStringLiteral("main/tabcaption") + QString::number(ListMode)));
    // The lock keeps hover pictures off the button until the mouse passes over the background.
    SetHoverLock(true);
    // The word key is recomputed first because the cascade ends in GetWords, which reads WordKey.
    GetWordKey();
    GetMainList();
}

void frmMain::imgFrameTabSelect_Click()
{
    // Vowels (0) and consonants (1) alternate. The key and the lists follow as for the type
    // button.
    SoundType = SoundType == 0 ? 1 : 0;
    picFrameTab->setPixmap(Pic(QStringLiteral("main/tab") + QString::number(SoundType)));
    GetWordKey();
    GetMainList();
}

void frmMain::picBtnSoundPlay_Click()
{
    // An empty sub list has no sound: the player ignores the empty name.
    frmMediaPlayer::Instance()->PlaySoundDecode(lstMP3.value(SubIndex));
}

void frmMain::QueryForCloseProc()
{
    // The window is disabled while the confirmation waits, so no other control acts. It is
    // re-enabled only on Cancel, since OK closes the window.
    setEnabled(false);
    if (frmMessage::MessageBox(MessageId::ConfirmExit, MessageIcon::Question, MessageButtons::OkCancel,
                               MessageCaption::Question)
        == QLatin1String("OK"))
        imgClose_Click();
    else
        setEnabled(true);
}

void frmMain::imgClose_Click() { closeForm(); }

void frmMain::FadeOutFinished()
{
    // A sound plays from inside one of this window's own handlers, waiting in
    // a nested event loop. End it and run the exit procedure once that handler
    // has returned, so no window is deleted under a handler still running.
    if (frmMediaPlayer* player = frmMediaPlayer::Loaded(); player && player->IsWaiting()) {
        player->Stop();
        // Queued, so it runs again after the current handler returns. This repeats until the
        // player no longer waits.
        QMetaObject::invokeMethod(this, &frmMain::FadeOutFinished, Qt::QueuedConnection);
        return;
    }
    ExitProgramProc();
    // Unload runs only while the window is still among the loaded forms, so it is not unloaded
    // twice.
    if (LoadedForms().contains(this))
        Unload();
}

void frmMain::GetMainList()
{
    // lstTemp is only scratch for removing repeated values, and the next build clears it.
    const MainList list = BuildMainList(ListMode, SoundType, lstTemp);
    MainValue = list.mainValue;
    webListMain->WritePage(list.html);
    // The sub selection is cleared before the sub list is rebuilt. GetSubList then takes the first
    // value of the new list.
    SubIndex = 0;
    SubValue.clear();
    GetSubList();
}

void frmMain::GetSubList()
{
    // Cleared again because a main-list click enters the cascade here directly.
    SubIndex = 0;
    SubValue.clear();
    const SubList list = BuildSubList(ListMode, SoundType, MainValue, lstTemp);
    lstMP3 = list.mp3;
    lstHTM = list.htm;
    // The first sub value goes with index 0, so the rule page and the words shown are those of the
    // first sub entry.
    SubValue = list.subValue;
    webListSub->WritePage(list.html);
    GetSubClickProc();
}

void frmMain::GetSubClickProc()
{
    // value() gives an empty name when SubIndex lies past the end of lstHTM.
    const QString page = BuildRulePage(lstHTM.value(SubIndex));
    if (page.isEmpty()) {
        // No rule page (or an empty sub list): the view stays hidden and blank.
        webSoundRule->hide();
        webSoundRule->Navigate(QUrl(QStringLiteral("about:blank")));
    } else {
        webSoundRule->WritePage(page);
    }
    // The words are rebuilt whether or not a rule page was found.
    GetWords(WordKey, MainValue, SubValue);
}

void frmMain::GetWords(const QString& key, const QString& first, const QString& second)
{
    const WordTable table = BuildWordTable(key, first, second);
    webWords->WritePage(table.html);
    // An empty table sets MessageSubject, then shows the not-found error, and the empty table
    // stays on view.
    if (table.rows == 0) {
        MessageSubject = QStringLiteral("相關例字");
        frmMessage::MessageBox(MessageId::NotFound, MessageIcon::Error, MessageButtons::Ok, MessageCaption::Error);
    }
}

void frmMain::webListMain_BeforeNavigate2(const QString& command)
{
    // Only the value after '#' is used, and the main list's index is not kept.
    MainValue = ParseListCommand(command).value;
    GetSubList();
}

void frmMain::webListSub_BeforeNavigate2(const QString& command)
{
    const ListClick click = ParseListCommand(command);
    // Index and value come from the same command, so SubIndex points at the lstMP3 and lstHTM
    // entries of the clicked value.
    SubIndex = click.index;
    SubValue = click.value;
    GetSubClickProc();
}

// The command from the word table is passed unchanged to the player as the sound to play.
void frmMain::webWords_BeforeNavigate2(const QString& command) { frmMediaPlayer::Instance()->PlaySoundDecode(command); }
