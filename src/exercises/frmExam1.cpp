/*
 * The window of exercise 1: it writes the chosen unit's list page and, for each command, plays the
 * named sound and tells the practice tracker it was played.
 */
#include "frmExam1.h"

#include "ExerciseCommands.h"
#include "ExercisePages.h"
#include "ExercisePractice.h"
#include "ui/HtmlView.h"

frmExam1::frmExam1()
    : ExerciseWindow(1, SkinLayout::kExercises[0])
{
}

void frmExam1::GetMainData() { WriteListExercisePage(Exercise1Page(selectedUnit())); }

void frmExam1::webMain_BeforeNavigate2(const QString& command)
{
    const QString sound = ReadAlongCommand(command).value;
    PlaySound(sound);
    practice()->Played(sound);
}
