#pragma once

// The widget host program TolviWidgets: one window per configured widget, each drawing its
// provider's timeline; or, with --render, each widget's current entry as a PNG; or, with
// --autostart, the login entry written or removed. With no widget configured it lists the five.
// Exit status: 0 done, 1 failed, 2 bad configuration or command line.

namespace WidgetExtension::Host {

int runWidgetHost(int argc, char** argv);

}  // namespace WidgetExtension::Host
