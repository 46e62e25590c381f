# Unity builds for the sanitizer trees (included by CMakeLists.txt after every target is defined).
#
# The targets of TOLVI_UNITY_TARGETS compile their sources sixteen to a translation unit
# (TOLVI_UNITY_BATCH_SIZE): the files of a target share most of their headers (GoogleTest, Asio, Qt, the
# modules' own), which are then parsed, instantiated and compiled once per batch instead of once per
# file; the largest batches take about 2 GB of memory each. A file-local name (in an anonymous namespace,
# or a constant or helper at namespace scope) must therefore be unique within its target; the sources
# of TOLVI_UNITY_SKIP define one that another source of their target defines as well, and compile on
# their own. A new source that clashes with another in its batch fails with "redefinition of": give
# its private name a name of its own, or list it below. A using-directive at namespace scope reaches
# the sources after it in its batch as well: where another namespace could then supply a name too
# (testing::, Platform::), the sources name it from the global namespace.
#
# g++ applies -Wsubobject-linkage (a type with internal linkage inside one defined in a header) to
# every source a batch includes, as if it were a header, and so reports coroutine frames and classes
# with file-local members in the sources: CMakeLists.txt turns it off in these trees.
set(TOLVI_UNITY_TARGETS
  PlatformFoundation PlatformFoundationTests PlatformConcurrency PlatformConcurrencyTests
  PlatformAccessibility PlatformAccessibilityTests PlatformWorkspace PlatformWorkspaceTests
  PlatformSession PlatformSessionTests PlatformLogTests PlatformDesktop PlatformDesktopTests
  PlatformLanguageModel PlatformLocalModelServer PlatformLocalModelServerTests PlatformHttpTests
  Domain DomainTests ruvuzavoreduvoz ruvuzavoreduvozTests Capture CaptureTests semantic semanticTests
  LocalStore LocalStoreTests Localization LocalizationTests Intelligence IntelligenceTests
  Runtime RuntimeTests FocusWidgets FocusWidgetsTests MacHost MacHostTests
  WidgetExtension WidgetExtensionTests
)
set(TOLVI_UNITY_SKIP
  Sources/Domain/Website.cpp
  Tests/Capture/Collector/CollectorSamplingTests.cpp
  Tests/Domain/ActivityReadingTests.cpp
  Tests/Domain/ActivityTests.cpp
  Tests/Domain/Focus/CognitionTests.cpp
  Tests/Domain/Focus/EvaluationTests.cpp
  Tests/Domain/Focus/FocusReadingTests.cpp
  Tests/Domain/TimeRangeTests.cpp
  Tests/Intelligence/ModelErrorLogTests.cpp
  Tests/Intelligence/ModelWorkerTests.cpp
  Tests/Intelligence/WorkerRequestTests.cpp
  Tests/Platform/Concurrency/DeadlineTests.cpp
  Tests/Platform/Concurrency/SerialWorkerTests.cpp
  Tests/Platform/Concurrency/TaskLocalTests.cpp
  Tests/Platform/Concurrency/TaskTests.cpp
  Tests/Platform/Foundation/JsonTests.cpp
)

set(TOLVI_UNITY_BATCH_SIZE 16 CACHE STRING "Sources per translation unit of a unity build")
set_source_files_properties(${TOLVI_UNITY_SKIP} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
# Each module's benchmarks, one program in these trees (cmake/TolviModule.cmake).
get_property(benchmark_programs GLOBAL PROPERTY TOLVI_BENCHMARK_PROGRAMS)
list(APPEND TOLVI_UNITY_TARGETS ${benchmark_programs})
foreach(target ${TOLVI_UNITY_TARGETS})
  if(TARGET ${target})
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TOLVI_UNITY_BATCH_SIZE})
  endif()
endforeach()
