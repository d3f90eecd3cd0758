#include "PeerConnectionBlock.h"

#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

namespace {
// Each name is fixed to undefined, not deleted: a deleted property could be
// defined again by the page. Frames run this too, so a new frame's window
// offers no constructor either.
// A frame the page makes itself starts on an empty document that this
// script never runs in, and its window is reachable at once: the frame
// elements' window and document getters scrub it before handing it out.
const char kRemovePeerConnections[] = R"JS(
(function () {
  var names = ['RTCPeerConnection', 'webkitRTCPeerConnection', 'RTCDataChannel', 'RTCIceCandidate',
               'RTCSessionDescription', 'RTCRtpSender', 'RTCRtpReceiver', 'RTCRtpTransceiver',
               'RTCDtlsTransport', 'RTCIceTransport', 'RTCSctpTransport', 'RTCCertificate'];
  function scrub(w) {
    for (var i = 0; i < names.length; ++i) {
      try {
        Object.defineProperty(w, names[i], {value: undefined, writable: false, configurable: false, enumerable: false});
      } catch (e) {}
    }
  }
  scrub(window);
  [window.HTMLIFrameElement, window.HTMLFrameElement, window.HTMLObjectElement].forEach(function (type) {
    if (!type)
      return;
    ['contentWindow', 'contentDocument'].forEach(function (property) {
      var original = Object.getOwnPropertyDescriptor(type.prototype, property);
      if (!original || !original.get)
        return;
      Object.defineProperty(type.prototype, property, {
        configurable: false,
        enumerable: original.enumerable,
        get: function () {
          var value = original.get.call(this);
          if (value)
            scrub(property === 'contentWindow' ? value : value.defaultView);
          return value;
        }
      });
    });
  });
})();
)JS";
}

void BlockPeerConnections(QWebEngineProfile* profile)
{
    QWebEngineScript block;
    block.setName(QStringLiteral("varnelo-no-peer-connections"));
    block.setInjectionPoint(QWebEngineScript::DocumentCreation);
    block.setWorldId(QWebEngineScript::MainWorld);
    block.setRunsOnSubFrames(true);
    block.setSourceCode(QString::fromLatin1(kRemovePeerConnections));
    profile->scripts()->insert(block);
}

void CloseSideChannels(QWebEngineSettings* settings)
{
    settings->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    // Should a peer connection ever be made, it offers no local address.
    settings->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
}
