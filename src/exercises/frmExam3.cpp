/*
 * The window of exercise 3: it shows the chosen unit's questions, or the missed ones during a
 * retry, and turns page commands into sounds, feedback and counts of judged picks.
 */
#include "frmExam3.h"

#include "ExerciseCommands.h"
#include "ExerciseFeedback.h"
#include "ExercisePages.h"
#include "ExercisePractice.h"
#include "PracticeContent.h"
#include "ui/HtmlView.h"

frmExam3::frmExam3()
    : ExerciseWindow(3, SkinLayout::kExercises[2])
{
}

void frmExam3::GetMainData()
{
    // A retry set, while it is not empty, comes before the unit. UnitChosen empties it so that a
    // newly chosen unit shows its own questions.
    WriteListExercisePage(m_retryQuestions.isEmpty() ? Exercise3Page(selectedUnit()) : Exercise3PageOf(m_retryQuestions));
}

void frmExam3::UnitChosen() { m_retryQuestions.clear(); }

void frmExam3::StartRetry(const QList<PracticeItem>& items)
{
    m_retryQuestions = PracticeContent::Exercise3RetryQuestions(items);
    practice()->BeginRetry(items);
    GetMainData();
}

void frmExam3::webMain_BeforeNavigate2(const QString& command)
{
    const ExerciseCommand c = JudgedCommand(command);
    if (c.action == ExerciseAction::PlaySound)
        PlaySound(c.value);
    else
        ShowExerciseFeedback(exercise(), c.action);
    // Only right and wrong picks count as judged. Any other feedback only shows its message.
    if (c.action == ExerciseAction::Correct || c.action == ExerciseAction::Wrong)
        practice()->Judged();
}
