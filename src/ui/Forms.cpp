/*
 * Keeps the loaded windows in a static list of guarded pointers, so a window deleted elsewhere
 * drops out of LoadedForms instead of dangling. RegisterForm appends each window once; UnloadForm
 * removes it, closes it and schedules its deletion.
 */
#include "Forms.h"

#include "app/Trace.h"

#include <QPointer>
#include <QWidget>

namespace {
QList<QPointer<QWidget>>& forms()
{
    static QList<QPointer<QWidget>> list;
    return list;
}
}

void RegisterForm(QWidget* form)
{
    // A window already in the list is not added again, so the list holds one entry per window.
    if (!form || LoadedForms().contains(form))
        return;
    forms().append(form);
    Trace::window(form->objectName(), QStringLiteral("loaded"));
}

void UnregisterForm(QWidget* form)
{
    auto& list = forms();
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i] == form) {
            list.removeAt(i);
            Trace::window(form->objectName(), QStringLiteral("unloaded"));
            return;
        }
    }
}

QList<QWidget*> LoadedForms()
{
    QList<QWidget*> out;
    // Entries nulled by deletion are skipped here but stay in the list until unregistered.
    for (const auto& f : forms())
        if (f)
            out.append(f.data());
    return out;
}

void UnloadForm(QWidget* form)
{
    if (!form)
        return;
    UnregisterForm(form);
    form->close();
    form->deleteLater();
}
