// The engine's URL parser lower-cases the scheme before any hook sees the
// navigation (the page object, the request interceptor and the scheme
// handler all get "cmd:x" for a page's "CMD:x"), so the spelling can only be
// told from the page's own text. Only an exact "cmd:" is a command: from the
// moment a document exists, every other spelling that starts a quoted string
// or a value is marked wherever a page can hold a navigation target (link and
// form attributes, event attributes, inline script text), and a marked
// navigation is let through like any address that is not a command.
// Elements and attributes are marked as they arrive, before the parser runs
// the next script, so links added later by script and scripts that run while
// the page is still loading are covered too. A target built at run time
// (joined from pieces, escaped, or set and followed in the same script step)
// is not seen: it arrives as a command.
// Marked targets begin with "cmd:varnelo-not-a-command/" (kNotACommand in HtmlView.cpp).
(function () {
  var re = /(^|['"`])(cmd:)/gi;
  function mark(value) {
    return value.replace(re, function (all, before, prefix) {
      return prefix === 'cmd:' ? all : before + 'cmd:varnelo-not-a-command/' + prefix;
    });
  }
  function holdsTarget(name) {
    name = name.toLowerCase();
    return name === 'href' || name === 'action' || name === 'formaction' || name === 'src' || name.indexOf('on') === 0;
  }
  function markAttribute(element, name) {
    var value = element.getAttribute(name);
    if (value === null)
      return;
    var marked = mark(value);
    if (marked !== value)
      element.setAttribute(name, marked);
  }
  function markScript(script) {
    var text = script.text;
    var marked = mark(text);
    if (marked !== text)
      script.text = marked;
  }
  function markElement(element) {
    var attributes = element.attributes;
    var names = [];
    for (var i = 0; i < attributes.length; ++i)
      if (holdsTarget(attributes[i].name))
        names.push(attributes[i].name);
    for (var j = 0; j < names.length; ++j)
      markAttribute(element, names[j]);
    if (element.localName === 'script')
      markScript(element);
  }
  function markTree(node) {
    if (node.nodeType === Node.TEXT_NODE) {
      if (node.parentNode && node.parentNode.localName === 'script')
        markScript(node.parentNode);
      return;
    }
    if (node.nodeType !== Node.ELEMENT_NODE)
      return;
    markElement(node);
    var inner = node.getElementsByTagName('*');
    for (var i = 0; i < inner.length; ++i)
      markElement(inner[i]);
  }
  new MutationObserver(function (records) {
    for (var r = 0; r < records.length; ++r) {
      var record = records[r];
      if (record.type === 'attributes') {
        if (holdsTarget(record.attributeName))
          markAttribute(record.target, record.attributeName);
      } else if (record.type === 'characterData') {
        markTree(record.target);
      } else {
        for (var n = 0; n < record.addedNodes.length; ++n)
          markTree(record.addedNodes[n]);
      }
    }
  }).observe(document, {childList: true, subtree: true, attributes: true, characterData: true});
  if (document.documentElement)
    markTree(document.documentElement);
})();
