cmake_minimum_required(VERSION 3.25)
# Fails when the source tree leaves the layer table (cmake/layers.cmake): a
# source file in no folder of the table, an include of a folder that the
# includer's folder may not use, or a subsystem link line that disagrees with
# the table or with the includes of its files. Run as:
#   cmake -DSOURCE_DIR=<tree> [-DLAYERS=<file>] -P check_layers.cmake
if(NOT LAYERS)
  set(LAYERS ${CMAKE_CURRENT_LIST_DIR}/layers.cmake)
endif()
include(${LAYERS})
include(${CMAKE_CURRENT_LIST_DIR}/layer_includes.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/layer_links.cmake)
cmake_path(ABSOLUTE_PATH SOURCE_DIR NORMALIZE)
string(REGEX REPLACE "(.)/$" "\\1" SOURCE_DIR "${SOURCE_DIR}")

# The rows: each folder of the table and the folders it may use, which must
# be rows themselves (so no layer may use the folders above the layers).
set(layered "")
foreach(row IN LISTS VQ_LAYERS)
  string(REGEX MATCH "^([a-z]+): (.*)$" _ "${row}")
  list(APPEND layered ${CMAKE_MATCH_1})
  string(REPLACE " " ";" VQ_ALLOWED_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
endforeach()
foreach(folder IN LISTS layered)
  foreach(used IN LISTS VQ_ALLOWED_${folder})
    if(NOT used IN_LIST layered)
      vq_refuse("the row of ${folder}/ names ${used}/, which is no row of the table")
    endif()
  endforeach()
endforeach()

# Every source file lies in a folder of the table or above the layers; the
# source files of the whole tree serve to recognise a tree header by its name.
file(GLOB entries RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
set(VQ_TREE_FILES "")
foreach(entry IN LISTS entries)
  if(entry MATCHES "^\\." OR entry IN_LIST VQ_GENERATED_FOLDERS)
    continue()
  elseif(NOT IS_DIRECTORY ${SOURCE_DIR}/${entry})
    if(entry MATCHES "${VQ_SOURCE_FILE_REGEX}")
      vq_refuse("${entry} lies at the root, in no folder of the layer table")
    endif()
    continue()
  endif()
  vq_source_files(${entry} files)
  if(files AND NOT entry IN_LIST layered AND NOT entry IN_LIST VQ_ABOVE_LAYERS)
    list(GET files 0 first)
    vq_refuse("${first} lies in ${entry}/, a folder that the layer table does not list")
  endif()
  list(APPEND VQ_TREE_FILES ${files})
endforeach()
set(VQ_TREE_NAMES "")
foreach(file IN LISTS VQ_TREE_FILES)
  get_filename_component(name ${file} NAME)
  list(APPEND VQ_TREE_NAMES ${name})
endforeach()

vq_map_libraries(layered)
foreach(folder IN LISTS layered)
  vq_check_folder_includes(${folder})
  vq_check_folder_links(${folder})
endforeach()

get_property(violations GLOBAL PROPERTY VQ_LAYER_VIOLATIONS)
if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "Layering violations:\n  ${text}")
endif()
message(STATUS "Layering: every source file, include and subsystem link line follows cmake/layers.cmake")
