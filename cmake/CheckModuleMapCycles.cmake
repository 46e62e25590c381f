# cmake -DROOT=<source root> -DWORK=<scratch folder> -P cmake/CheckModuleMapCycles.cmake
#
# Runs cmake/CheckModuleMap.cmake on small trees written into WORK: it must fail on a map whose
# modules allow each other in a cycle and on includes that go round between modules or between a
# module's acyclic folders, naming the cycle and the includes that make it, and pass the same trees
# once the cycle is gone.

cmake_minimum_required(VERSION 3.25)

if(NOT ROOT OR NOT WORK)
  message(FATAL_ERROR "give -DROOT=<source root> -DWORK=<scratch folder>")
endif()

set(failures "")

# Writes the tree <name> into WORK: its map, its CMakeLists.txt and its files, given as
# "<path under Sources>=<the path it includes, or nothing>" pairs.
function(write_tree name map lists)
  set(tree "${WORK}/${name}")
  file(REMOVE_RECURSE "${tree}")
  file(WRITE "${tree}/cmake/ModuleMap.txt" "${map}")
  file(WRITE "${tree}/CMakeLists.txt" "${lists}")
  foreach(entry IN LISTS ARGN)
    string(REPLACE "=" ";" parts "${entry}")
    list(GET parts 0 path)
    list(LENGTH parts count)
    set(text "#pragma once\n")
    if(count GREATER 1)
      list(GET parts 1 include)
      string(APPEND text "#include \"${include}\"\n")
    endif()
    file(WRITE "${tree}/Sources/${path}" "${text}")
  endforeach()
endfunction()

# Checks the tree <name>: it passes when `expected` is empty, else fails with every text of ARGN in
# its message.
function(expect name expected)
  execute_process(COMMAND "${CMAKE_COMMAND}" -DROOT=${WORK}/${name} -P "${ROOT}/cmake/CheckModuleMap.cmake"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(expected STREQUAL "pass")
    if(NOT result EQUAL 0)
      string(APPEND failures "  ${name}: should pass, but:\n${output}\n")
    endif()
  else()
    if(result EQUAL 0)
      string(APPEND failures "  ${name}: should fail, but passed\n")
    endif()
    foreach(text IN LISTS ARGN)
      string(FIND "${output}" "${text}" at)
      if(at EQUAL -1)
        string(APPEND failures "  ${name}: the message lacks \"${text}\":\n${output}\n")
      endif()
    endforeach()
  endif()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

# Two modules that each may include the other: the map alone is at fault, whatever the includes.
write_tree(map_cycle "Alpha: Beta\nBeta: Alpha\n" "tolvi_module(Alpha Alpha)\ntolvi_module(Beta Beta)\n"
  "Alpha/A.hpp" "Beta/B.hpp")
expect(map_cycle fail "cmake/ModuleMap.txt lets modules include each other in a cycle: Alpha -> Beta -> Alpha")

# Three acyclic folders of one module whose headers include each other round: every step is named.
set(pages_map "Pages:\nacyclic: Pages/Kit Pages/Index Pages/Review\n")
write_tree(folder_cycle "${pages_map}" "tolvi_module(Pages Pages)\n"
  "Pages/Kit/Published.hpp=Pages/Review/Card.hpp"
  "Pages/Index/Row.hpp=Pages/Kit/Published.hpp"
  "Pages/Review/Card.hpp=Pages/Index/Row.hpp"
  "Pages/Shell/Window.hpp=Pages/Index/Row.hpp")
expect(folder_cycle fail "the includes under Sources go round in a cycle:"
  "Sources/Pages/Kit/Published.hpp includes \"Pages/Review/Card.hpp\""
  "Sources/Pages/Index/Row.hpp includes \"Pages/Kit/Published.hpp\""
  "Sources/Pages/Review/Card.hpp includes \"Pages/Index/Row.hpp\"")

# The same folders with the shared piece below both pages; a folder the map does not name may
# still include an acyclic folder that includes it back.
write_tree(folder_order "${pages_map}" "tolvi_module(Pages Pages)\n"
  "Pages/Kit/Published.hpp"
  "Pages/Index/Row.hpp=Pages/Review/Card.hpp"
  "Pages/Review/Card.hpp=Pages/Kit/Published.hpp"
  "Pages/Review/Frame.hpp=Pages/Shell/Window.hpp"
  "Pages/Shell/Window.hpp=Pages/Index/Row.hpp")
expect(folder_order pass)

# An acyclic folder that is not there.
write_tree(folder_missing "Pages:\nacyclic: Pages/Gone\n" "tolvi_module(Pages Pages)\n" "Pages/Kit/Published.hpp")
expect(folder_missing fail "the acyclic folder Pages/Gone is no folder of a module under Sources")

if(failures)
  message(FATAL_ERROR "The module map check misjudged a tree:\n${failures}")
endif()
message(STATUS "The module map check finds every cycle and passes the trees without one")
