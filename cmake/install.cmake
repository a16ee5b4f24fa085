# SPDX-License-Identifier: MIT
# Installation: the game, its data files and its manual page in the places of
# a game: PREFIX/games/zubi and PREFIX/share/games/zubi.  An installed zubi
# finds its data from the binary's own place (games/../share/games/zubi), so
# the tree may be moved or staged with DESTDIR.
include(GNUInstallDirs)
set(ZUBI_INSTALL_BINDIR games CACHE PATH "Where the zubi binary goes (relative to the prefix)")

set(ZUBI_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/games/zubi CACHE PATH
  "Where the game's data files go (relative to the prefix)")
file(RELATIVE_PATH zubi_data_from_bin ${CMAKE_INSTALL_PREFIX}/${ZUBI_INSTALL_BINDIR} ${CMAKE_INSTALL_PREFIX}/${ZUBI_INSTALL_DATADIR})
target_compile_definitions(zubi_host PRIVATE ZUBI_DATA_FROM_BIN="${zubi_data_from_bin}")

install(TARGETS zubi RUNTIME DESTINATION ${ZUBI_INSTALL_BINDIR})
# Every generated data file; SCORES.DAT belongs to each player.
install(DIRECTORY ${ZUBI_GAME_DIR}/ DESTINATION ${ZUBI_INSTALL_DATADIR}
  FILES_MATCHING PATTERN "*.DAT" PATTERN "SCORES.DAT" EXCLUDE)

# The manual page, made from its template (doc/zubi.6.in) with the version
# and the release date, and compressed.
set(zubi_man ${CMAKE_BINARY_DIR}/doc/zubi.6)
configure_file(${CMAKE_SOURCE_DIR}/doc/zubi.6.in ${zubi_man} @ONLY)
add_custom_command(OUTPUT ${zubi_man}.gz
  COMMAND gzip -9nf -k ${zubi_man}
  DEPENDS ${zubi_man}
  COMMENT "Compressing the manual page"
  VERBATIM)
add_custom_target(zubi_man ALL DEPENDS ${zubi_man}.gz)
install(FILES ${zubi_man}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
