#pragma once
#include "progress/ProgressStore.h"

#include <QHash>
#include <QString>

// Scripts the practice additions run in the program's own script world of
// an exercise window's views, after the page has been written: they read and
// decorate the document, never the page text, and page script cannot see them.

// Watches an exercise page for what its window is not told: which option a
// pick of exercise 3 marked (the page only says right or wrong), the hints of
// exercise 4 and the answer as it was submitted.
extern const char kPracticeWatchScript[];

// What the watcher has seen in the page so far, as JSON:
// {"page":"page://...", "picks":[{"n":1,"k":2,"right":false}], "hints":1,
//  "answers":[{"text":"kat","hints":1}], "questions":["", "cat", "cake"],
//  "speakers":["b_a", "b_c"]}
// (picks and answers in order; questions by number, for exercise 3;
// speakers' sound names, in page order). Asking again gives it all again,
// so an answer lost on its way loses nothing.
extern const char kPracticeTakeScript[];

// What the watcher reported.
struct PracticeSeen {
    struct Pick {
        int question = 0;
        int option = 0;
        bool right = false;
    };
    struct Submitted {
        QString text;
        int hints = 0;  // hints used before it
    };
    bool valid = false;
    QString page;  // the written page's address: a new page starts afresh
    QList<Pick> picks;
    int hints = 0;
    QList<Submitted> answers;
    QStringList questions;  // index 0 unused
    QStringList speakers;
};
PracticeSeen ReadPracticeSeen(const QString& json);

// Puts the marks into a unit list (done, and for judged exercises the best
// first-try score), replacing earlier ones; rows of units without a mark get none.
QString UnitMarksScript(const QHash<QString, UnitMark>& marks, bool judged);
