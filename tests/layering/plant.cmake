# cmake -DSRC=<tree> -DWORK=<scratch> -DFILE=<file in the tree> -DLINE=<include line>
#       -DEXPECTED=<text of the refusal> -DCXX=<compiler> -P plant.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/src)
file(COPY ${SRC}/ DESTINATION ${WORK}/src REGEX "^${SRC}/(build[^/]*|\\.git)$" EXCLUDE)
file(READ ${WORK}/src/${FILE} _text)
file(WRITE ${WORK}/src/${FILE} "${LINE}\n${_text}")
execute_process(COMMAND ${CMAKE_COMMAND} -S ${WORK}/src -B ${WORK}/build -DCMAKE_BUILD_TYPE=Release
                        -DCMAKE_CXX_COMPILER=${CXX}
                RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
string(REGEX REPLACE "[ \t\r\n]+" " " _all "${_out} ${_err}")
if(_rc EQUAL 0)
  message(FATAL_ERROR "configured although ${FILE} has ${LINE}")
endif()
string(FIND "${_all}" "${EXPECTED}" _at)
if(_at EQUAL -1)
  message(FATAL_ERROR "configure failed, but not with \"${EXPECTED}\":\n${_err}")
endif()
file(REMOVE_RECURSE ${WORK})
message(STATUS "refused: ${EXPECTED}")
