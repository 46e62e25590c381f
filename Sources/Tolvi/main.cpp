// Tolvi: the application, and as chosen by its identifier or command line, its developer modes.

#include "MacHost/Shell/TolviApp.hpp"

int main(int argc, char** argv) { return MacHost::TolviApp::main(argc, argv); }
