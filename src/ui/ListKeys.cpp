#include "ListKeys.h"

#include "SkinnedWindow.h"

#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

namespace {
// An entry is a table row with a click handler in it (the first one counts,
// a row may have several); the chosen entry is painted #FFCA95.
const char kListKeysScript[] = R"JS(
(function () {
  function marked(el) {
    for (var n = el; n && n !== document.documentElement; n = n.parentElement)
      if (getComputedStyle(n).backgroundColor === 'rgb(255, 202, 149)') return true;
    return false;
  }
  document.addEventListener('keydown', function (e) {
    if (e.key !== 'ArrowDown' && e.key !== 'ArrowUp') return;
    var entries = [], rows = [];
    document.querySelectorAll('[onclick]').forEach(function (el) {
      var row = el.closest('tr') || el;
      if (rows.indexOf(row) < 0) { rows.push(row); entries.push(el); }
    });
    if (!entries.length) return;
    e.preventDefault();
    var current = -1;
    for (var i = 0; i < entries.length && current < 0; ++i)
      if (marked(entries[i])) current = i;
    var next = e.key === 'ArrowDown' ? Math.min(current + 1, entries.length - 1) : Math.max(current - 1, 0);
    if (next === current) return;
    entries[next].scrollIntoView({block: 'nearest'});
    entries[next].click();
  }, true);
})();
)JS";
}

void AddListKeys(QWebEngineView* view)
{
    QWebEngineScript script;
    script.setName(QStringLiteral("varnelo-list-keys"));
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(QString::fromUtf8(kListKeysScript));
    view->page()->scripts().insert(script);
    // Its window rings it while it has the keyboard.
    SkinnedWindow::MarkFocusRing(view);
}
