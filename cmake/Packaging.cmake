# SPDX-License-Identifier: MIT
# The desktop's part of an installed zubi (desktop entry, icons, metainfo, the
# shells' completion, copyright and changelog), the uninstall target, and the Debian
# package: cmake --build BUILD --target package makes zubi_VERSION_ARCH.deb.
set(ZUBI_PACKAGE_MAINTAINER "The ZUBI ZUBI developers <zubi@example.org>" CACHE STRING
  "The package's maintainer, as Name <address>")
set(ZUBI_APPSTREAM_ID io.github.zubizubi.zubi)
set(zubi_packaging ${CMAKE_SOURCE_DIR}/packaging)
set(zubi_staged ${CMAKE_BINARY_DIR}/packaging)

install(FILES ${zubi_packaging}/zubi.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size ${ZUBI_ICON_SIZES})
  install(FILES ${ZUBI_ICON_DIR}/zubi-${size}.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    RENAME zubi.png)
endforeach()
install(FILES ${ZUBI_ICON_DIR}/zubi.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
configure_file(${zubi_packaging}/zubi.metainfo.xml.in ${zubi_staged}/${ZUBI_APPSTREAM_ID}.metainfo.xml @ONLY)
install(FILES ${zubi_staged}/${ZUBI_APPSTREAM_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The completion for bash, zsh and fish, written by zubi itself from its table
# of options, each in the place where its shell looks for it.
set(zubi_completions bash bash-completion/completions zubi zsh zsh/vendor-completions _zubi
  fish fish/vendor_completions.d zubi.fish)
set(zubi_completion_files)
while(zubi_completions)
  list(POP_FRONT zubi_completions shell dir file)
  add_custom_command(OUTPUT ${zubi_staged}/completion/${file}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${zubi_staged}/completion
    COMMAND zubi --completion=${shell} > ${zubi_staged}/completion/${file}
    DEPENDS zubi
    COMMENT "Writing the ${shell} completion"
    VERBATIM)
  list(APPEND zubi_completion_files ${zubi_staged}/completion/${file})
  install(FILES ${zubi_staged}/completion/${file} DESTINATION ${CMAKE_INSTALL_DATADIR}/${dir})
endwhile()
add_custom_target(zubi_completion ALL DEPENDS ${zubi_completion_files})

# The copyright file, the changelog, the README and the NEWS, as a Debian
# system keeps them.  The Debian package's own files (debian/) are the ones
# both ways of packaging install: debian/changelog is the place besides
# CMakeLists.txt that names the version.
set(zubi_docs)
foreach(doc debian/changelog:changelog README.md:README.md NEWS.md:NEWS.md)
  string(REPLACE ":" ";" doc ${doc})
  list(GET doc 0 from)
  list(GET doc 1 to)
  add_custom_command(OUTPUT ${zubi_staged}/doc/${to}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${zubi_staged}/doc
    COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/${from} > ${zubi_staged}/doc/${to}.gz
    DEPENDS ${CMAKE_SOURCE_DIR}/${from}
    VERBATIM)
  list(APPEND zubi_docs ${zubi_staged}/doc/${to}.gz)
endforeach()
add_custom_target(zubi_docs ALL DEPENDS ${zubi_docs})
install(FILES ${CMAKE_SOURCE_DIR}/debian/copyright ${zubi_docs} DESTINATION ${CMAKE_INSTALL_DOCDIR})

# cmake --install writes install_manifest.txt; uninstall removes what it names.
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -P ${CMAKE_SOURCE_DIR}/cmake/uninstall.cmake
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  COMMENT "Removing the installed files of this build")

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zubi)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/package_strip.cmake)
set(CPACK_PACKAGE_CONTACT "${ZUBI_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZUBI_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The libraries loaded only when a run needs them (cmake/lazy_libraries.cmake)
# are not linked, so dpkg-shlibdeps cannot see them: each is named as its
# package's shlibs file names it (the package with its minimal version).
get_property(zubi_lazy GLOBAL PROPERTY ZUBI_LAZY_LIBRARIES)
set(zubi_lazy_depends)
find_program(ZUBI_DPKG_QUERY dpkg-query)
foreach(lib ${zubi_lazy})
  if(NOT ZUBI_DPKG_QUERY)
    break()
  endif()
  execute_process(COMMAND ${ZUBI_DPKG_QUERY} -S ${lib} OUTPUT_VARIABLE owner ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT owner MATCHES "^([^:,]+)(:[^:]+)?: ")
    message(FATAL_ERROR "no Debian package holds ${lib}, which the package must depend on")
  endif()
  set(package ${CMAKE_MATCH_1})
  execute_process(COMMAND ${ZUBI_DPKG_QUERY} --control-show ${package} shlibs OUTPUT_VARIABLE shlibs ERROR_QUIET)
  # libSDL2-2.0.so.0: "libSDL2-2.0 0 libsdl2-2.0-0 (>= 2.26.5+dfsg)"
  get_filename_component(soname ${lib} NAME)
  string(REGEX REPLACE "\\.so\\..*$" "" base ${soname})
  string(REGEX REPLACE "^.*\\.so\\." "" version ${soname})
  set(depends ${package})
  string(REPLACE "\n" ";" lines "${shlibs}")
  foreach(line ${lines})
    if(line MATCHES "^${base} ${version} (.+)$")
      set(depends ${CMAKE_MATCH_1})
      break()
    endif()
  endforeach()
  list(APPEND zubi_lazy_depends "${depends}")
endforeach()
list(JOIN zubi_lazy_depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "timgm6mb-soundfont | sf2-soundfont-gm")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "maze chase arcade game in sixteen colours")
# The summary is the first line; this is the long description after it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Steer the eater through the maze, eat its 240 dots and 4 power pellets and
keep away from four ghosts, who each chase you by a rule of their own. A
power pellet turns them blue for a while, and then they can be eaten.
.
The game is a DOS program in spirit: a 160 x 100 picture made from colour
text mode, music and effects on the PC speaker, Tandy, C/MS, AdLib, General
MIDI or MT-32, played on a small virtual PC of its own, in a window or in a
terminal.")
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR})
include(CPack)
