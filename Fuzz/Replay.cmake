# The fuzz targets of Fuzz/Targets, each linked with the replay entry (Fuzz/ReplayMain.cpp) against
# the modules of this tree, and one CTest test per target (FuzzCorpus.<Name>, labelled "fuzz") that
# replays its checked-in corpus, Fuzz/corpus/<Name>, under this tree's sanitizers. Fuzzing itself is
# libFuzzer's, in a clang tree of its own (scripts/fuzz).
add_library(TolviFuzzReplayMain OBJECT "${PROJECT_SOURCE_DIR}/Fuzz/ReplayMain.cpp")
# The website icons' link-tag scan, alone: the rest of its module is the interface.
add_library(TolviFuzzLinkTags STATIC "${PROJECT_SOURCE_DIR}/Sources/MacHost/PageKit/LinkTags.cpp")
target_include_directories(TolviFuzzLinkTags PUBLIC "${PROJECT_SOURCE_DIR}/Sources")
target_link_libraries(TolviFuzzLinkTags PUBLIC PlatformFoundation)

file(GLOB tolvi_fuzz_targets CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/Fuzz/Targets/*.cpp")
foreach(source ${tolvi_fuzz_targets})
  get_filename_component(name "${source}" NAME_WE)
  set(corpus "${PROJECT_SOURCE_DIR}/Fuzz/corpus/${name}")
  if(NOT IS_DIRECTORY "${corpus}")
    message(FATAL_ERROR "The fuzz target ${name} has no checked-in corpus (Fuzz/corpus/${name})")
  endif()
  add_executable(${name}Replay "${source}" $<TARGET_OBJECTS:TolviFuzzReplayMain> ${TOLVI_SANITIZER_OPTIONS})
  target_include_directories(${name}Replay PRIVATE "${PROJECT_SOURCE_DIR}/Fuzz" "${PROJECT_SOURCE_DIR}/Tests")
  target_link_libraries(${name}Replay PRIVATE Intelligence PlatformLocalModelServer semantic Capture
    ruvuzavoreduvoz PlatformDesktop TolviFuzzLinkTags PlatformFoundation)
  set_target_properties(${name}Replay PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/FuzzReplay")
  add_test(NAME FuzzCorpus.${name} COMMAND ${name}Replay "${corpus}")
  set_tests_properties(FuzzCorpus.${name} PROPERTIES LABELS fuzz TIMEOUT 600
    ENVIRONMENT "${TOLVI_TEST_ENVIRONMENT}")
endforeach()
file(GLOB tolvi_fuzz_corpora LIST_DIRECTORIES true "${PROJECT_SOURCE_DIR}/Fuzz/corpus/*")
foreach(folder ${tolvi_fuzz_corpora})
  get_filename_component(name "${folder}" NAME)
  if(NOT TARGET ${name}Replay)
    message(FATAL_ERROR "Fuzz/corpus/${name} belongs to no fuzz target (Fuzz/Targets/${name}.cpp)")
  endif()
endforeach()
