# What `make install` puts in place and what `make deb` packs: the two programs,
# the sysop's tools and their manual pages. Included after the tool targets.
include(GNUInstallDirs)
# Folders as Debian wants them, whatever the umask of the one who builds.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Every file put in place, relative to the prefix, for `make uninstall`; a folder
# (ending in /) is the package's own and goes too once empty.
set(installed_files "")
# First of the install rules: note the folders this install is about to make.
install(CODE "include(\"${CMAKE_SOURCE_DIR}/cmake/install_record.cmake\")
  record_made_folders(\"${CMAKE_BINARY_DIR}\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")")

# ad_encoder regenerates bbsad's stored picture from its source: a developer's tool.
set(installed_tools ${tool_targets})
list(REMOVE_ITEM installed_tools ad_encoder)
install(TARGETS vandrel bbsad ${installed_tools} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
foreach(program vandrel bbsad ${installed_tools})
  list(APPEND installed_files ${CMAKE_INSTALL_BINDIR}/${program})
endforeach()
# The wrapper a BBS host calls with the node and the game directory.
install(PROGRAMS ${CMAKE_SOURCE_DIR}/tools/vandrel-door DESTINATION lib/vandrel)
list(APPEND installed_files lib/vandrel/vandrel-door)

# Manual pages and the changelog, compressed as Debian keeps them.
file(GLOB man_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/man/*.1)
set(packed_changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
foreach(source ${man_sources} ${CMAKE_SOURCE_DIR}/packaging/changelog)
  get_filename_component(name ${source} NAME)
  get_filename_component(folder ${source} DIRECTORY)
  get_filename_component(folder ${folder} NAME)
  set(packed ${CMAKE_BINARY_DIR}/${folder}/${name}.gz)
  add_custom_command(OUTPUT ${packed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/${folder}
    COMMAND gzip -9 -n -c ${source} > ${packed}
    DEPENDS ${source} VERBATIM)
  if(folder STREQUAL "man")
    list(APPEND packed_pages ${packed})
    list(APPEND installed_files ${CMAKE_INSTALL_MANDIR}/man1/${name}.gz)
  endif()
endforeach()
add_custom_target(compressed_docs ALL DEPENDS ${packed_pages} ${packed_changelog})
install(FILES ${packed_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/packaging/copyright
              ${packed_changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR})
list(APPEND installed_files ${CMAKE_INSTALL_DOCDIR}/README.md ${CMAKE_INSTALL_DOCDIR}/copyright
            ${CMAKE_INSTALL_DOCDIR}/changelog.gz ${CMAKE_INSTALL_DOCDIR}/)
list(JOIN installed_files "\n" installed_text)
file(WRITE ${CMAKE_BINARY_DIR}/installed_files.txt "${installed_text}\n")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vandrel)
set(CPACK_PACKAGE_VERSION 1.0.0)
# The packager says who they are the Debian way (DEBFULLNAME, DEBEMAIL), or with
# -DVANDREL_MAINTAINER; otherwise the project's maintainers.
set(maintainer "vandrel maintainers <maintainers@users.noreply.c-seed-2ee46897.example>")
if(DEFINED ENV{DEBEMAIL} AND DEFINED ENV{DEBFULLNAME})
  set(maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
endif()
set(VANDREL_MAINTAINER "${maintainer}" CACHE STRING "The package's Maintainer field")
set(CPACK_PACKAGE_CONTACT "${VANDREL_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "in-game module for a BBS door game, and an advertisement screen")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "vandrel is started by a host door game from its module menu and sells the\n"
  "player a saboteur's services against other players. bbsad shows the BBS's\n"
  "animated advertisement. For the sysop, vandrel-watch lists the nodes inside\n"
  "the module and shows one live, igm_inspect shows the players and their mail,\n"
  "and make_demo_game lays out a sample game directory.")
string(REPLACE ";" "" CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
# A door for callers on serial and telnet lines: it holds no game of its own.
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The run-time libraries (libtelnet, the C++ library) are read off
# the programs by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
