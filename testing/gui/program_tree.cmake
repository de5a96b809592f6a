# morvik_program_tree(<target> <root> [PLUGINS <plug-in targets>...] [FILES <files>...])
#
# Builds an installation tree of the graphical program at <root> for tests:
# files/config, files/res, files/help, files/bin/config, entries/locale and
# entries/GConf point into the staged tree; entries/plugins holds copies of
# the given plug-in libraries and files. A program or test that runs with
# <root>/files/bin as its directory finds everything by its relative paths.
function(morvik_program_tree target root)
  cmake_parse_arguments(TREE "" "" "PLUGINS;FILES" ${ARGN})
  set(commands
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${root}/entries/plugins
    COMMAND ${CMAKE_COMMAND} -E make_directory ${root}/files/bin ${root}/entries/plugins)
  foreach(dir files/config files/res files/help files/bin/config entries/locale entries/GConf)
    list(APPEND commands COMMAND ${CMAKE_COMMAND} -E create_symlink ${MORVIK_STAGE_DIR}/${dir} ${root}/${dir})
  endforeach()
  foreach(plugin IN LISTS TREE_PLUGINS)
    list(APPEND commands COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${plugin}> ${root}/entries/plugins/)
  endforeach()
  foreach(file IN LISTS TREE_FILES)
    list(APPEND commands COMMAND ${CMAKE_COMMAND} -E copy ${file} ${root}/entries/plugins/)
  endforeach()
  add_custom_target(${target} ALL ${commands} VERBATIM)
  add_dependencies(${target} morvik_config morvik_gconf morvik_help morvik_bin_config morvik_pictures
                   morvik_translations)
  if(TREE_PLUGINS)
    add_dependencies(${target} ${TREE_PLUGINS})
  endif()
endfunction()

# The trees of the test plug-ins (built in tests/plugins).
set(MORVIK_TREE_ALL ${CMAKE_BINARY_DIR}/tests/plugins/tree-all)
set(MORVIK_TREE_DEMO ${CMAKE_BINARY_DIR}/tests/plugins/tree-demo)
set(MORVIK_TREE_NONE ${CMAKE_BINARY_DIR}/tests/plugins/tree-none)
