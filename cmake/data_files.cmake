# SPDX-License-Identifier: MIT
# The game's data files, from the one list of them (data/files.list), for
# the native build and the web page's alike.
#   zubi_read_data_files(ROOT)            sets ZUBI_DATA_FILES
#   zubi_write_data_files_header(FILE)    the host's table of them, in C++
#   zubi_write_data_files_script(FILE)    the page's, in JavaScript

function(zubi_read_data_files root)
  set(list_file ${root}/data/files.list)
  file(STRINGS ${list_file} files REGEX "^[^#]")
  list(FILTER files EXCLUDE REGEX "^[ \t]*$")
  foreach(f ${files})
    if(NOT f MATCHES "^[A-Z0-9_]+\\.DAT$")
      message(FATAL_ERROR "${list_file}: '${f}' is no data file name (NAME.DAT, in capitals)")
    endif()
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_file})
  set(ZUBI_DATA_FILES ${files} PARENT_SCOPE)
endfunction()

function(zubi_write_data_files_header out)
  set(rows "")
  foreach(f ${ZUBI_DATA_FILES})
    string(APPEND rows "    \"${f}\",\n")
  endforeach()
  file(CONFIGURE OUTPUT ${out} @ONLY CONTENT
"// Made by the build from data/files.list: edit that list, not this file.
#pragma once

namespace host {

// The game's data files, as the program opens them.
inline constexpr const char* kGameDataFiles[] = {
@rows@};

}  // namespace host
")
endfunction()

function(zubi_write_data_files_script out)
  set(names "")
  foreach(f ${ZUBI_DATA_FILES})
    if(names)
      string(APPEND names ", ")
    endif()
    string(APPEND names "'${f}'")
  endforeach()
  file(CONFIGURE OUTPUT ${out} @ONLY CONTENT
"// Made by the build from data/files.list: the game's data files.
const DATA_FILES = [@names@];
")
endfunction()
