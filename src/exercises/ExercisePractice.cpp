#include "ExercisePractice.h"

#include "PracticeContent.h"
#include "frmPracticeSummary.h"
#include "app/EventWait.h"
#include "ui/HtmlView.h"
#include "ui/PictureButton.h"
#include "ui/SkinPictures.h"

#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <memory>

namespace {
// On the exercise windows' title band, clear of the close button and of the
// area that holds the exercise's views.
constexpr QRect kReviewButton(780, 40, 110, 28);

bool IsJudged(int exercise) { return exercise == 3 || exercise == 4; }

// Runs a script in the program's own world of the view's page and waits for
// its result in the event loop; null when the page does not answer in time.
QVariant RunAndWait(HtmlView* view, const QString& script)
{
    struct Answer {
        QVariant value;
        bool done = false;
        EventWait wait;
    };
    // Shared with the callback, which may come after the wait has given up.
    auto answer = std::make_shared<Answer>();
    view->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld, [answer](const QVariant& v) {
        answer->value = v;
        answer->done = true;
        answer->wait.end();
    });
    QObject::connect(view, &QObject::destroyed, answer->wait.context(), [a = answer.get()] { a->wait.end(); });
    answer->wait.run(3000);
    return answer->done ? answer->value : QVariant();
}
}

ExercisePractice::ExercisePractice(QWidget* window, int exercise, HtmlView* selectView, HtmlView* mainView, RetryStarter startRetry)
    : QObject(window),
      m_window(window),
      m_exercise(exercise),
      m_selectView(selectView),
      m_mainView(mainView),
      m_startRetry(std::move(startRetry)),
      m_session(Progress(), exercise)
{
    connect(selectView, &HtmlView::pageLoaded, this, &ExercisePractice::Refresh);
    // The watcher is in every document of the exercise page from its start,
    // before the page's own script can run or the learner can answer.
    QWebEngineScript watcher;
    watcher.setName(QStringLiteral("varnelo-practice-watch"));
    watcher.setInjectionPoint(QWebEngineScript::DocumentCreation);
    watcher.setWorldId(QWebEngineScript::ApplicationWorld);
    watcher.setSourceCode(QString::fromUtf8(kPracticeWatchScript));
    mainView->page()->scripts().insert(watcher);
    if (IsJudged(exercise)) {
        m_review = new PictureButton(SkinPicture(QStringLiteral("exam/review0")), SkinPicture(QStringLiteral("exam/review1")),
                                     SkinPicture(QStringLiteral("exam/review2")), window);
        m_review->setObjectName(QStringLiteral("cmdReview"));
        m_review->setGeometry(kReviewButton);
        m_review->hide();
        connect(m_review, &PictureButton::clicked, this, &ExercisePractice::Review);
    }
}

PracticeSeen ExercisePractice::Take()
{
    // The engine may drop a script's answer while the page's own command
    // navigation is cancelled; asking again is safe.
    PracticeSeen seen;
    for (int attempt = 0; attempt < 3 && !seen.valid; ++attempt)
        seen = ReadPracticeSeen(RunAndWait(m_mainView, QString::fromUtf8(kPracticeTakeScript)).toString());
    if (seen.page != m_page) {
        m_page = seen.page;
        m_picksTaken = 0;
        m_answersTaken = 0;
    }
    // Only what is new since the last time.
    seen.picks = seen.picks.mid(m_picksTaken);
    m_picksTaken += int(seen.picks.size());
    seen.answers = seen.answers.mid(m_answersTaken);
    m_answersTaken += int(seen.answers.size());
    return seen;
}

void ExercisePractice::UnitChosen(const QString& unit)
{
    m_session.BeginUnit(unit);
    m_rightQuestions.clear();
}

void ExercisePractice::PassItems(const QStringList& words)
{
    QList<PracticeItem> items;
    for (const QString& w : words)
        items.append({m_session.unit(), w});
    m_session.SetItems(items);
}

void ExercisePractice::Played(const QString& soundName)
{
    if (!m_session.active())
        return;
    if (m_session.items().isEmpty())
        PassItems(Take().speakers);
    if (m_session.Played(m_session.ItemNamed(soundName)))
        Refresh();
}

void ExercisePractice::Judged()
{
    if (!m_session.active())
        return;
    const PracticeSeen seen = Take();
    if (m_session.items().isEmpty())
        PassItems(seen.questions.mid(1));
    for (const PracticeSeen::Pick& pick : seen.picks) {
        const QString word = seen.questions.value(pick.question);
        m_session.Answer(m_session.ItemNamed(word), pick.right, 0, QString::number(pick.option));
        if (pick.right)
            m_rightQuestions.insert(pick.question);
    }
    // The pass ends once every question of the page has been answered right.
    const int questions = int(seen.questions.size()) - 1;
    if (questions > 0 && m_rightQuestions.size() >= questions)
        PassEnded();
    else
        Refresh();
}

void ExercisePractice::Answered(const QString& word, bool right)
{
    const PracticeSeen seen = Take();
    // The answer as the field held it when it was submitted.
    const PracticeSeen::Submitted given = seen.answers.isEmpty() ? PracticeSeen::Submitted{right ? word : QString(), seen.hints}
                                                                 : seen.answers.last();
    m_session.Answer(m_session.ItemNamed(word), right, given.hints, given.text);
}

void ExercisePractice::PassEnded()
{
    const RunSummary summary = m_session.Finish();
    m_rightQuestions.clear();
    Refresh();
    if (summary.total == 0)
        return;
    // The summary does not hold up the exercise's own handling: a retry
    // begins when its button has closed it.
    frmPracticeSummary* shown = frmPracticeSummary::Open(summary, m_window);
    connect(shown, &frmPracticeSummary::retryChosen, this, [this, missed = summary.missed] { m_startRetry(missed); });
}

void ExercisePractice::BeginRetry(const QList<PracticeItem>& items)
{
    m_session.BeginRetry(items);
    m_rightQuestions.clear();
}

void ExercisePractice::Refresh()
{
    m_selectView->page()->runJavaScript(UnitMarksScript(Progress().UnitMarks(m_exercise), IsJudged(m_exercise)),
                                        QWebEngineScript::ApplicationWorld);
    if (m_review)
        m_review->setVisible(!Progress().ReviewItems(m_exercise).isEmpty());
}

void ExercisePractice::Review()
{
    const int exercise = m_exercise;
    const QList<PracticeItem> items
        = Progress().ReviewItems(exercise, [exercise](const PracticeItem& i) { return PracticeContent::StillInContent(exercise, i); });
    if (items.isEmpty()) {
        Refresh();
        return;
    }
    m_startRetry(items);
}
