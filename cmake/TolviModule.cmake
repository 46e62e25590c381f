# tolvi_module(<target> <folder under Sources> [THREADS] [READS_DESKTOP] [EXECUTABLE <name>] DEPS <libs...>
#              [DESKTOP_TESTS <files...>] [RESOURCES <files...>])
#
# Builds every .cpp under Sources/<folder> into the library <target>; headers are included as
# "<folder>/<File>.hpp" from the Sources root. With EXECUTABLE, Sources/<folder>/main.cpp is left
# out of the library and builds the program <name> over it, in the top of the build tree beside the
# test programs. Tests under Tests/<folder> become the executable
# <target>Tests, registered with CTest as one test per suite (cmake/TestSuites.cmake); benchmarks
# under Benchmarks/<folder> become one program each (in the sanitizer trees, one program for all of
# them, <target>AllBenchmarks: see tolvi_benchmark_target).
#
# RESOURCES (paths under Sources) are files the module reads beside the running executable. The
# build copies them next to the module's tests and benchmarks, and next to the tests of every module
# that names this one in its DEPS; a deliverable gets them with tolvi_resources_beside().
#
# THREADS marks a module that starts or shares threads. A ThreadSanitizer tree (TOLVI_TSAN) builds
# and registers only the tests of such modules, collected in the target tolvi_thread_tests.
#
# READS_DESKTOP marks a module on the path that reads the desktop's applications (the accessibility
# layer, the workspace, the recorder, the collector, and the foundation and concurrency they run on).
# The clang sanitizer trees compile these at -O1 and everything else at -O0: the desktop suites then
# read real applications about as fast as a g++ -Og build, on a busy machine as well, while the other
# modules compile in about half the time -O1 takes (the Qt host's heaviest batch: 36 s against 78 s).
#
# DESKTOP_TESTS names test files (relative to Tests/<folder>) that need a desktop session from the
# harness in Tests/Support. They become the one program <target>DesktopTests, registered as one CTest
# test per file (labelled "desktop"), each running that file's suite, which is named after the file, in
# a process of its own; the module's benchmarks link the harness too. Without the fixture application
# (no Qt 6) they are left out.

# Sanitizer findings end the test at once; leaks count as findings. Each test program carries these
# options (Tests/Support/SanitizerOptions.cpp); the desktop tests also pass them on, through the
# environment, to the programs they start.
get_filename_component(TOLVI_TSAN_SUPPRESSIONS
  "${CMAKE_CURRENT_LIST_DIR}/../Tests/Support/ThreadSanitizerSuppressions.txt" ABSOLUTE)
set(TOLVI_TEST_ENVIRONMENT
  "ASAN_OPTIONS=halt_on_error=1:detect_leaks=1"
  "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1"
  "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=${TOLVI_TSAN_SUPPRESSIONS}")
set(TOLVI_SANITIZER_OPTIONS "${CMAKE_CURRENT_LIST_DIR}/../Tests/Support/SanitizerOptions.cpp")
set_source_files_properties("${TOLVI_SANITIZER_OPTIONS}" PROPERTIES
  COMPILE_DEFINITIONS "TOLVI_TSAN_SUPPRESSIONS=\"${TOLVI_TSAN_SUPPRESSIONS}\"")
# Absolute paths of this checkout (the fixtures folder, built programs) reach the compiler only in the
# few sources that use them: a definition's value is part of what the compiler cache hashes, so a
# path on every source would make a fresh clone of a commit that was built elsewhere compile afresh.
get_filename_component(TOLVI_FIXTURES_DIRECTORY "${CMAKE_CURRENT_LIST_DIR}/../Tests/Support/FixturesDirectory.cpp"
  ABSOLUTE)
set_source_files_properties("${TOLVI_FIXTURES_DIRECTORY}" PROPERTIES
  COMPILE_DEFINITIONS "TOLVI_FIXTURES_DIR=\"${PROJECT_SOURCE_DIR}/Tests/Fixtures\"")

# The paths of this tree's programs and folders (Tests/Support/BuildPaths.hpp) are the definitions of
# one small library, TolviBuildPaths: the sources that use them carry no path of this checkout and come
# from the compiler cache in any checkout of a commit built before.
if((TOLVI_BUILD_TESTS OR TOLVI_BUILD_BENCHMARKS) AND NOT TARGET TolviBuildPaths)
  get_filename_component(TOLVI_BUILD_PATHS "${CMAKE_CURRENT_LIST_DIR}/../Tests/Support/BuildPaths.cpp" ABSOLUTE)
  add_library(TolviBuildPaths STATIC "${TOLVI_BUILD_PATHS}")
  target_include_directories(TolviBuildPaths PUBLIC "${CMAKE_CURRENT_LIST_DIR}/../Tests")
endif()

# Gives <target> the paths <definitions...> (NAME="value", the names of Tests/Support/BuildPaths.cpp).
# Only that one small source holds them, so the sources that use them compile in their target's
# batches like any other.
function(tolvi_path_definitions target)
  target_link_libraries(${target} PRIVATE TolviBuildPaths)
  get_property(defined SOURCE "${TOLVI_BUILD_PATHS}" TARGET_DIRECTORY TolviBuildPaths PROPERTY COMPILE_DEFINITIONS)
  foreach(definition ${ARGN})
    if(NOT definition IN_LIST defined)
      set_property(SOURCE "${TOLVI_BUILD_PATHS}" TARGET_DIRECTORY TolviBuildPaths APPEND PROPERTY
        COMPILE_DEFINITIONS "${definition}")
    endif()
  endforeach()
endfunction()
if(TOLVI_BUILD_TESTS AND NOT TARGET tolvi_thread_tests)
  add_custom_target(tolvi_thread_tests)
endif()

# Copies the RESOURCES of the modules <modules...> next to <executable> after each build of it.
function(tolvi_resources_beside executable)
  foreach(module ${ARGN})
    if(TARGET ${module})
      get_target_property(files ${module} TOLVI_RESOURCES)
      foreach(file ${files})
        if(file)
          get_filename_component(name "${file}" NAME)
          # A changed resource relinks the executable, which copies it again.
          set_property(TARGET ${executable} APPEND PROPERTY LINK_DEPENDS "${file}")
          add_custom_command(TARGET ${executable} POST_BUILD
            COMMAND ${CMAKE_COMMAND} -E copy_if_different "${file}" "$<TARGET_FILE_DIR:${executable}>/${name}"
            VERBATIM)
        endif()
      endforeach()
    endif()
  endforeach()
endfunction()

# A benchmark program of the module <target>: its libraries, includes, output folder and resources.
function(tolvi_benchmark_program name target desktop_tests deps)
  target_link_libraries(${name} PRIVATE ${target} benchmark::benchmark_main)
  # Benchmarks read the test fixtures and the kits beside the tests that need no GoogleTest.
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/Tests" "${PROJECT_SOURCE_DIR}/Benchmarks")
  if(desktop_tests AND TARGET TolviDesktopSupport)
    target_link_libraries(${name} PRIVATE TolviDesktopSupport)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/Benchmarks")
  tolvi_resources_beside(${name} ${target} ${deps})
endfunction()

# tolvi_benchmark_target(<benchmark> <variable>): the target that compiles the benchmark named after
# its source (Benchmarks/<module>/<benchmark>.cpp) in this tree, or nothing when benchmarks are off.
function(tolvi_benchmark_target benchmark variable)
  get_property(found GLOBAL PROPERTY TOLVI_BENCHMARK_TARGET_${benchmark})
  set(${variable} "${found}" PARENT_SCOPE)
endfunction()

function(tolvi_module target folder)
  cmake_parse_arguments(ARG "THREADS;READS_DESKTOP" "EXECUTABLE" "DEPS;DESKTOP_TESTS;RESOURCES" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/Sources/${folder}/*.cpp")
  set(entry "${PROJECT_SOURCE_DIR}/Sources/${folder}/main.cpp")
  if(ARG_EXECUTABLE)
    list(REMOVE_ITEM sources "${entry}")
  endif()
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/Sources/${folder}/*.hpp")
  if(sources)
    add_library(${target} STATIC ${sources} ${headers})
    if(ARG_READS_DESKTOP AND (TOLVI_SANITIZE OR TOLVI_TSAN) AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
      target_compile_options(${target} PRIVATE -O1)
    endif()
    target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}/Sources")
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  else()
    add_library(${target} INTERFACE ${headers})
    target_include_directories(${target} INTERFACE "${PROJECT_SOURCE_DIR}/Sources")
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
  if(ARG_EXECUTABLE)
    add_executable(${ARG_EXECUTABLE} "${entry}")
    target_link_libraries(${ARG_EXECUTABLE} PRIVATE ${target})
    set_target_properties(${ARG_EXECUTABLE} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}")
  endif()
  set(resources "")
  foreach(resource ${ARG_RESOURCES})
    list(APPEND resources "${PROJECT_SOURCE_DIR}/Sources/${resource}")
  endforeach()
  set_target_properties(${target} PROPERTIES TOLVI_RESOURCES "${resources}")

  set(with_tests ${TOLVI_BUILD_TESTS})
  if(TOLVI_TSAN AND NOT ARG_THREADS)
    set(with_tests OFF)
  endif()
  if(with_tests)
    file(GLOB_RECURSE tests CONFIGURE_DEPENDS
      "${PROJECT_SOURCE_DIR}/Tests/${folder}/*.cpp")
    set(desktop_tests)
    foreach(file ${ARG_DESKTOP_TESTS})
      list(APPEND desktop_tests "${PROJECT_SOURCE_DIR}/Tests/${folder}/${file}")
    endforeach()
    if(desktop_tests)
      list(REMOVE_ITEM tests ${desktop_tests})
    endif()
    if(desktop_tests AND TARGET TolviDesktopSupport)
      add_executable(${target}DesktopTests ${desktop_tests} ${TOLVI_SANITIZER_OPTIONS})
      set_property(GLOBAL APPEND PROPERTY TOLVI_BATCHED_PROGRAMS ${target}DesktopTests)
      target_include_directories(${target}DesktopTests PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
      target_link_libraries(${target}DesktopTests PRIVATE
        ${target} TolviDesktopSupport GTest::gmock GTest::gtest_main)
      # One CTest test, and so one process, per file: the accessibility library keeps process-wide
      # state that a second layer in the same process does not get back whole (focus events stop
      # arriving, and the first connection's queued messages are lost). Each file's suite is named
      # after the file.
      foreach(file ${ARG_DESKTOP_TESTS})
        get_filename_component(suite "${file}" NAME_WE)
        add_test(NAME ${target}Desktop.${suite} COMMAND ${target}DesktopTests --gtest_filter=${suite}.*)
        # A suite not named after its file would select nothing: that fails rather than passes. Each
        # desktop suite takes one of the tree's desktop slots (TOLVI_DESKTOP_SLOTS), beside the other
        # tests: most of a suite's time is spent waiting on its applications, and its waits hold on a
        # machine busier than the rest of the run makes it. Their cost puts them first in a tree that
        # has not run its tests yet, so the other tests fill the time they wait.
        set_tests_properties(${target}Desktop.${suite} PROPERTIES
          LABELS desktop TIMEOUT 600 ENVIRONMENT "${TOLVI_TEST_ENVIRONMENT}" RESOURCE_GROUPS "desktop:1"
          COST 1000 FAIL_REGULAR_EXPRESSION "Running 0 tests")
      endforeach()
      if(ARG_THREADS)
        add_dependencies(tolvi_thread_tests ${target}DesktopTests)
      endif()
    endif()
    if(tests)
      add_executable(${target}Tests ${tests} ${TOLVI_SANITIZER_OPTIONS} ${TOLVI_FIXTURES_DIRECTORY})
      target_include_directories(${target}Tests PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
      target_link_libraries(${target}Tests PRIVATE ${target} GTest::gmock GTest::gtest_main)
      tolvi_resources_beside(${target}Tests ${target} ${ARG_DEPS})
      tolvi_add_test_suites(${target}Tests)
      if(ARG_THREADS)
        add_dependencies(tolvi_thread_tests ${target}Tests)
      endif()
    endif()
  endif()

  if(TOLVI_BUILD_BENCHMARKS)
    file(GLOB_RECURSE benches CONFIGURE_DEPENDS
      "${PROJECT_SOURCE_DIR}/Benchmarks/${folder}/*.cpp")
    if(benches AND (TOLVI_SANITIZE OR TOLVI_TSAN))
      # The sanitizer trees build the benchmarks to keep them compiling and linking, never to run them
      # (their figures come from `make bench`): there a module's benchmarks are one program, compiled
      # in batches (cmake/UnityBuild.cmake) and linked once, their own sources without the
      # instrumentation, and linked against the instrumented libraries all the same.
      set(programs ${target}AllBenchmarks)
      add_executable(${programs} ${benches} ${TOLVI_FIXTURES_DIRECTORY})
      target_compile_options(${programs} PRIVATE -fno-sanitize=all)
      tolvi_benchmark_program(${programs} ${target} "${ARG_DESKTOP_TESTS}" "${ARG_DEPS}")
      set_property(GLOBAL APPEND PROPERTY TOLVI_BATCHED_PROGRAMS ${programs})
      foreach(bench ${benches})
        get_filename_component(name "${bench}" NAME_WE)
        set_property(GLOBAL PROPERTY TOLVI_BENCHMARK_TARGET_${name} ${programs})
      endforeach()
    else()
      foreach(bench ${benches})
        get_filename_component(name "${bench}" NAME_WE)
        add_executable(${name} "${bench}" ${TOLVI_FIXTURES_DIRECTORY})
        tolvi_benchmark_program(${name} ${target} "${ARG_DESKTOP_TESTS}" "${ARG_DEPS}")
        set_property(GLOBAL PROPERTY TOLVI_BENCHMARK_TARGET_${name} ${name})
      endforeach()
    endif()
  endif()
endfunction()
