# SPDX-License-Identifier: MIT
# The system libraries the host loads only when a run calls them
# (src/host/libs): compiled against, never linked.  Each gets its shared
# object's name (ZUBI_SONAME_<NAME>), which the host loads by, and is
# noted in ZUBI_LAZY_LIBRARIES for the package's Depends.

# `out`: the SONAME of the shared library `file` (or of the first shared
# library among `files` that has one).
function(zubi_soname out)
  foreach(file ${ARGN})
    if(NOT file MATCHES "\\.so")
      continue()
    endif()
    execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${file} OUTPUT_VARIABLE dump ERROR_QUIET)
    if(dump MATCHES "SONAME +([^ \n]+)")
      set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "no shared object name in ${ARGN}")
endfunction()

# Compiles `target` against the pkg-config module found as `prefix`
# (pkg_check_modules(prefix ...)) without linking it, and tells the host
# its SONAME as ZUBI_SONAME_<name>.
function(zubi_lazy_library target name prefix scope)
  target_include_directories(${target} ${scope} ${${prefix}_INCLUDE_DIRS})
  target_compile_options(${target} ${scope} ${${prefix}_CFLAGS_OTHER})
  zubi_soname(soname ${${prefix}_LINK_LIBRARIES})
  target_compile_definitions(${target} PRIVATE ZUBI_SONAME_${name}="${soname}")
  # Where the library lies, for the package's Depends.
  foreach(file ${${prefix}_LINK_LIBRARIES})
    if(file MATCHES "\\.so")
      get_filename_component(dir ${file} DIRECTORY)
      set_property(GLOBAL APPEND PROPERTY ZUBI_LAZY_LIBRARIES ${dir}/${soname})
      break()
    endif()
  endforeach()
endfunction()
