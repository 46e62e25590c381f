# tolvi_add_test_suites(<target>)
#
# Registers the GoogleTest program <target> with CTest as one test per test suite, each running
# `<target> --gtest_filter=<Suite>.*` in a process of its own; a typed suite is named `<Suite>/<n>`.
# A value-parameterised suite (`<Instantiation>/<Suite>`, whose tests end in `/<n>`) is one test per
# parameter instead, `<Instantiation>/<Suite>/<n>` running `<Instantiation>/<Suite>.*/<n>`: its cases
# multiply its tests' cost, which would otherwise run in one process while the other suites are done.
# A test program under the sanitizers takes about as long to start and end as a short test takes to
# run, so one process per suite rather than per test keeps the run short; the suite's output still
# names each test and each failure, and `ctest -R <Suite>` runs one suite. A suite (or parameter) all
# of whose tests are disabled is registered disabled.
#
# The suites are listed just before CTest runs (as gtest_discover_tests' PRE_TEST mode does): the
# program is run with --gtest_list_tests when it, or this file, is newer than the list.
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
    set(parameters "")
    set(enabledParameters "")
    foreach(line IN LISTS lines)
      if(line MATCHES "^  ")
        string(STRIP "${line}" test)
        string(REGEX REPLACE " .*" "" test "${test}")
        set(live FALSE)
        if(NOT test MATCHES "^DISABLED_" AND NOT suite MATCHES "^DISABLED_")
          set(enabled TRUE)
          set(live TRUE)
        endif()
        if(test MATCHES "/([0-9]+)$")
          list(APPEND parameters "${CMAKE_MATCH_1}")
          if(live)
            list(APPEND enabledParameters "${CMAKE_MATCH_1}")
          endif()
        endif()
        continue()
      endif()
      # A suite's line, or the end: the suite before it is complete.
      if(NOT suite STREQUAL "")
        if(suite MATCHES "/" AND NOT parameters STREQUAL "")
          list(REMOVE_DUPLICATES parameters)
          foreach(parameter IN LISTS parameters)
            string(APPEND script
              "add_test([==[${suite}/${parameter}]==] \"${executable}\" [==[--gtest_filter=${suite}.*/${parameter}]==])\n")
            list(FIND enabledParameters "${parameter}" live)  # (CTest reads this without IN_LIST)
            if(live EQUAL -1)
              string(APPEND script "set_tests_properties([==[${suite}/${parameter}]==] PROPERTIES DISABLED TRUE)\n")
            endif()
          endforeach()
        else()
          string(APPEND script
            "add_test([==[${suite}]==] \"${executable}\" [==[--gtest_filter=${suite}.*]==])\n")
          if(NOT enabled)
            string(APPEND script "set_tests_properties([==[${suite}]==] PROPERTIES DISABLED TRUE)\n")
          endif()
        endif()
      endif()
      set(suite "")
      set(enabled FALSE)
      set(parameters "")
      set(enabledParameters "")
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
     NOT \"${tests_file}\" IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\" OR
     NOT \"${tests_file}\" IS_NEWER_THAN \"${TOLVI_TEST_SUITES_SCRIPT}\")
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
