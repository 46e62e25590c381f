#pragma once

namespace Platform {

// Settles how the application's display connection moves window contents; call it before the GUI
// application object is made. On X11 the contents go through the connection itself rather than
// through shared memory: Qt follows each shared-memory upload with a round trip to the X server,
// and the tray icon uploads a small image several times a second while the mascot moves, so the
// round trips cost the idle application more than the copies they save. A choice already made in
// the environment ("QT_XCB_NO_MITSHM") is kept.
void prepareDisplayConnection();

}  // namespace Platform
