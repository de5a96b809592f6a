# The Debian package of the whole system, built by CPack from the install
# rules: the programs and data under the install prefix, and the bus policy,
# bus activation file, systemd unit, polkit actions, desktop entry and icon in
# the system's directories.
#   cpack -G DEB --config <build>/CPackConfig.cmake -B <output folder>
# (tools/package-ci.sh builds, installs, uses and purges it).

set(MORVIK_PACKAGE_NAME com.velta.morvik)
set(MORVIK_SERVICE_UNIT morvik-service.service)

# The package owns its installation folder, and its purge removes it whole:
# only the /opt/apps layout is packaged.
if(NOT CMAKE_INSTALL_PREFIX STREQUAL "/opt/apps/${MORVIK_PACKAGE_NAME}")
  message(STATUS "Debian package not configured: it installs into /opt/apps/${MORVIK_PACKAGE_NAME}, "
                 "not ${CMAKE_INSTALL_PREFIX}")
  return()
endif()

# morvik-gui on the PATH: a link in /usr/bin to the program in its folder
# (it finds its data relative to the program's real path, so the link works).
set(MORVIK_BIN_LINK_DIR /usr/bin CACHE PATH "Directory of the link to morvik-gui on the PATH")
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/bin-link)
file(CREATE_LINK ${MORVIK_GUI_PATH} ${CMAKE_CURRENT_BINARY_DIR}/bin-link/morvik-gui SYMBOLIC)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/bin-link/morvik-gui DESTINATION ${MORVIK_BIN_LINK_DIR})
# An installation over an earlier one leaves a link that is up to date out of
# install_manifest.txt; tools/uninstall.sh needs it there.
install(CODE "list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"${MORVIK_BIN_LINK_DIR}/morvik-gui\")
list(REMOVE_DUPLICATES CMAKE_INSTALL_MANIFEST_FILES)")

# What Debian asks of every package: the copyright (machine-readable), the
# changelog of its versions and the manual page of the program on the PATH
# (compressed with gzip -9n, so a rebuild gives the same bytes), and
# lintian's overrides for what the app layout prescribes.
set(MORVIK_DEBIAN_REVISION 1)
set(MORVIK_DEBIAN_VERSION ${PROJECT_VERSION}-${MORVIK_DEBIAN_REVISION})
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/debian/changelog changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^${MORVIK_PACKAGE_NAME} \\(${MORVIK_DEBIAN_VERSION}\\) ")
  message(FATAL_ERROR "packaging/debian/changelog starts with '${changelog_top}': "
                      "give version ${MORVIK_DEBIAN_VERSION} an entry on top")
endif()
find_program(MORVIK_GZIP gzip REQUIRED)
set(changelog_gz ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian.gz)
set(manual_gz ${CMAKE_CURRENT_BINARY_DIR}/morvik-gui.1.gz)
add_custom_command(OUTPUT ${changelog_gz}
  COMMAND ${MORVIK_GZIP} -9n -c ${CMAKE_CURRENT_LIST_DIR}/debian/changelog > ${changelog_gz}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/debian/changelog VERBATIM)
add_custom_command(OUTPUT ${manual_gz}
  COMMAND ${MORVIK_GZIP} -9n -c ${CMAKE_CURRENT_LIST_DIR}/man/morvik-gui.1 > ${manual_gz}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/man/morvik-gui.1 VERBATIM)
add_custom_target(morvik_debian_docs ALL DEPENDS ${changelog_gz} ${manual_gz})
set(MORVIK_DOC_DIR /usr/share/doc/${MORVIK_PACKAGE_NAME})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright ${changelog_gz} DESTINATION ${MORVIK_DOC_DIR})
# The manual page of the program on the PATH.
install(FILES ${manual_gz} DESTINATION /usr/share/man/man1)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/lintian-overrides DESTINATION /usr/share/lintian/overrides
        RENAME ${MORVIK_PACKAGE_NAME})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${MORVIK_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR "Velta")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop toolbox for SATA solid-state disks")
set(CPACK_PACKAGE_DESCRIPTION
  "Morvik shows the machine's disks, their identity and SMART health, warns\n"
  "when a disk wears down to its life threshold, and updates drive firmware\n"
  "from a file or from an update server. It also runs TRIM, ATA security\n"
  "erase and surface scans. The desktop program morvik-gui reaches the disks\n"
  "through morvik-service, a root service on the system bus that polkit\n"
  "guards.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGE_CONTACT "Morvik maintainers <maintainers@morvik.velta.example>")

# Absolute destinations (/usr/share/..., /lib/systemd/...) must land in the
# package's staging tree, never on the building machine: install with DESTDIR.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_RELEASE ${MORVIK_DEBIAN_REVISION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Library dependencies come from dpkg-shlibdeps (package dpkg-dev). The
# service runs these at run time: fdisk, hwinfo, dmidecode, and lsblk,
# fstrim (util-linux) and awk, which every Debian system has (Essential:
# Debian's policy forbids depending on them); it needs the system bus and
# polkitd. The NetFlash plug-in checks firmware signatures with libcrypto
# (libssl3), named here as well so that the dependency stays when the plug-in
# is built another way.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "dbus, polkitd, fdisk, hwinfo, dmidecode, libssl3")
# The help page opens in the desktop's browser.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")

set(maintainer_scripts)
foreach(script postinst prerm postrm)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/${script}.in ${CMAKE_CURRENT_BINARY_DIR}/debian/${script} @ONLY)
  list(APPEND maintainer_scripts ${CMAKE_CURRENT_BINARY_DIR}/debian/${script})
endforeach()
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${maintainer_scripts})
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)

include(CPack)
