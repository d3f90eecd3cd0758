#pragma once
#include "ProgressStore.h"

// One exercise window's practice as it goes: the pass over the chosen unit,
// or a retry of missed items. The run is started in the store at its first
// record, so a unit only looked at leaves nothing behind.
class PracticeSession {
public:
    PracticeSession(ProgressStore& store, int exercise);

    // A new pass over unit; its items are told with SetItems once known.
    void BeginUnit(const QString& unit);
    // A retry of exactly these items.
    void BeginRetry(const QList<PracticeItem>& items);
    // Nothing is being practised (no unit chosen).
    void End();

    // The items of the pass, when they become known (the page is built).
    void SetItems(const QList<PracticeItem>& items);

    bool active() const { return m_active; }
    bool retrying() const { return m_active && m_kind == RunKind::Retry; }
    QString unit() const { return m_unit; }
    const QList<PracticeItem>& items() const { return m_items; }
    // The item of the pass called name (the first, if it occurs in several
    // units); the pass's unit with name when the pass does not list it.
    PracticeItem ItemNamed(const QString& name) const;

    // Records an answer; returns true when it was the item's first.
    bool Answer(const PracticeItem& item, bool right, int hints, const QString& answer);
    // Records a play; returns true when every item of the pass has now been played.
    bool Played(const PracticeItem& item);
    // Ends the pass at its last item and returns what it came to (total 0
    // when nothing was recorded). The session is then over.
    RunSummary Finish();

private:
    qint64 run();

    ProgressStore& m_store;
    int m_exercise;
    bool m_active = false;
    RunKind m_kind = RunKind::Unit;
    QString m_unit;
    QList<PracticeItem> m_items;
    qint64 m_run = 0;
};
