#pragma once

class QWebEngineProfile;
class QWebEngineSettings;

// Page script must not open connections of its own. WebRTC is the one way
// out the request guards cannot see: a peer connection's STUN and TURN
// traffic, and the name lookups for their servers, leave the engine without
// passing any request hook, so a page could send whatever it can read to any
// address. The program's pages have no use for it.

// Takes the peer-connection constructors out of every frame's main world
// before any page script runs there, for good: a page cannot put them back.
void BlockPeerConnections(QWebEngineProfile* profile);

// Closes what a page could use to reach the network behind the guards' backs
// per page: name prefetching (a link's host is looked up before any request).
void CloseSideChannels(QWebEngineSettings* settings);
