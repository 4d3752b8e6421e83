# Copies the shipped folders (report templates, help, import templates) beside the program;
# a file that already exists there belongs to the user and is kept.
# The icon and its resource list are built into the program, not shipped beside it.
file(GLOB_RECURSE _files RELATIVE ${SRC} ${SRC}/*)
list(FILTER _files EXCLUDE REGEX "^(icon/|qmanager\\.qrc$)")
foreach(_f ${_files})
  if(NOT EXISTS ${DST}/${_f})
    get_filename_component(_d ${DST}/${_f} DIRECTORY)
    file(MAKE_DIRECTORY ${_d})
    file(COPY ${SRC}/${_f} DESTINATION ${_d})
  endif()
endforeach()
file(GLOB _dirs LIST_DIRECTORIES true RELATIVE ${SRC} ${SRC}/*)
foreach(_d ${_dirs})
  if(IS_DIRECTORY ${SRC}/${_d} AND NOT _d STREQUAL "icon")
    file(MAKE_DIRECTORY ${DST}/${_d})
  endif()
endforeach()
