#include "PeerConnectionBlock.h"

#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

namespace {
// Each name is fixed to undefined, not deleted: a deleted property could be
// defined again by the page. Frames run this too, so a new frame's window
// offers no constructor either.
const char kRemovePeerConnections[] = R"JS(
(function () {
  var names = ['RTCPeerConnection', 'webkitRTCPeerConnection', 'RTCDataChannel', 'RTCIceCandidate',
               'RTCSessionDescription', 'RTCRtpSender', 'RTCRtpReceiver', 'RTCRtpTransceiver',
               'RTCDtlsTransport', 'RTCIceTransport', 'RTCSctpTransport', 'RTCCertificate'];
  for (var i = 0; i < names.length; ++i) {
    try {
      Object.defineProperty(window, names[i], {value: undefined, writable: false, configurable: false, enumerable: false});
    } catch (e) {}
  }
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
