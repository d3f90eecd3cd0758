/*
 * The window of exercise 2: it writes the chosen unit's list page and, for each command, plays the
 * named sound and tells the practice tracker it was played.
 */
#include "frmExam2.h"

#include "ExerciseCommands.h"
#include "ExercisePages.h"
#include "ExercisePractice.h"
#include "ui/HtmlView.h"

frmExam2::frmExam2()
    : ExerciseWindow(2, SkinLayout::kExercises[1])
{
}

void frmExam2::GetMainData() { WriteListExercisePage(Exercise2Page(selectedUnit())); }

void frmExam2::webMain_BeforeNavigate2(const QString& command)
{
    const QString sound = ReadAlongCommand(command).value;
    PlaySound(sound);
    practice()->Played(sound);
}
