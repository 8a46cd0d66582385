# Removes what `cmake --install BUILD_DIR --prefix PREFIX` put under $DESTDIR PREFIX:
# the files the build lists (installed_files.txt), then the folders the install
# made that are empty now; other files and folders there stay.
#   DESTDIR=... cmake -DBUILD_DIR=build/release -DPREFIX=/usr/local -P cmake/uninstall.cmake
include(${CMAKE_CURRENT_LIST_DIR}/install_record.cmake)
set(list "${BUILD_DIR}/installed_files.txt")
if(NOT EXISTS "${list}")
  message(FATAL_ERROR "${list} is missing: configure ${BUILD_DIR} first")
endif()
if(NOT PREFIX)
  message(FATAL_ERROR "no PREFIX given")
endif()
set(root "$ENV{DESTDIR}${PREFIX}")
file(STRINGS "${list}" entries)
# A folder in the list (ending in /) is the package's own: it goes once empty, even
# when the install did not make it.
set(folders "")
foreach(entry ${entries})
  if(entry MATCHES "/$")
    string(REGEX REPLACE "/$" "" entry "${entry}")
    list(APPEND folders "${root}/${entry}")
  elseif(EXISTS "${root}/${entry}" OR IS_SYMLINK "${root}/${entry}")
    message(STATUS "Removing: ${root}/${entry}")
    file(REMOVE "${root}/${entry}")
  endif()
endforeach()
made_folders_record(record "${BUILD_DIR}" "${root}")
if(EXISTS "${record}")
  file(STRINGS "${record}" made)
  list(APPEND folders ${made})
endif()
# Deepest first, so a folder emptied by removing the one inside it goes too.
list(REMOVE_DUPLICATES folders)
list(SORT folders)
list(REVERSE folders)
foreach(folder ${folders})
  file(GLOB left "${folder}/*")
  if(IS_DIRECTORY "${folder}" AND NOT IS_SYMLINK "${folder}" AND NOT left)
    message(STATUS "Removing: ${folder}/")
    file(REMOVE_RECURSE "${folder}")  # empty: nothing but the folder goes
  endif()
endforeach()
file(REMOVE "${record}")
