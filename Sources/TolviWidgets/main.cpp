// TolviWidgets: the widget host and its widgets.

#include "WidgetExtension/Host/WidgetHostProgram.hpp"

int main(int argc, char** argv) { return WidgetExtension::Host::runWidgetHost(argc, argv); }
