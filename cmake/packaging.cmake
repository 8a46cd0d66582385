# What `make install` puts in place and what `make deb` packs: the two programs,
# the sysop's tools and their manual pages. Included after the tool targets.
include(GNUInstallDirs)

# ad_encoder regenerates bbsad's stored picture from its source: a developer's tool.
set(installed_tools ${tool_targets})
list(REMOVE_ITEM installed_tools ad_encoder)
install(TARGETS vandrel bbsad ${installed_tools} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Manual pages, compressed as Debian keeps them.
file(GLOB man_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/man/*.1)
foreach(page ${man_sources})
  get_filename_component(name ${page} NAME)
  set(packed ${CMAKE_BINARY_DIR}/man/${name}.gz)
  add_custom_command(OUTPUT ${packed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND gzip -9 -n -c ${page} > ${packed}
    DEPENDS ${page} VERBATIM)
  list(APPEND packed_pages ${packed})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${packed_pages})
install(FILES ${packed_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(PROGRAMS ${CMAKE_SOURCE_DIR}/tools/vandrel-door DESTINATION lib/vandrel)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vandrel)
set(CPACK_PACKAGE_VERSION 1.0.0)
set(CPACK_PACKAGE_CONTACT "vandrel developers <vandrel@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "in-game module for a BBS door game, and an advertisement screen")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "vandrel is started by a host door game from its module menu and sells the\n"
  "player a saboteur's services against other players. bbsad shows the BBS's\n"
  "animated advertisement. igm_inspect and make_demo_game help the sysop.")
string(REPLACE ";" "" CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The run-time libraries (libtelnet, the C++ library) are read off
# the programs by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
