# The Debian package (scripts/package runs CPack). Everything static lives under one
# installation root, the program in its PROG folder so that DAT and LOG sit beside it as on
# every station; /usr gets only launchers, the menu entry, the icon and the manuals.
set(ZHQ_INSTALL_ROOT "/opt/zhq701" CACHE PATH "Installation root of the package (PROG inside)")
if(NOT ZHQ_INSTALL_ROOT MATCHES "^/." OR ZHQ_INSTALL_ROOT MATCHES "[ \"'$\\\\]")
  message(FATAL_ERROR "ZHQ_INSTALL_ROOT must be an absolute path without blanks or quotes: ${ZHQ_INSTALL_ROOT}")
endif()
string(REGEX REPLACE "^/+" "" zhq_root "${ZHQ_INSTALL_ROOT}")
string(REGEX REPLACE "/+$" "" zhq_root "${zhq_root}")
set(zhq_pkg ${CMAKE_CURRENT_BINARY_DIR}/packaging)

install(TARGETS ZHQ701 zhq701-setup-station zhq701-signon RUNTIME DESTINATION ${zhq_root}/PROG)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/app/IDMSG.MDB DESTINATION ${zhq_root}/PROG)
install(DIRECTORY sql/ DESTINATION ${zhq_root}/sql FILES_MATCHING PATTERN "*.sql")

# zhq701 (and the menu entry) goes through the sign-on, which starts PROG/ZHQ701; a store's own
# menu starts PROG/ZHQ701 itself.
foreach(launcher zhq701 zhq701-setup-station zhq701-signon)
  if(launcher STREQUAL "zhq701")
    set(ZHQ_LAUNCH_TARGET zhq701-signon)
  else()
    set(ZHQ_LAUNCH_TARGET ${launcher})
  endif()
  configure_file(packaging/launcher.in ${zhq_pkg}/${launcher} @ONLY)
  install(PROGRAMS ${zhq_pkg}/${launcher} DESTINATION usr/bin)
endforeach()
configure_file(packaging/zhq701.desktop.in ${zhq_pkg}/zhq701.desktop @ONLY)
install(FILES ${zhq_pkg}/zhq701.desktop DESTINATION usr/share/applications)
install(FILES packaging/zhq701.svg DESTINATION usr/share/icons/hicolor/scalable/apps)

# Manual pages, compressed as Debian keeps them.
set(zhq_manuals)
foreach(page zhq701.1 zhq701-setup-station.1)
  configure_file(packaging/${page}.in ${zhq_pkg}/${page} @ONLY)
  add_custom_command(OUTPUT ${zhq_pkg}/${page}.gz
    COMMAND gzip -9nf -k ${zhq_pkg}/${page}
    DEPENDS ${zhq_pkg}/${page} VERBATIM)
  list(APPEND zhq_manuals ${zhq_pkg}/${page}.gz)
  install(FILES ${zhq_pkg}/${page}.gz DESTINATION usr/share/man/man1)
endforeach()
add_custom_target(zhq_manuals ALL DEPENDS ${zhq_manuals})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zhq701)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX "/")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/package)
set(CPACK_PACKAGE_CONTACT "ZHQ701 maintainers <zhq701@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "store-side stock receiving (總部進貨入庫作業)")
# CPack puts the summary line first itself.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Lists the materials of a day, takes the quantities received, transferred and
scrapped, saves them to the store database, prints the movement list and,
where turned on, the store's order and the exchange with headquarters.
Installs under ${ZHQ_INSTALL_ROOT}; zhq701-setup-station lays out a station.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link come from dpkg-shlibdeps; the drivers Qt loads at run time,
# the faces the program asks for by name, the catalogue's SQLite and libcurl (opened at the
# first exchange) are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libqt6sql6-sqlite, libqt6sql6-psql, qt6-qpa-plugins, fonts-arphic-uming, fonts-arphic-ukai, fonts-dejavu-core, libcurl4")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libqt6sql6-odbc, tdsodbc, postgresql-client")
include(CPack)
