#pragma once

// Absolute paths of this build tree's programs and folders, for the tests and benchmarks that start
// a built program or write beside the build. The paths are compiled into one small library of the
// tree (Tests/Support/BuildPaths.cpp), so the sources that use them carry no path of their checkout
// and compile to the same objects in any checkout of a commit. Each is null where this tree does not
// build what it names.
namespace BuildPaths {

const char* appProgram();           // the Tolvi executable
const char* appInfo();              // its Info.json
const char* endToEndDirectory();    // where the end-to-end tests stage the application
const char* rendersDirectory();     // where screen grabs and renders go
const char* modelWorker();          // the language-model worker (TolviModel)
const char* scriptedModelWorker();  // the worker answering from a script (TolviModelScripted)
const char* workerStub();           // the worker-process stub
const char* widgetHostStub();       // the widget host's stub
const char* widgetsProgram();       // the widget host (TolviWidgets)
const char* settingsFixture();      // the settings window's fixture program

}  // namespace BuildPaths
