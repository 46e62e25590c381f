# tolvi_module(<target> <folder under Sources> DEPS <libs...>)
#
# Builds every .cpp under Sources/<folder> into the library <target>; headers are included as
# "<folder>/<File>.hpp" from the Sources root. Tests under Tests/<folder> become the executable
# <target>Tests, discovered by CTest; benchmarks under Benchmarks/<folder> become one program each.
function(tolvi_module target folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/Sources/${folder}/*.cpp")
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/Sources/${folder}/*.hpp")
  if(sources)
    add_library(${target} STATIC ${sources} ${headers})
    target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}/Sources")
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  else()
    add_library(${target} INTERFACE ${headers})
    target_include_directories(${target} INTERFACE "${PROJECT_SOURCE_DIR}/Sources")
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()

  if(TOLVI_BUILD_TESTS)
    file(GLOB_RECURSE tests CONFIGURE_DEPENDS
      "${PROJECT_SOURCE_DIR}/Tests/${folder}/*.cpp")
    if(tests)
      add_executable(${target}Tests ${tests})
      target_include_directories(${target}Tests PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
      target_link_libraries(${target}Tests PRIVATE ${target} GTest::gmock GTest::gtest_main)
      gtest_discover_tests(${target}Tests DISCOVERY_MODE PRE_TEST)
    endif()
  endif()

  if(TOLVI_BUILD_BENCHMARKS)
    file(GLOB_RECURSE benches CONFIGURE_DEPENDS
      "${PROJECT_SOURCE_DIR}/Benchmarks/${folder}/*.cpp")
    foreach(bench ${benches})
      get_filename_component(name "${bench}" NAME_WE)
      add_executable(${name} "${bench}")
      target_link_libraries(${name} PRIVATE ${target} benchmark::benchmark_main)
      set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/Benchmarks")
    endforeach()
  endif()
endfunction()
