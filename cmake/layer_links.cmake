# How the layering check reads link lines. A folder's library is the first
# that its CMakeLists.txt makes (vq_add_subsystem or add_library). A subsystem
# (a folder built by vq_add_subsystem) links PUBLIC the library of every folder
# that its headers include, PUBLIC or PRIVATE that of every folder only its
# sources include, no library of a folder that its row does not allow, and
# nothing more: its link lines follow from its includes. They are all in its
# vq_add_subsystem call, where the check reads them.
# Libraries of no folder (Threads::Threads) are not the table's business.

# The CMake text of a folder without its comments; empty when it has none.
function(vq_folder_cmake folder out)
  set(text "")
  if(EXISTS ${SOURCE_DIR}/${folder}/CMakeLists.txt)
    file(READ ${SOURCE_DIR}/${folder}/CMakeLists.txt text)
    string(REGEX REPLACE "#[^\n]*" "" text "${text}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Sets VQ_LIBRARY_OF_<folder> and VQ_FOLDER_OF_<library> for each folder.
macro(vq_map_libraries folders)
  foreach(folder IN LISTS ${folders})
    vq_folder_cmake(${folder} text)
    if(text MATCHES "(vq_add_subsystem|add_library)\\([ \t\r\n]*([A-Za-z0-9_]+)")
      set(VQ_LIBRARY_OF_${folder} ${CMAKE_MATCH_2})
      set(VQ_FOLDER_OF_${CMAKE_MATCH_2} ${folder})
    endif()
  endforeach()
endmacro()

# Checks that the subsystem links what its files use, in the right scope.
function(vq_check_links_cover_uses folder public private)
  foreach(kind header source)
    set(enough ${public})
    if(kind STREQUAL source)
      list(APPEND enough ${private})
    endif()
    get_property(uses GLOBAL PROPERTY VQ_USES_${kind}_${folder})
    foreach(used IN LISTS uses)
      if(NOT used IN_LIST VQ_ALLOWED_${folder})
        continue() # the include itself is refused
      endif()
      get_property(file GLOBAL PROPERTY VQ_USE_${kind}_${folder}_${used})
      set(library "${VQ_LIBRARY_OF_${used}}")
      if(NOT library)
        vq_refuse("${file} includes ${used}/, which builds no library to link")
      elseif(library IN_LIST private AND NOT library IN_LIST enough)
        vq_refuse("${folder}/ links ${library} PRIVATE, but its header ${file} includes ${used}/")
      elseif(NOT library IN_LIST enough)
        vq_refuse("${folder}/ does not link ${library}, but ${file} includes ${used}/")
      endif()
    endforeach()
  endforeach()
endfunction()

# Refuses each library of one scope whose folder none of the given files uses.
function(vq_refuse_unused_links folder scope libraries uses files)
  foreach(library IN LISTS libraries)
    set(owner "${VQ_FOLDER_OF_${library}}")
    if(owner AND NOT owner STREQUAL folder AND NOT owner IN_LIST uses)
      vq_refuse("${folder}/ links ${library} ${scope}, but none of its ${files} includes ${owner}/")
    endif()
  endforeach()
endfunction()

# Checks that the subsystem links only what its files use: PUBLIC what its
# headers use, PRIVATE what any of its files use.
function(vq_check_links_are_used folder public private)
  get_property(header_uses GLOBAL PROPERTY VQ_USES_header_${folder})
  get_property(source_uses GLOBAL PROPERTY VQ_USES_source_${folder})
  vq_refuse_unused_links(${folder} PUBLIC "${public}" "${header_uses}" headers)
  vq_refuse_unused_links(${folder} PRIVATE "${private}" "${header_uses};${source_uses}" files)
endfunction()

# Checks one subsystem's link lines against its row and its includes.
function(vq_check_folder_links folder)
  vq_folder_cmake(${folder} text)
  if(NOT text MATCHES "vq_add_subsystem\\(([^)]*)\\)")
    return()
  endif()
  string(REGEX REPLACE "[ \t\r\n]+" ";" arguments "${CMAKE_MATCH_1}")
  cmake_parse_arguments(LINK "" "" "PUBLIC;PRIVATE" ${arguments})
  list(GET LINK_UNPARSED_ARGUMENTS 0 name)
  if(text MATCHES "target_link_libraries\\([ \t\r\n]*${name}[ \t\r\n)]")
    vq_refuse("${folder}/ links ${name} outside its vq_add_subsystem call")
  endif()
  foreach(library IN LISTS LINK_PUBLIC LINK_PRIVATE)
    set(owner "${VQ_FOLDER_OF_${library}}")
    if(owner AND NOT owner IN_LIST VQ_ALLOWED_${folder})
      vq_refuse("${folder}/ links ${library} of ${owner}/, a folder it may not use")
    endif()
  endforeach()
  vq_check_links_cover_uses(${folder} "${LINK_PUBLIC}" "${LINK_PRIVATE}")
  vq_check_links_are_used(${folder} "${LINK_PUBLIC}" "${LINK_PRIVATE}")
endfunction()
