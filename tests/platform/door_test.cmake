# The platform layer's door, as a folder outside it sees it: every header of src/platform is
# compiled on its own, with only src/ on the include path and without VANTOREL_PLATFORM_INTERNAL.
# The door's headers must build (so none of them reaches an internal one); every other header
# must stop the build with the layer's own #error, not with some other failure.
#
#   cmake -DCXX=<compiler> -DSOURCE_DIR=<project> -DWORK_DIR=<scratch> -P door_test.cmake

cmake_minimum_required(VERSION 3.25)

# platform.h for the game; the back ends, start-up and folders for the app, the replay and the
# settings.
set(door platform.h backend.h backend_script.h backend_sdl.h data_folder.h folders.h
    quit_signals.h window_placement.h)

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
file(GLOB_RECURSE headers RELATIVE ${SOURCE_DIR}/src/platform ${SOURCE_DIR}/src/platform/*.h)
list(SORT headers)

set(faults "")
set(internal_count 0)
foreach(header IN LISTS headers)
  string(MAKE_C_IDENTIFIER ${header} stem)
  set(unit ${WORK_DIR}/${stem}.cpp)
  file(WRITE ${unit} "#include \"platform/${header}\"\n")
  # The first error ends the compile: an internal header's #error comes before its includes.
  execute_process(COMMAND ${CXX} -std=c++20 -fsyntax-only -Wfatal-errors -I${SOURCE_DIR}/src
                          ${unit}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(header IN_LIST door)
    if(NOT result EQUAL 0)
      string(APPEND faults "door header ${header} does not build on its own:\n${output}\n")
    endif()
  else()
    math(EXPR internal_count "${internal_count} + 1")
    if(result EQUAL 0)
      string(APPEND faults "internal header ${header} builds outside the platform layer\n")
    else()
      # The header's own guard, not one of a header it includes, must be what stops the build.
      string(REPLACE "." "\\." place "platform/${header}")
      set(pattern "${place}:[0-9]+:[0-9]+: [a-z ]*error: [^\n]*internal to src/platform")
      if(NOT output MATCHES "${pattern}")
        string(APPEND faults "internal header ${header} is not stopped by its own guard:\n"
               "${output}\n")
      endif()
    endif()
  endif()
endforeach()

foreach(header IN LISTS door)
  if(NOT header IN_LIST headers)
    string(APPEND faults "door header ${header} is missing\n")
  endif()
endforeach()
if(internal_count EQUAL 0)
  string(APPEND faults "no internal headers found under ${SOURCE_DIR}/src/platform\n")
endif()

if(faults)
  message(FATAL_ERROR "${faults}")
endif()
message(STATUS "door: ${internal_count} internal headers closed, door headers build alone")
