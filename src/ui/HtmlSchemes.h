#pragma once
#include <QByteArray>
#include <QByteArrayList>
#include <QWebEngineUrlScheme>
#include <QtGlobal>

// The engine reads its switches once, when it starts, from this variable:
// each is added before the application object exists, once, after any the
// user gave.
inline void AddEngineSwitch(const QByteArray& engineSwitch)
{
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.split(' ').contains(engineSwitch))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.isEmpty() ? engineSwitch : flags + ' ' + engineSwitch);
}

// Peer connections may use no UDP at all (no STUN, no TURN over UDP): that
// traffic passes by every request hook, and no page of the program needs it.
// The switch holds for every profile.
inline void AddPageEngineSwitches()
{
    AddEngineSwitch(QByteArrayLiteral("--force-webrtc-ip-handling-policy=disable_non_proxied_udp"));
}

// The two URL schemes of the HTML views, registered before the application
// object exists (the engine reads the list once):
//  - "cmd": command links. The engine only asks the page about navigations
//    to schemes it knows, so the scheme is registered although nothing is
//    ever loaded from it.
//  - "page": written pages, served from memory (page://window/view/n).
//    Local, so pages may show the data folder's file:// glyphs and icons.
// Header-only so the test main can register them without the widgets.
inline void RegisterHtmlSchemes()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    AddPageEngineSwitches();

    QWebEngineUrlScheme cmd(QByteArrayLiteral("cmd"));
    cmd.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    cmd.setFlags(QWebEngineUrlScheme::LocalScheme | QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(cmd);

    QWebEngineUrlScheme page(QByteArrayLiteral("page"));
    page.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    page.setFlags(QWebEngineUrlScheme::LocalScheme | QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(page);
}
