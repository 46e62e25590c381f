#include "Support/BuildPaths.hpp"

// The build defines each path it has (cmake/TolviModule.cmake, tolvi_path_definitions).
#define TOLVI_BUILD_PATH(function, definition) \
    const char* function() { return definition; }

#ifndef TOLVI_APP_PROGRAM
#define TOLVI_APP_PROGRAM nullptr
#endif
#ifndef TOLVI_APP_INFO
#define TOLVI_APP_INFO nullptr
#endif
#ifndef TOLVI_END_TO_END_DIR
#define TOLVI_END_TO_END_DIR nullptr
#endif
#ifndef TOLVI_RENDERS_DIR
#define TOLVI_RENDERS_DIR nullptr
#endif
#ifndef TOLVI_MODEL_WORKER
#define TOLVI_MODEL_WORKER nullptr
#endif
#ifndef TOLVI_SCRIPTED_MODEL_WORKER
#define TOLVI_SCRIPTED_MODEL_WORKER nullptr
#endif
#ifndef TOLVI_WORKER_STUB
#define TOLVI_WORKER_STUB nullptr
#endif
#ifndef TOLVI_WIDGET_HOST_STUB
#define TOLVI_WIDGET_HOST_STUB nullptr
#endif
#ifndef TOLVI_WIDGETS_PROGRAM
#define TOLVI_WIDGETS_PROGRAM nullptr
#endif
#ifndef TOLVI_SETTINGS_FIXTURE
#define TOLVI_SETTINGS_FIXTURE nullptr
#endif

namespace BuildPaths {

TOLVI_BUILD_PATH(appProgram, TOLVI_APP_PROGRAM)
TOLVI_BUILD_PATH(appInfo, TOLVI_APP_INFO)
TOLVI_BUILD_PATH(endToEndDirectory, TOLVI_END_TO_END_DIR)
TOLVI_BUILD_PATH(rendersDirectory, TOLVI_RENDERS_DIR)
TOLVI_BUILD_PATH(modelWorker, TOLVI_MODEL_WORKER)
TOLVI_BUILD_PATH(scriptedModelWorker, TOLVI_SCRIPTED_MODEL_WORKER)
TOLVI_BUILD_PATH(workerStub, TOLVI_WORKER_STUB)
TOLVI_BUILD_PATH(widgetHostStub, TOLVI_WIDGET_HOST_STUB)
TOLVI_BUILD_PATH(widgetsProgram, TOLVI_WIDGETS_PROGRAM)
TOLVI_BUILD_PATH(settingsFixture, TOLVI_SETTINGS_FIXTURE)

}  // namespace BuildPaths
