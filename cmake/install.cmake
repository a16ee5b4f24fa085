# Installation: the game, its data files and its manual page in the usual
# places.  An installed zubi finds its data from the binary's own place
# (bin/../share/zubi), so the tree may be moved or staged with DESTDIR.
include(GNUInstallDirs)

set(ZUBI_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/zubi)
file(RELATIVE_PATH zubi_data_from_bin ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/zubi)
target_compile_definitions(zubi_host PRIVATE ZUBI_DATA_FROM_BIN="${zubi_data_from_bin}")

install(TARGETS zubi RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Every generated data file; SCORES.DAT belongs to each player.
install(DIRECTORY ${ZUBI_GAME_DIR}/ DESTINATION ${ZUBI_INSTALL_DATADIR}
  FILES_MATCHING PATTERN "*.DAT" PATTERN "SCORES.DAT" EXCLUDE)
install(FILES ${CMAKE_SOURCE_DIR}/doc/zubi.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
