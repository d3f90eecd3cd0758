#pragma once
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

// The learner's own practice results, kept across sessions in an SQLite file
// of the user's application data folder. Never in the data folder (a content
// update replaces it) and never in TMP (another user may share it).
//
// Results are keyed by exercise, unit code and item (the word, or the sound
// name of a read-along item), not by row numbers of the content, so they
// survive content updates; an item the content no longer has is simply left
// out by the caller.
//
// The store must never stand in the learner's way: a file that cannot be
// opened, is not a database, is locked or cannot be written is moved aside
// with one line on stderr and the store starts afresh; when even that fails,
// it keeps the results in memory for the session. Every write is one
// transaction.

// One thing to practise: the unit it belongs to and the word or sound name.
struct PracticeItem {
    QString unit;
    QString item;
    bool operator==(const PracticeItem& o) const { return unit == o.unit && item == o.item; }
};

// A pass over a unit, or a retry of missed items (of one unit or several).
enum class RunKind { Unit, Retry };

struct RunSummary {
    int exercise = 0;
    QString unit;  // the unit of a unit run; empty for a retry over several units
    RunKind kind = RunKind::Unit;
    int total = 0;       // distinct items of the run
    int firstRight = 0;  // answered right at the first try, without a hint
    // The other items, in the run's order: answered wrong first, helped by a
    // hint, or not answered at all.
    QList<PracticeItem> missed;
};

// What the unit list shows of a unit the learner has worked on.
struct UnitMark {
    bool done = false;
    // The best first-try score of a finished pass (judged exercises only);
    // bestTotal 0 when there is none.
    int bestRight = 0;
    int bestTotal = 0;
};

class ProgressStore {
public:
    // The file in the user's application data location.
    static QString DefaultPath();

    // Opens (or creates) the store at path.
    explicit ProgressStore(const QString& path);
    ~ProgressStore();
    ProgressStore(const ProgressStore&) = delete;
    ProgressStore& operator=(const ProgressStore&) = delete;

    // False while the results live only in memory, because no file could be used.
    bool onDisk() const;

    // Starts a run over items (in their order; a repeated item counts once).
    // Returns its id, 0 if nothing could be written.
    qint64 StartRun(int exercise, const QString& unit, RunKind kind, const QList<PracticeItem>& items);
    // An answer to an item of the run: right or not, how many hints were
    // used before it, and what was answered. Returns true when it was the
    // item's first answer in the run.
    bool RecordAnswer(qint64 run, const PracticeItem& item, bool right, int hints, const QString& answer);
    // An item played. Returns true when with it every item of the run has
    // been played (the run is then finished).
    bool RecordPlay(qint64 run, const PracticeItem& item);
    // The run has reached its end: its score is kept for the unit list, and
    // items never answered right at the first try wait for a review.
    void FinishRun(qint64 run);

    RunSummary Summary(qint64 run) const;
    // By unit code, every unit of the exercise with a result.
    QHash<QString, UnitMark> UnitMarks(int exercise) const;
    // Items missed in the exercise and not answered right at a first try
    // since, oldest miss first; stillInContent leaves out items the content
    // no longer has.
    QList<PracticeItem> ReviewItems(int exercise, const std::function<bool(const PracticeItem&)>& stillInContent = {}) const;

private:
    struct Connection;
    std::unique_ptr<Connection> m_db;
};

// The store of this program run, opened at DefaultPath() on first use.
ProgressStore& Progress();
