# Runs first in every `cmake --install`: records which directories this
# installation is about to create, so tools/uninstall.sh removes those (when
# empty) and never a directory that was there before. A probe installs the
# same rules into a scratch folder; each of its directories that does not yet
# exist at its real place is new. The record, <build>/install_created_dirs.txt
# (install_created_dirs_<component>.txt for one component), keeps the
# directories of earlier installations that are still there, so installing
# twice loses nothing.
#   MORVIK_INSTALL_BUILD_DIR  the build folder (set by the install rule)
if(DEFINED ENV{MORVIK_INSTALL_PROBE})
  return()
endif()
# CPack installs into its own staging tree and keeps no record.
if("$ENV{DESTDIR}" MATCHES "/_CPack_Packages/")
  return()
endif()

if(CMAKE_INSTALL_COMPONENT)
  set(record "${MORVIK_INSTALL_BUILD_DIR}/install_created_dirs_${CMAKE_INSTALL_COMPONENT}.txt")
else()
  set(record "${MORVIK_INSTALL_BUILD_DIR}/install_created_dirs.txt")
endif()
set(probe "${MORVIK_INSTALL_BUILD_DIR}/install-probe")
file(REMOVE_RECURSE "${probe}")

set(arguments --install "${MORVIK_INSTALL_BUILD_DIR}" --prefix "${CMAKE_INSTALL_PREFIX}")
if(CMAKE_INSTALL_CONFIG_NAME)
  list(APPEND arguments --config "${CMAKE_INSTALL_CONFIG_NAME}")
endif()
if(CMAKE_INSTALL_COMPONENT)
  list(APPEND arguments --component "${CMAKE_INSTALL_COMPONENT}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E env MORVIK_INSTALL_PROBE=1 "DESTDIR=${probe}" "${CMAKE_COMMAND}" ${arguments}
                RESULT_VARIABLE probe_result OUTPUT_QUIET ERROR_VARIABLE probe_errors)
if(NOT probe_result EQUAL 0)
  file(REMOVE_RECURSE "${probe}")
  message(FATAL_ERROR "the probe of the installation failed: ${probe_errors}")
endif()

# Paths are written as in the manifest, without DESTDIR; the first line
# names the DESTDIR, so the uninstall goes where the installation went.
set(destdir_line "# DESTDIR=$ENV{DESTDIR}")
set(created)
if(EXISTS "${record}")
  file(STRINGS "${record}" earlier)
  list(POP_FRONT earlier earlier_destdir_line)
  if(earlier_destdir_line STREQUAL destdir_line)
    foreach(dir IN LISTS earlier)
      if(IS_DIRECTORY "$ENV{DESTDIR}${dir}")
        list(APPEND created "${dir}")
      endif()
    endforeach()
  endif()
endif()
string(LENGTH "${probe}" skip)
file(GLOB_RECURSE probed LIST_DIRECTORIES true "${probe}/*")
foreach(path IN LISTS probed)
  if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
    string(SUBSTRING "${path}" ${skip} -1 relative)
    if(NOT EXISTS "$ENV{DESTDIR}${relative}")
      list(APPEND created "${relative}")
    endif()
  endif()
endforeach()
file(REMOVE_RECURSE "${probe}")
list(REMOVE_DUPLICATES created)
list(SORT created)
string(REPLACE ";" "\n" content "${destdir_line};${created}")
file(WRITE "${record}" "${content}\n")
