/*
 * Holds the two page scripts behind ExercisePractice and the C++ that reads and feeds them. The
 * watch script keeps a record in window.varneloPractice while the learner works. The take script
 * returns that record, together with what the page shows, as one JSON text, which ReadPracticeSeen
 * turns into a PracticeSeen. UnitMarksScript builds the script that puts progress badges on the
 * unit list.
 */
#include "PracticeScripts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// The guard keeps a second run in the same document from resetting the record. A pick is logged
// when nodes are added to an element with id optfield_n_k, and it counts as right when the image
// placed there has ans_ok in its source. Both listeners use the capture phase, so hints and
// submissions are recorded before the page's own handlers react.
const char kPracticeWatchScript[] = R"JS(
(function () {
  if (window.varneloPractice)
    return;
  var seen = window.varneloPractice = {picks: [], hints: 0, answers: []};
  // Exercise 3 marks a pick by writing a tick or a cross into its place.
  new MutationObserver(function (records) {
    records.forEach(function (r) {
      var t = r.target;
      var m = t && t.nodeType === 1 && /^optfield_(\d+)_(\d+)$/.exec(t.id || '');
      if (!m || r.addedNodes.length === 0)
        return;
      var img = t.querySelector('img');
      var src = img ? (img.getAttribute('src') || '') : '';
      seen.picks.push({n: +m[1], k: +m[2], right: src.indexOf('ans_ok') >= 0});
    });
  }).observe(document, {childList: true, subtree: true});
  // Exercise 4: hints pressed, and the field's text when it is submitted
  // (before the page's own handlers run).
  function submitted() {
    var f = document.getElementById('inputword');
    seen.answers.push({text: f ? f.value : '', hints: seen.hints});
  }
  document.addEventListener('click', function (e) {
    var a = e.target && e.target.closest ? e.target.closest('a') : null;
    var href = a ? (a.getAttribute('href') || '') : '';
    if (href.indexOf('hintTextShow') >= 0)
      seen.hints++;
    else if (href.indexOf('checkAnswer') >= 0)
      submitted();
  }, true);
  document.addEventListener('keypress', function (e) {
    if (e.target && e.target.id === 'inputword' && (e.keyCode === 13 || e.key === 'Enter'))
      submitted();
  }, true);
})();
)JS";

// Falls back to an empty record when the watcher is absent. Each question is found through the
// radio button whose onclick calls checkAnswer(n,1), and its name without opt_ is stored at index
// n. Unfilled indexes become empty strings, so positions keep matching question numbers. Each cmd:
// link gives a speaker name with the prefix cut off.
const char kPracticeTakeScript[] = R"JS(
(function () {
  var seen = window.varneloPractice || {picks: [], hints: 0, answers: []};
  var questions = [];
  document.querySelectorAll('input[type=radio]').forEach(function (i) {
    var m = /checkAnswer\((\d+),1\)/.exec(i.getAttribute('onclick') || '');
    if (m)
      questions[+m[1]] = (i.getAttribute('name') || '').replace(/^opt_/, '');
  });
  var speakers = [];
  document.querySelectorAll("a[href^='cmd:']").forEach(function (a) {
    speakers.push(a.getAttribute('href').substring(4));
  });
  return JSON.stringify({page: location.href, picks: seen.picks, hints: seen.hints, answers: seen.answers,
                         questions: Array.from(questions, function (q) { return q || ''; }), speakers: speakers});
})()
)JS";

PracticeSeen ReadPracticeSeen(const QString& json)
{
    PracticeSeen seen;
    const QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
    // Text that is not a JSON object, such as the empty string of an unanswered script, has no
    // page key and leaves the result invalid, which lets Take ask again.
    seen.valid = o.contains(QStringLiteral("page"));
    seen.page = o.value(QStringLiteral("page")).toString();
    for (const QJsonValue& v : o.value(QStringLiteral("picks")).toArray()) {
        const QJsonObject p = v.toObject();
        seen.picks.append({p.value(QStringLiteral("n")).toInt(), p.value(QStringLiteral("k")).toInt(), p.value(QStringLiteral("right")).toBool()});
    }
    seen.hints = o.value(QStringLiteral("hints")).toInt();
    for (const QJsonValue& v : o.value(QStringLiteral("answers")).toArray()) {
        const QJsonObject a = v.toObject();
        seen.answers.append({a.value(QStringLiteral("text")).toString(), a.value(QStringLiteral("hints")).toInt()});
    }
    for (const QJsonValue& v : o.value(QStringLiteral("questions")).toArray())
        seen.questions << v.toString();
    for (const QJsonValue& v : o.value(QStringLiteral("speakers")).toArray())
        seen.speakers << v.toString();
    return seen;
}

QString UnitMarksScript(const QHash<QString, UnitMark>& marks, bool judged)
{
    QJsonObject byUnit;
    for (auto it = marks.cbegin(); it != marks.cend(); ++it) {
        // A done unit gets a tick and any other an ellipsis. For judged exercises with a best
        // total above zero the score follows, so bestRight 7 and bestTotal 10 give ✔ 7/10.
        QString text = it->done ? QStringLiteral("✔") : QStringLiteral("…");
        QString tip = it->done ? QStringLiteral("已完成") : QStringLiteral("練習中");
        if (judged && it->bestTotal > 0) {
            text += QStringLiteral(" %1/%2").arg(it->bestRight).arg(it->bestTotal);
            tip += QStringLiteral("，首次答對最佳成績 %1/%2").arg(it->bestRight).arg(it->bestTotal);
        }
        byUnit.insert(it.key(), QJsonObject{{QStringLiteral("text"), text},
                                            {QStringLiteral("tip"), tip},
                                            {QStringLiteral("done"), it->done}});
    }
    const QString data = QString::fromUtf8(QJsonDocument(byUnit).toJson(QJsonDocument::Compact));
    // Earlier badges are removed first, so repeated refreshes never stack them. A row's unit code
    // is read from its first clickable cell's onclick, between cmd: and the next quote. The badge
    // goes first in the row's last clickable cell, green when done and amber otherwise.
    return QStringLiteral(R"JS(
(function (marks) {
  document.querySelectorAll('[data-progress-mark]').forEach(function (e) { e.remove(); });
  document.querySelectorAll('tr').forEach(function (row) {
    var cells = row.querySelectorAll('td[onclick]');
    if (cells.length === 0)
      return;
    var m = /cmd:([^']*)'/.exec(cells[0].getAttribute('onclick') || '');
    var mark = m && marks[m[1]];
    if (!mark)
      return;
    var span = document.createElement('span');
    span.setAttribute('data-progress-mark', '');
    span.title = mark.tip;
    span.textContent = mark.text;
    span.style.cssText = 'float: right; margin: 0 6px; padding: 0 6px; border-radius: 8px; white-space: nowrap; ' +
      'font: bold 12px Arial, sans-serif; line-height: 18px; color: #FFFFFF; background: ' +
      (mark.done ? '#3DBB8C' : '#F2A92E') + ';';
    cells[cells.length - 1].insertBefore(span, cells[cells.length - 1].firstChild);
  });
})()JS") + data + QStringLiteral(");");
}
