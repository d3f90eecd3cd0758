#pragma once
#include "PracticeScripts.h"
#include "progress/PracticeSession.h"

#include <QObject>
#include <QSet>
#include <functional>

class HtmlView;
class PictureButton;
class QWidget;

// What an exercise window keeps of the learner's practice, beside the
// exercise itself: it records answers and plays in the progress store, marks
// the unit list, shows the summary at the end of a pass of exercises 3 and 4
// and offers the review of missed words. It reads the pages but never
// changes their text, and does its work after the exercise's own reaction,
// so a learner who ignores it meets the exercise unchanged.
class ExercisePractice : public QObject {
    Q_OBJECT
public:
    // The window's exercise and views; startRetry practises items again on
    // the window's exercise page.
    using RetryStarter = std::function<void(const QList<PracticeItem>&)>;
    ExercisePractice(QWidget* window, int exercise, HtmlView* selectView, HtmlView* mainView, RetryStarter startRetry);

    PracticeSession& session() { return m_session; }
    // The unit an item of the current pass or retry belongs to.
    QString UnitOf(const QString& item) const { return m_session.ItemNamed(item).unit; }

    // A unit was chosen in the list: a new pass over it.
    void UnitChosen(const QString& unit);
    // Exercise 4: the unit's words, as its page is built.
    void PassItems(const QStringList& words);
    // Exercises 1 and 2: a speaker of the page was played.
    void Played(const QString& soundName);
    // Exercise 3: the page judged a pick (its message has been shown).
    void Judged();
    // Exercise 4: the word on show was answered (its message has been shown).
    void Answered(const QString& word, bool right);
    // The last item of the pass or retry is done: the summary, and the retry
    // the learner may ask for there.
    void PassEnded();
    // A retry of these items begins in the window.
    void BeginRetry(const QList<PracticeItem>& items);

    // Marks in the unit list and the review control brought up to date.
    void Refresh();

    PictureButton* reviewButton() const { return m_review; }
    // The review control's action: a retry of every word still missed.
    void Review();

private:
    // What the watcher of the page has seen since it was last asked.
    PracticeSeen Take();

    QWidget* m_window;
    int m_exercise;
    HtmlView* m_selectView;
    HtmlView* m_mainView;
    RetryStarter m_startRetry;
    PracticeSession m_session;
    PictureButton* m_review = nullptr;
    // Exercise 3: the questions of the page answered right so far.
    QSet<int> m_rightQuestions;
    // How much of what the page's watcher has seen is recorded already.
    QString m_page;
    int m_picksTaken = 0;
    int m_answersTaken = 0;
};
