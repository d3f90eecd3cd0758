#include "frmExam4.h"

#include "ExerciseCommands.h"
#include "ExerciseFeedback.h"
#include "ExercisePractice.h"
#include "SpellingExercise.h"
#include "audio/frmMediaPlayer.h"
#include "ui/HtmlView.h"

#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace {
// The page forbids selecting anything (onSelectStart on its body), which
// also keeps Ctrl+A from selecting a wrong answer in the field. Selections
// that start inside the field are let through, from the program's own
// script world, before the page's handler sees them.
QWebEngineScript AnswerFieldSelectScript()
{
    QWebEngineScript script;
    script.setName(QStringLiteral("varnelo-answer-select"));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(QStringLiteral(
        "window.addEventListener('selectstart', function (e) {"
        "  var t = e.target && e.target.nodeType === 1 ? e.target : e.target && e.target.parentElement;"
        "  if (t && t.closest && t.closest('input, textarea')) e.stopImmediatePropagation();"
        "}, true);"));
    return script;
}
}

frmExam4::frmExam4()
    : ExerciseWindow(4, SkinLayout::kExercises[3])
{
    // Queued: playing waits in the event loop, which must not happen inside
    // the view's load notification.
    connect(webMain, &HtmlView::pageLoaded, this, &frmExam4::MainPageShown, Qt::QueuedConnection);
    webMain->page()->scripts().insert(AnswerFieldSelectScript());
}

void frmExam4::UnitChosen()
{
    m_currentWord.clear();
    m_retryWords.clear();
}

void frmExam4::StartRetry(const QList<PracticeItem>& items)
{
    m_retryWords.clear();
    for (const PracticeItem& i : items)
        m_retryWords << i.item;
    practice()->BeginRetry(items);
    m_currentWord.clear();
    GetMainData();
}

void frmExam4::GetMainData()
{
    SpellingWord shown;
    QString unit = selectedUnit();
    if (!m_retryWords.isEmpty()) {
        // A retry is no range of the list: its end is told by its summary.
        shown = ReadSpellingWord(m_retryWords, m_currentWord);
        unit = practice()->UnitOf(shown.word);
    } else if (!unit.isEmpty()) {
        const QStringList sequence = SpellingWordSequence(unit);
        practice()->PassItems(sequence);
        shown = ReadSpellingWord(sequence, m_currentWord);
        if (shown.nextWord.isEmpty()) {
            // The last word: the learner hears so before its page appears.
            webMain->setVisible(false);
            ShowExerciseFeedback(exercise(), ExerciseAction::RangeFinished);
        }
    }
    m_shownWord = shown.word;
    m_pageUnit = unit;
    m_playPending = true;
    webMain->WritePage(SpellingPage(unit, shown));
}

void frmExam4::MainPageShown()
{
    if (!m_playPending)
        return;
    m_playPending = false;
    HandlerScope running(this);
    PlaySound(m_shownWord);
    webMain->setFocus();
    webMain->RunScript(QStringLiteral("var f = document.getElementById('inputword'); if (f) f.focus();"));
}

void frmExam4::webMain_BeforeNavigate2(const QString& command)
{
    const ExerciseCommand c = SpellingCommand(command, m_pageUnit);
    switch (c.action) {
    case ExerciseAction::PlaySound:
        PlaySound(c.value);
        break;
    case ExerciseAction::CorrectThenNext:
        ShowExerciseFeedback(exercise(), c.action);
        practice()->Answered(m_shownWord, true);
        [[fallthrough]];
    case ExerciseAction::NextWord:
        m_currentWord = c.value;
        GetMainData();
        break;
    case ExerciseAction::RangeFinished:
        if (m_retryWords.isEmpty())
            ShowExerciseFeedback(exercise(), c.action);
        practice()->Answered(m_shownWord, true);
        practice()->PassEnded();
        break;
    default:
        ShowExerciseFeedback(exercise(), c.action);
        if (c.action == ExerciseAction::Wrong)
            practice()->Answered(m_shownWord, false);
        break;
    }
}

void frmExam4::imgClose_Click()
{
    frmMediaPlayer::StopCurrentSound();
    closeForm();
}
