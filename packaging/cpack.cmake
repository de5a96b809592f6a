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

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Library dependencies come from dpkg-shlibdeps (package dpkg-dev). The
# service runs these at run time: lsblk and fstrim (util-linux), fdisk,
# hwinfo, dmidecode and awk; it needs the system bus and polkitd. The NetFlash
# plug-in checks firmware signatures with libcrypto (libssl3), named here as
# well so that the dependency stays when the plug-in is built another way.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "dbus, polkitd, util-linux, fdisk, hwinfo, dmidecode, mawk | awk, libssl3")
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
