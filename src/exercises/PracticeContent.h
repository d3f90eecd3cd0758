#pragma once
#include "progress/ProgressStore.h"

#include <QHash>
#include <QString>

// What the practice additions read from the content database and write into
// pages. None of it runs while the exercise pages are built: these queries
// come after a pass has ended, or when the learner asks for a review.
namespace PracticeContent {

// Whether the content still holds the item in its unit (exercises 3 and 4).
bool StillInContent(int exercise, const PracticeItem& item);
// The item's KK transcription: in exercise 3 its right option, otherwise the word's.
QString PhoneticOf(int exercise, const PracticeItem& item);
// The unit's title without blanks, as the unit list shows it.
QString UnitTitle(const QString& unitCode);
// Exercise 3's questions of just these items, in the database's order.
QString Exercise3RetryQuestions(const QList<PracticeItem>& items);

// The list of missed words in the summary window: a speaker, the word and
// its transcription per row; a line of praise when nothing was missed.
QString SummaryPage(int exercise, const QList<PracticeItem>& missed);

}  // namespace PracticeContent
