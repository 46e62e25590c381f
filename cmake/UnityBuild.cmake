# Unity builds for the sanitizer trees (included by CMakeLists.txt after every target is defined).
#
# The targets of TOLVI_UNITY_TARGETS compile their sources sixteen to a translation unit
# (TOLVI_UNITY_BATCH_SIZE): the files of a target share most of their headers (GoogleTest, Asio, Qt, the
# modules' own), which are then parsed, instantiated and compiled once per batch instead of once per
# file; the largest batches take about 2 GB of memory each. A file-local name (in an anonymous namespace,
# or a constant or helper at namespace scope) must therefore be unique within its target: a test file
# whose helpers share a name with another file's keeps them, with its tests, in a namespace named after
# the file inside its anonymous namespace (`namespace { namespace deadlineTests {`). A new source that
# clashes with another in its batch fails with "redefinition of" or an ambiguous call: give its private
# names a namespace or names of their own. A using-directive at namespace scope reaches the sources
# after it in its batch as well: where another namespace could then supply a name too (testing::,
# Platform::), the sources name it from the global namespace.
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

set(TOLVI_UNITY_BATCH_SIZE 16 CACHE STRING "Sources per translation unit of a unity build")
# Each module's benchmarks and desktop suites, one program each beside its tests
# (cmake/TolviModule.cmake).
get_property(batched_programs GLOBAL PROPERTY TOLVI_BATCHED_PROGRAMS)
list(APPEND TOLVI_UNITY_TARGETS ${batched_programs})
foreach(target ${TOLVI_UNITY_TARGETS})
  if(TARGET ${target})
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TOLVI_UNITY_BATCH_SIZE})
  endif()
endforeach()
