/*
 * Tracks one exercise window's pass or retry and creates the store run only in run(), on the first
 * answer or play, so a unit that is only looked at writes nothing. BeginUnit and BeginRetry reset
 * through End first; SetItems fills the items of a unit pass only until the run exists; Finish
 * stores and returns the summary, then ends the session.
 */
#include "PracticeSession.h"

PracticeSession::PracticeSession(ProgressStore& store, int exercise)
    : m_store(store), m_exercise(exercise)
{
}

void PracticeSession::BeginUnit(const QString& unit)
{
    // Clearing first keeps the previous pass's unit, items and run id from leaking into the new
    // one; m_run 0 makes the next record start a new store run.
    End();
    m_active = !unit.isEmpty();
    m_kind = RunKind::Unit;
    m_unit = unit;
}

void PracticeSession::BeginRetry(const QList<PracticeItem>& items)
{
    End();
    m_active = !items.isEmpty();
    m_kind = RunKind::Retry;
    m_items = items;
    // A retry of one unit's words still names it; one across units does not.
    for (const PracticeItem& i : items) {
        if (m_unit.isEmpty())
            m_unit = i.unit;
        else if (m_unit != i.unit) {
            m_unit.clear();
            break;
        }
    }
}

void PracticeSession::End()
{
    m_active = false;
    m_unit.clear();
    m_items.clear();
    m_run = 0;
}

void PracticeSession::SetItems(const QList<PracticeItem>& items)
{
    // A pass keeps the items it started with: the page is rebuilt for each
    // word, from the same unit.
    if (m_active && m_run == 0 && m_kind == RunKind::Unit)
        m_items = items;
}

PracticeItem PracticeSession::ItemNamed(const QString& name) const
{
    for (const PracticeItem& i : m_items)
        if (i.item == name)
            return i;
    // For a retry across units m_unit is empty, so an unlisted name comes back with no unit.
    return {m_unit, name};
}

qint64 PracticeSession::run()
{
    // When StartRun returns 0, m_run stays 0 and the next answer or play tries to start the run
    // again.
    if (m_active && m_run == 0)
        m_run = m_store.StartRun(m_exercise, m_unit, m_kind, m_items);
    return m_run;
}

bool PracticeSession::Answer(const PracticeItem& item, bool right, int hints, const QString& answer)
{
    if (!m_active || item.item.isEmpty())
        return false;
    return m_store.RecordAnswer(run(), item, right, hints, answer);
}

bool PracticeSession::Played(const PracticeItem& item)
{
    if (!m_active)
        return false;
    return m_store.RecordPlay(run(), item);
}

RunSummary PracticeSession::Finish()
{
    RunSummary summary;
    // m_run 0 means nothing was recorded, so the store is not touched and the default summary
    // (total 0) is returned.
    if (m_active && m_run != 0) {
        m_store.FinishRun(m_run);
        summary = m_store.Summary(m_run);
    }
    End();
    return summary;
}
