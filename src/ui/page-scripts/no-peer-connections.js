// Takes the peer-connection constructors out of this window, and out of every
// window of the same origin below it, before page script can use them.
//
// The engine runs this script in every document it loads, but not in the
// empty document a new frame starts on, and that frame's window is in reach
// of the page the moment the frame is inserted (as frame.contentWindow,
// window[i], window.name, through a frame's own frames). So each window this
// script protects also hooks every way a frame can come into its document:
// the frame is cleared before the call that made it returns to the page.
// Names are fixed to undefined, not deleted: a deleted property could be
// defined again by the page.
(function () {
  var names = ['RTCPeerConnection', 'webkitRTCPeerConnection', 'RTCDataChannel', 'RTCIceCandidate',
               'RTCSessionDescription', 'RTCRtpSender', 'RTCRtpReceiver', 'RTCRtpTransceiver',
               'RTCDtlsTransport', 'RTCIceTransport', 'RTCSctpTransport', 'RTCCertificate'];
  var define = Object.defineProperty;
  var describe = Object.getOwnPropertyDescriptor;

  // A window whose last name is already fixed has had all of this before.
  function done(w) {
    var d = describe(w, names[names.length - 1]);
    return d && !d.configurable && d.value === undefined;
  }

  function sweep(w) {
    var n = 0;
    try { n = w.length; } catch (e) { return; }
    for (var i = 0; i < n; ++i) {
      var child;
      try { child = w[i]; } catch (e) { continue; }
      protect(child);
      sweep(child);
    }
  }

  // Runs the original, then clears every frame it may have made.
  function thenSweep(w, proto, name) {
    var d = proto && describe(proto, name);
    if (!d || !d.configurable)
      return;
    if (typeof d.value === 'function') {
      var f = d.value;
      define(proto, name, {configurable: false, enumerable: d.enumerable, writable: false, value: function () {
        try { return f.apply(this, arguments); } finally { sweep(w); }
      }});
    } else if (d.set) {
      var set = d.set;
      define(proto, name, {configurable: false, enumerable: d.enumerable, get: d.get, set: function (v) {
        try { set.call(this, v); } finally { sweep(w); }
      }});
    }
  }

  function hook(w) {
    var inserting = [
      [w.Node, ['appendChild', 'insertBefore', 'replaceChild']],
      [w.Element, ['append', 'prepend', 'before', 'after', 'replaceWith', 'replaceChildren',
                   'insertAdjacentElement', 'insertAdjacentHTML', 'innerHTML', 'outerHTML', 'setHTML']],
      [w.CharacterData, ['before', 'after', 'replaceWith']],
      [w.DocumentType, ['before', 'after', 'replaceWith']],
      [w.Document, ['append', 'prepend', 'replaceChildren', 'write', 'writeln', 'execCommand', 'body']],
      [w.DocumentFragment, ['append', 'prepend', 'replaceChildren']],
      [w.ShadowRoot, ['innerHTML']],
      [w.Range, ['insertNode', 'surroundContents']],
    ];
    inserting.forEach(function (entry) {
      if (!entry[0])
        return;
      entry[1].forEach(function (name) { thenSweep(w, entry[0].prototype, name); });
    });
    // What the hooks above miss: the engine reports an insertion into the
    // document at once, and this listener was there first.
    w.addEventListener('DOMNodeInserted', function () { sweep(w); }, true);
    // Frames the parser makes are cleared before its next script runs.
    try {
      new w.MutationObserver(function () { sweep(w); }).observe(w.document, {childList: true, subtree: true});
    } catch (e) {}
    // A frame element also hands out its window and document directly.
    [w.HTMLIFrameElement, w.HTMLFrameElement, w.HTMLObjectElement].forEach(function (type) {
      if (!type)
        return;
      ['contentWindow', 'contentDocument'].forEach(function (property) {
        var original = describe(type.prototype, property);
        if (!original || !original.get || !original.configurable)
          return;
        define(type.prototype, property, {configurable: false, enumerable: original.enumerable, get: function () {
          sweep(w);
          return original.get.call(this);
        }});
      });
    });
  }

  function protect(w) {
    try {
      if (done(w))
        return;
    } catch (e) {
      return; // another origin's window: its own documents run this script
    }
    try { hook(w); } catch (e) {}
    for (var i = 0; i < names.length; ++i) {
      try {
        define(w, names[i], {value: undefined, writable: false, configurable: false, enumerable: false});
      } catch (e) {}
    }
  }

  protect(window);
  sweep(window);
})();
