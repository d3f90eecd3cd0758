#include "frmExam3.h"

#include "ExerciseCommands.h"
#include "ExerciseFeedback.h"
#include "ExercisePages.h"
#include "ui/HtmlView.h"

frmExam3::frmExam3()
    : ExerciseWindow(3, SkinLayout::kExercises[2])
{
}

void frmExam3::GetMainData() { WriteListExercisePage(Exercise3Page(selectedUnit())); }

void frmExam3::webMain_BeforeNavigate2(const QString& command)
{
    const ExerciseCommand c = JudgedCommand(command);
    if (c.action == ExerciseAction::PlaySound)
        PlaySound(c.value);
    else
        ShowExerciseFeedback(exercise(), c.action);
}
