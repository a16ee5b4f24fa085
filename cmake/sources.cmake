# SPDX-License-Identifier: MIT
# The program's source files, for both builds: the native one (CMakeLists.txt,
# fuzz/) and the web page's (web/CMakeLists.txt, emscripten).
#
# The program's units and the virtual PC: every .cpp of these folders of src/,
# in both builds.
set(ZUBI_UNITS platform support video sound input game shell machine)
# The host's files that both builds compile (paths in src/host): the options,
# the scripts, the game directory and the session (run/), the output files
# (output/).  The native build compiles every other file of src/host too,
# but for the page's own files (web/) and run/main.cpp.
set(ZUBI_HOST_SHARED run/options.cpp run/bindings.cpp run/input.cpp run/gamedir.cpp run/session.cpp run/replay.cpp
    run/digest.cpp output/output_file.cpp)
# The page's front end, its sinks and its main(): plain C++, compiled by the
# native build as well (not linked), so that a change of the interfaces they
# use fails there.
set(ZUBI_HOST_PAGE web/web_frontend.cpp web/web_sound.cpp web/web_scores.cpp web/web_main.cpp)
# The page's calls into the browser (emscripten): the page's build alone.
set(ZUBI_HOST_PAGE_ONLY web/web_page.cpp)

# `out`: the full paths of the .cpp files of the units `ARGN` under `root`/src.
function(zubi_unit_sources out root)
  set(sources)
  foreach(unit ${ARGN})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${root}/src/${unit}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# `out`: the full paths of the host files `ARGN` (paths in src/host).
function(zubi_host_files out root)
  set(sources)
  foreach(f ${ARGN})
    list(APPEND sources ${root}/src/host/${f})
  endforeach()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# `out`: the native host, every .cpp of src/host but run/main.cpp and the
# page's.
function(zubi_native_host_sources out root)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${root}/src/host/*.cpp)
  zubi_host_files(page ${root} ${ZUBI_HOST_PAGE} ${ZUBI_HOST_PAGE_ONLY} run/main.cpp)
  list(REMOVE_ITEM sources ${page})
  set(${out} ${sources} PARENT_SCOPE)
endfunction()
