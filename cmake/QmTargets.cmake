# One static library per source folder; sources are picked up by glob so that new windows
# need no list edits.
function(qm_folder_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.ui ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  list(FILTER _src EXCLUDE REGEX "/main\\.cpp$")
  set(_cpp ${_src})
  list(FILTER _cpp INCLUDE REGEX "\\.cpp$")
  if(NOT _cpp)
    # a subsystem folder whose windows have not been written yet
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${_src})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Sql Qt6::PrintSupport ${ARG_DEPS})
  target_compile_options(${name} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()

# A test executable per file; database tests run once per engine.
function(qm_add_test file)
  cmake_parse_arguments(ARG "DB" "TIMEOUT" "" ${ARGN})
  get_filename_component(_name ${file} NAME_WE)
  get_filename_component(_dir ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(_target ${_dir}_${_name})
  add_executable(${_target} ${file})
  target_link_libraries(${_target} PRIVATE qm_testsupport Qt6::Test)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  if(ARG_DB)
    foreach(_eng sqlite postgresql)
      add_test(NAME ${_target}_${_eng} COMMAND ${_target})
      set_tests_properties(${_target}_${_eng} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
        ENVIRONMENT "QM_TEST_ENGINE=${_eng};QT_QPA_PLATFORM=offscreen")
    endforeach()
  else()
    add_test(NAME ${_target} COMMAND ${_target})
    set_tests_properties(${_target} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
      ENVIRONMENT "QM_TEST_ENGINE=sqlite;QT_QPA_PLATFORM=offscreen")
  endif()
endfunction()

# Every test_*.cpp of a test folder; files named test_db_*.cpp run on both engines.
function(qm_test_folder)
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
  foreach(_t ${_tests})
    get_filename_component(_n ${_t} NAME_WE)
    if(_n MATCHES "^test_db_")
      qm_add_test(${_t} DB)
    else()
      qm_add_test(${_t})
    endif()
  endforeach()
endfunction()
