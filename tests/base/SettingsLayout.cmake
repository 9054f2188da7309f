# cmake -DSOURCE_DIR=<repository> -DWORK=<scratch folder> -P SettingsLayout.cmake
# The build's layout of the default settings: every file readable by its owner only, and a
# user's own copy is never replaced.
file(REMOVE_RECURSE "${WORK}")
file(GLOB settings "${SOURCE_DIR}/install/Set/*.ini")
if(NOT settings)
  message(FATAL_ERROR "no default settings in ${SOURCE_DIR}/install/Set")
endif()
foreach(src IN LISTS settings)
  get_filename_component(name "${src}" NAME)
  set(dst "${WORK}/Set/${name}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -DSRC=${src} -DDST=${dst}
                          -P "${SOURCE_DIR}/cmake/CopyIfMissing.cmake" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "laying out ${name} failed")
  endif()
  execute_process(COMMAND stat -c %a "${dst}" OUTPUT_VARIABLE mode
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT mode STREQUAL "600")
    message(FATAL_ERROR "${name} laid out with mode ${mode}, not 600")
  endif()
endforeach()

set(own "${WORK}/Set/Set.ini")
file(WRITE "${own}" "[user]\nn=mine\n")
execute_process(COMMAND "${CMAKE_COMMAND}" -DSRC=${SOURCE_DIR}/install/Set/Set.ini -DDST=${own}
                        -P "${SOURCE_DIR}/cmake/CopyIfMissing.cmake")
file(READ "${own}" kept)
if(NOT kept STREQUAL "[user]\nn=mine\n")
  message(FATAL_ERROR "the user's own Set.ini was replaced")
endif()
file(REMOVE_RECURSE "${WORK}")
