/*
 * Tests how link commands from the exercise pages become actions, and how each action becomes a
 * message box. ReadAlongCommand serves exercises 1 and 2, JudgedCommand exercise 3, and
 * SpellingCommand exercise 4, which is also given the current unit code. The feedback test
 * captures boxes through a handler set with SetSystemBoxHandler, then compares titles, texts and
 * icons in order.
 */
#include "ui/SystemBox.h"
#include "exercises/ExerciseCommands.h"
#include "exercises/ExerciseFeedback.h"

#include <gtest/gtest.h>

using A = ExerciseAction;

TEST(ExerciseCommands, EachExerciseReadsItsVocabulary)
{
    struct Case {
        int exercise;
        QString command;
        A action;
        QString value;
    };
    // Traced: "ANS:Y:S01,cake" gives CorrectThenNext with "cake", the text after the unit code and
    // its comma. Lower-case "ans:Y" is no command, so it is played as a sound. ANS:R means
    // RangeFinished only in exercise 4.
    const Case cases[] = {
        {1, "b_a", A::PlaySound, "b_a"},
        {1, "ANS:Y", A::PlaySound, "ANS:Y"},
        {2, "", A::PlaySound, ""},
        {3, "cat", A::PlaySound, "cat"},
        {3, "ANS:Y", A::Correct, ""},
        {3, "ANS:N", A::Wrong, ""},
        {3, "ANS:R", A::Nothing, ""},
        {3, "ANS:Y:S01,x", A::Nothing, ""},
        {3, "ans:Y", A::PlaySound, "ans:Y"},
        {4, "cat", A::PlaySound, "cat"},
        {4, "don't", A::PlaySound, "don't"},
        {4, "NEXT:S01,cake", A::NextWord, "cake"},
        {4, "ANS:Y:S01,cake", A::CorrectThenNext, "cake"},
        {4, "ANS:Y:S01,o'clock", A::CorrectThenNext, "o'clock"},
        {4, "ANS:Y", A::Correct, ""},
        {4, "ANS:N", A::Wrong, ""},
        {4, "ANS:R", A::RangeFinished, ""},
        {4, "ANS:X", A::Nothing, ""},
        {4, "NEXT", A::PlaySound, "NEXT"},
        // The word follows the unit code the page was built with, commas and all.
        {4, "NEXT:S01,well, then", A::NextWord, "well, then"},
        // A text of another shape: its second comma field.
        {4, "NEXT:S02,dog,x", A::NextWord, "dog"},
    };
    for (const Case& c : cases) {
        ExerciseCommand got;
        // Exercises 1 and 2 share one reader; 4 and above go to the spelling reader with unit S01.
        if (c.exercise <= 2)
            got = ReadAlongCommand(c.command);
        else if (c.exercise == 3)
            got = JudgedCommand(c.command);
        else
            got = SpellingCommand(c.command, "S01");
        EXPECT_EQ(got.action, c.action) << c.exercise << " " << c.command.toStdString();
        EXPECT_EQ(got.value, c.value) << c.exercise << " " << c.command.toStdString();
    }
}

TEST(ExerciseFeedback, BoxesCarryTheExactTextsAndIcons)
{
    struct Box {
        QString title, text;
        SystemBoxIcon icon;
    };
    QList<Box> shown;
    // The handler records each box instead of showing it. It is cleared afterwards so it does not
    // outlive the captured list.
    SetSystemBoxHandler([&](const QString& t, const QString& x, SystemBoxIcon i) { shown.append({t, x, i}); });
    ShowExerciseFeedback(3, A::Correct);
    ShowExerciseFeedback(3, A::Wrong);
    ShowExerciseFeedback(3, A::RangeFinished);  // exercise 3 has no such message
    ShowExerciseFeedback(4, A::Correct);
    ShowExerciseFeedback(4, A::CorrectThenNext);
    ShowExerciseFeedback(4, A::Wrong);
    ShowExerciseFeedback(4, A::RangeFinished);
    ShowExerciseFeedback(4, A::Nothing);
    SetSystemBoxHandler(nullptr);

    // Exercise 3's RangeFinished and Nothing show no box, so eight calls give six boxes; in
    // exercise 4, CorrectThenNext shows the same text as Correct.
    const QList<Box> want = {
        {"訊息", "您答對了", SystemBoxIcon::Information},
        {"訊息", "您答錯了，請再想想看", SystemBoxIcon::Warning},
        {"訊息", "您答對了，請按 [確定] 繼續", SystemBoxIcon::Information},
        {"訊息", "您答對了，請按 [確定] 繼續", SystemBoxIcon::Information},
        {"訊息", "您再想想看，若需要提示請按﹝提示一字母﹞", SystemBoxIcon::Warning},
        {"訊息", "該範圍題目已全部結束，請由左方選取《聽音拼字練習》項目 ", SystemBoxIcon::Warning},
    };
    // Sizes are asserted first so the index loop never reads past either list.
    ASSERT_EQ(shown.size(), want.size());
    for (int i = 0; i < want.size(); ++i) {
        EXPECT_EQ(shown[i].title, want[i].title);
        EXPECT_EQ(shown[i].text, want[i].text);
        EXPECT_EQ(shown[i].icon, want[i].icon);
    }
}
