/*
 * Adds the peer-connection blocking script to a profile's scripts, and turns off page settings
 * whose traffic bypasses the request hooks.
 */
#include "PeerConnectionBlock.h"

#include "PageScripts.h"

#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

void BlockPeerConnections(QWebEngineProfile* profile)
{
    QWebEngineScript block;
    block.setName(QStringLiteral("varnelo-no-peer-connections"));
    // Injected at document creation in the main world, and into sub-frames too, so it runs before
    // any page script and changes the globals the page itself sees.
    block.setInjectionPoint(QWebEngineScript::DocumentCreation);
    block.setWorldId(QWebEngineScript::MainWorld);
    block.setRunsOnSubFrames(true);
    block.setSourceCode(PageScript("no-peer-connections.js"));
    profile->scripts()->insert(block);
}

void CloseSideChannels(QWebEngineSettings* settings)
{
    settings->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    // Should a peer connection ever be made, it offers no local address.
    settings->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
}
