/*
 * Flushes the X11 connection in XCB builds; elsewhere the body is empty.
 */
#include "DisplayFlush.h"

#include <QGuiApplication>

#ifdef VARNELO_HAVE_XCB
#include <xcb/xcb.h>
#endif

void FlushDisplay()
{
#ifdef VARNELO_HAVE_XCB
    // Skipped before the application exists or when not running on X11.
    if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        if (xcb_connection_t* connection = x11->connection())
            xcb_flush(connection);
#endif
}
