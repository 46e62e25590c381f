# tolvi_add_test_suites(<target>)
#
# Registers the GoogleTest program <target> with CTest as one test per test suite, each running
# `<target> --gtest_filter=<Suite>.*` in a process of its own; a parameterised suite is named
# `<Instantiation>/<Suite>`, a typed one `<Suite>/<n>`. A test program under the sanitizers takes
# about as long to start and end as a short test takes to run, so one process per suite rather than
# per test keeps the run short; the suite's output still names each test and each failure, and
# `ctest -R <Suite>` runs one suite. A suite all of whose tests are disabled is registered disabled.
#
# The suites are listed just before CTest runs (as gtest_discover_tests' PRE_TEST mode does): the
# program is run with --gtest_list_tests when it is newer than the list.
set(TOLVI_TEST_SUITES_SCRIPT "${CMAKE_CURRENT_LIST_FILE}")

if(CMAKE_SCRIPT_MODE_FILE OR DEFINED TOLVI_TEST_SUITES_LISTING)
  # Writes the CTest script of one program from its --gtest_list_tests output.
  function(tolvi_write_test_suites executable tests_file)
    execute_process(
      COMMAND "${executable}" --gtest_list_tests
      TIMEOUT 120
      OUTPUT_VARIABLE output
      ERROR_VARIABLE errors
      RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "Listing the tests of ${executable} failed (${result}):\n${output}${errors}")
    endif()
    string(REPLACE ";" "" output "${output}")
    string(REPLACE "\n" ";" lines "${output}")
    list(APPEND lines "#end")
    set(script "")
    set(suite "")
    set(enabled FALSE)
    foreach(line IN LISTS lines)
      if(line MATCHES "^  ")
        string(STRIP "${line}" test)
        if(NOT test MATCHES "^DISABLED_" AND NOT suite MATCHES "^DISABLED_")
          set(enabled TRUE)
        endif()
        continue()
      endif()
      # A suite's line, or the end: the suite before it is complete.
      if(NOT suite STREQUAL "")
        string(APPEND script
          "add_test([==[${suite}]==] \"${executable}\" [==[--gtest_filter=${suite}.*]==])\n")
        if(NOT enabled)
          string(APPEND script "set_tests_properties([==[${suite}]==] PROPERTIES DISABLED TRUE)\n")
        endif()
      endif()
      set(suite "")
      set(enabled FALSE)
      if(line MATCHES "^([^ #]+)\\.( +#.*)?$")
        set(suite "${CMAKE_MATCH_1}")
      endif()
    endforeach()
    file(WRITE "${tests_file}" "${script}")
  endfunction()
  return()
endif()

function(tolvi_add_test_suites target)
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites")
  set(tests_file "${base}_tests.cmake")
  file(GENERATE OUTPUT "${base}_include.cmake" CONTENT
"if(EXISTS \"$<TARGET_FILE:${target}>\")
  if(NOT EXISTS \"${tests_file}\" OR
     NOT \"${tests_file}\" IS_NEWER_THAN \"$<TARGET_FILE:${target}>\" OR
     NOT \"${tests_file}\" IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")
    set(TOLVI_TEST_SUITES_LISTING TRUE)
    include(\"${TOLVI_TEST_SUITES_SCRIPT}\")
    tolvi_write_test_suites(\"$<TARGET_FILE:${target}>\" \"${tests_file}\")
  endif()
  include(\"${tests_file}\")
else()
  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_include.cmake")
endfunction()
