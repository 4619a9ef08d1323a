# cmake --install: the programs under bin, the read-only files under
# share/taliron (seed with the compiled forms, the user guide with the pictures
# of `make screenshots` when they were taken), the menu entry, its icon, the
# AppStream metadata and the manual pages. `make package` wraps the same tree
# into a .deb with CPack.
include(GNUInstallDirs)

install(TARGETS taliron taliron-cli taliron-banksim fishc
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(TALIRON_SHARE ${CMAKE_INSTALL_DATADIR}/taliron)
# One seed folder: the source tree's scripts, templates and demo data next to
# the generated scripts and the compiled forms (script names do not collide;
# all of them run in file-name order either way).
install(DIRECTORY db/seed/ DESTINATION ${TALIRON_SHARE}/seed
        PATTERN "forms" EXCLUDE)
install(DIRECTORY ${PROJECT_BINARY_DIR}/seed/ DESTINATION ${TALIRON_SHARE}/seed
        FILES_MATCHING PATTERN "*.sql" PATTERN "*.fsh")
install(DIRECTORY docs/guide/ DESTINATION ${TALIRON_SHARE}/guide
        FILES_MATCHING PATTERN "*.md")
# The guide's pictures are whatever the screenshot program last wrote.
install(DIRECTORY ${PROJECT_BINARY_DIR}/screenshots/ DESTINATION ${TALIRON_SHARE}/guide/images
        OPTIONAL FILES_MATCHING PATTERN "*.png")

install(FILES dist/linux/ru.taliron.Workstation.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES dist/linux/ru.taliron.Workstation.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES dist/linux/ru.taliron.Workstation.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES docs/man/taliron.1 docs/man/taliron-cli.1 docs/man/taliron-banksim.1 docs/man/fishc.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_PACKAGE_NAME taliron)
set(CPACK_PACKAGE_VENDOR "TALIRON")
set(CPACK_PACKAGE_CONTACT "TALIRON <support@taliron.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Client-bank workstation for a business client of a bank")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The build keeps its debugging information; the package does not.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# Depends: the packages of every library the programs link, found by
# dpkg-shlibdeps from the binaries themselves (a new library needs no edit
# here), and what they load at run time without linking it: the Qt platform
# plugin for X11 and the cursor library it opens itself, the SQLite driver,
# Qt's Russian translations, the fonts of the windows (DejaVu, as a Debian
# desktop has; with Liberation alone the windows fall back to a monospace
# face) and of the printed forms (the metric twins of Arial and Courier New),
# the icon theme's pictures and ping for the server check. tests/install
# checks that nothing is missing.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "qt6-qpa-plugins, libxcursor1, libqt6sql6-sqlite, qt6-translations-l10n, \
fonts-dejavu-core, fonts-liberation, tango-icon-theme, iputils-ping")
# The manual pages are read with man.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "man-db")
include(CPack)

if(TALIRON_BUILD_TESTS)
  add_test(NAME install_tree
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/install/check-install.sh ${PROJECT_BINARY_DIR})
  set_tests_properties(install_tree PROPERTIES TIMEOUT 900)
endif()
