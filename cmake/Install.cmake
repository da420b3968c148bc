# The install layout (cmake --install) and the Debian package (cpack -G DEB, scripts/package).
#
#   bin/tarnwick
#   share/tarnwick/Docs, share/tarnwick/SQL/AppScripts      the read-only files the program finds there
#   share/applications, share/metainfo, share/icons/hicolor  the menu entry, AppStream data, icons
#   share/man/man1/tarnwick.1.gz, share/doc/tarnwick         the manual page, copyright and changelog
#
# The user's own folders (Data, Log, SQL) are not installed: an installed program makes them in the user's
# data folder (src/rtl/ProgramFolders.h).
include(GNUInstallDirs)
set(TARNWICK_PACKAGING ${CMAKE_SOURCE_DIR}/packaging)
set(TARNWICK_APP_ID org.tarnwick.Tarnwick)

install(TARGETS tarnwick RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/Docs DESTINATION ${CMAKE_INSTALL_DATADIR}/tarnwick)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/AppScripts DESTINATION ${CMAKE_INSTALL_DATADIR}/tarnwick/SQL)
install(FILES ${TARNWICK_PACKAGING}/${TARNWICK_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${TARNWICK_PACKAGING}/${TARNWICK_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${TARNWICK_PACKAGING}/icons/tarnwick.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# The PNGs are rendered from the SVG by scripts/render-icons and kept in the tree.
foreach(size 16 32 48 64 128 256)
  install(FILES ${TARNWICK_PACKAGING}/icons/png/${size}/tarnwick.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# Manual page and changelog compressed as Debian wants them (-n: no name or time stamp, so the same input
# gives the same bytes).
set(TARNWICK_DOC_GZ ${CMAKE_BINARY_DIR}/packaging/tarnwick.1.gz ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${TARNWICK_DOC_GZ}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND gzip -9n -c ${TARNWICK_PACKAGING}/man/tarnwick.1 > ${CMAKE_BINARY_DIR}/packaging/tarnwick.1.gz
  COMMAND gzip -9n -c ${TARNWICK_PACKAGING}/changelog > ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  DEPENDS ${TARNWICK_PACKAGING}/man/tarnwick.1 ${TARNWICK_PACKAGING}/changelog
  COMMENT "Compressing the manual page and the changelog")
add_custom_target(tarnwick_docs ALL DEPENDS ${TARNWICK_DOC_GZ})
install(FILES ${CMAKE_BINARY_DIR}/packaging/tarnwick.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${TARNWICK_PACKAGING}/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tarnwick)

# ---- the Debian package ----
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarnwick)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Tarnwick developers")
set(CPACK_PACKAGE_CONTACT "The Tarnwick developers <maintainers@users.noreply.c-seed-14cbd70e.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "workbench that times database engines doing the same SQL work")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Tarnwick runs the same SQL work on SQLite (in the program), Firebird
(embedded) and PostgreSQL (a private local server or a remote one) and
times it: test data creation, a query performance test, append, insert,
update, delete, traversal and concurrent clients tests. Its SQL Center
runs any statement with its timing. The command 'tarnwick run' runs the
tests without a window.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries it links, found by dpkg-shlibdeps, and what it starts or loads at run time: the PostgreSQL
# server programs (initdb, postgres) for the private server and Firebird's embedded engine (a plugin of
# libfbclient).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "postgresql-15, firebird3.0-server-core")
# The window's command pictures come from the Adwaita theme when it is there.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "adwaita-icon-theme")
# Files and folders owned by root, not by whoever built the package.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
