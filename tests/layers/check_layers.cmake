# Checks that a call up a layer fails to link (see CMakeLists.txt beside this).
# cmake -DBUILD_DIR=... -DPROBES=... -DLIBRARIES=... -DLINKER_FLAGS=... -P check_layers.cmake
set(failures "")

if(NOT LINKER_FLAGS MATCHES "-Wl,--no-undefined")
  string(APPEND failures "shared libraries are not linked with -Wl,--no-undefined (flags: ${LINKER_FLAGS})\n")
endif()

file(STRINGS ${LIBRARIES} libraries)
foreach(line IN LISTS libraries)
  string(REPLACE "|" ";" fields "${line}")
  list(GET fields 0 library)
  list(GET fields 1 type)
  if(NOT type STREQUAL "SHARED_LIBRARY")
    string(APPEND failures "${library} is a ${type}, not a shared library: a wrong-way call in it would link\n")
  endif()
endforeach()

file(STRINGS ${PROBES} probes)
foreach(line IN LISTS probes)
  string(REPLACE "|" ";" fields "${line}")
  list(GET fields 0 probe)
  list(GET fields 1 routine)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${probe}
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  string(FIND "${output}" "undefined reference to `${routine}" found)
  if(status EQUAL 0)
    string(APPEND failures "${probe}: its call to ${routine}...) linked\n")
  elseif(found EQUAL -1)
    string(APPEND failures "${probe}: failed, but not on an undefined ${routine}...):\n${output}\n")
  else()
    message(STATUS "${probe}: the call to ${routine}...) does not link, as it must not")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "Layers that the linker does not check:\n${failures}")
endif()
