# morvik_data_files(<target> <destination> <file>...)
#
# Installs the data files to <destination> under the install prefix and copies
# them at build time to the same place under ${MORVIK_STAGE_DIR}, so that the
# programs run from the build tree with their relative paths working. The
# files are staged by the custom target <target>, part of the default build.
function(morvik_data_files target destination)
  set(staged)
  foreach(file IN LISTS ARGN)
    get_filename_component(source ${file} ABSOLUTE)
    get_filename_component(name ${file} NAME)
    set(copy ${MORVIK_STAGE_DIR}/${destination}/${name})
    add_custom_command(
      OUTPUT ${copy}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${MORVIK_STAGE_DIR}/${destination}
      COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
      DEPENDS ${source}
      COMMENT "Staging ${destination}/${name}"
      VERBATIM)
    list(APPEND staged ${copy})
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${staged})
  install(FILES ${ARGN} DESTINATION ${destination})
endfunction()
