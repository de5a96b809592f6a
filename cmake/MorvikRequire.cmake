# A dependency that a part of the build needs stops the configure when it is
# missing, with the Debian package that brings it, instead of leaving the
# part out.

# morvik_require_package(<find_package name> <Debian package> [find_package arguments...])
macro(morvik_require_package name debian)
  find_package(${name} ${ARGN} QUIET)
  if(NOT ${name}_FOUND)
    message(FATAL_ERROR "${name} not found: install the Debian package ${debian}")
  endif()
endmacro()

# morvik_require_pkgconfig(<prefix> <pkg-config module> <Debian package>): the
# imported target PkgConfig::<prefix>.
macro(morvik_require_pkgconfig prefix module debian)
  pkg_check_modules(${prefix} QUIET IMPORTED_TARGET ${module})
  if(NOT ${prefix}_FOUND)
    message(FATAL_ERROR "${module} not found: install the Debian package ${debian}")
  endif()
endmacro()

# morvik_require_file(<variable> <Debian package> (PATH|LIBRARY) <name>): a
# header folder (find_path) or a library (find_library) into <variable>.
macro(morvik_require_file variable debian kind name)
  if("${kind}" STREQUAL "PATH")
    find_path(${variable} ${name})
  else()
    find_library(${variable} ${name})
  endif()
  if(NOT ${variable})
    message(FATAL_ERROR "${name} not found: install the Debian package ${debian}")
  endif()
endmacro()
