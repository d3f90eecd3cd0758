// Page script that keeps each drawn transcription on one line. A
// transcription is a run of glyph images (bare, or each in its own span on
// rule pages) with non-breaking fillers for blanks; a browser may break a
// line between any two images, which splits [ˋælfə͵bɛt] across two lines of
// a narrow table cell. The script wraps each run in a span that does not
// wrap; the page text itself stays as it was built.
(function () {
  function glyph(n) {
    if (!n || n.nodeType !== 1)
      return false;
    if (n.tagName === 'IMG')
      return (n.getAttribute('src') || '').replace(/\\/g, '/').indexOf('/symbol/') >= 0;
    return n.tagName === 'SPAN' && n.childNodes.length === 1 && glyph(n.firstChild);
  }
  function filler(n) {
    return n && n.nodeType === 3 && /^\u00a0+$/.test(n.data);
  }
  var seen = new Set();
  document.querySelectorAll('img').forEach(function (img) {
    var node = glyph(img.parentNode) ? img.parentNode : img;
    if (!glyph(node) || seen.has(node))
      return;
    while (glyph(node.previousSibling) || (filler(node.previousSibling) && glyph(node.previousSibling.previousSibling)))
      node = node.previousSibling;
    var run = [];
    for (var n = node; glyph(n) || (filler(n) && glyph(n.nextSibling)); n = n.nextSibling) {
      run.push(n);
      seen.add(n);
    }
    if (run.length < 2 || run[0].parentNode.getAttribute('data-glyph-run') !== null)
      return;
    var whole = document.createElement('span');
    whole.setAttribute('data-glyph-run', '');
    whole.style.whiteSpace = 'nowrap';
    run[0].parentNode.insertBefore(whole, run[0]);
    run.forEach(function (m) { whole.appendChild(m); });
  });
})();
