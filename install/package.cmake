# The installed program's other files (marker of an installed program
# folder, man pages, AppStream metainfo, bash completion, copyright and
# changelog) and the Debian package that `make package` builds from the build
# folder with CPack.

set(TAVREL_PACKAGE_MAINTAINER "Tavrel developers <tavrel@example.org>"
    CACHE STRING "Maintainer named in the Debian package and its changelog")

# An installed program folder keeps no options.dat or backup/ of its own:
# this file tells the program so (platform/programfolder.h).
install(FILES install/installed DESTINATION ${TAVREL_PROGRAM_DIR})

# Man pages and changelog, with the version filled in, compressed as Debian
# wants them (gzip -9n: no name or time stamp inside).
set(TAVREL_PACKAGE_FILES ${CMAKE_BINARY_DIR}/package)
set(TAVREL_GZIPPED)
foreach(source install/tavrel-cli.1 install/tavrel.1 install/changelog.in)
  get_filename_component(name ${source} NAME)
  string(REGEX REPLACE "\\.in$" "" name ${name})
  configure_file(${source} ${TAVREL_PACKAGE_FILES}/${name} @ONLY)
  add_custom_command(OUTPUT ${TAVREL_PACKAGE_FILES}/${name}.gz
    COMMAND sh -c "gzip -9nc \"$0\" > \"$1\"" ${TAVREL_PACKAGE_FILES}/${name} ${TAVREL_PACKAGE_FILES}/${name}.gz
    DEPENDS ${TAVREL_PACKAGE_FILES}/${name}
    COMMENT "Compressing ${name}"
    VERBATIM)
  list(APPEND TAVREL_GZIPPED ${TAVREL_PACKAGE_FILES}/${name}.gz)
endforeach()
add_custom_target(package_files ALL DEPENDS ${TAVREL_GZIPPED})

install(FILES ${TAVREL_PACKAGE_FILES}/tavrel-cli.1.gz ${TAVREL_PACKAGE_FILES}/tavrel.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The AppStream metainfo, named after its component id, with this release.
set(TAVREL_RELEASE_DATE 2026-12-12)
configure_file(install/tavrel.metainfo.xml ${TAVREL_PACKAGE_FILES}/tavrel.metainfo.xml @ONLY)
install(FILES ${TAVREL_PACKAGE_FILES}/tavrel.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        RENAME org.example.tavrel.metainfo.xml)
install(FILES install/tavrel-cli.bash-completion DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME tavrel-cli)
install(FILES install/copyright ${TAVREL_PACKAGE_FILES}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tavrel)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT ${TAVREL_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TAVREL_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "protects the pictures of a web site against casual copying")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tavrel locks the JPEG, GIF, PNG, WebP and AVIF pictures of a web-site
folder: it stores each picture again under random numeric names, whole or
cut into a mosaic of tiles, and writes a protected page whose script rebuilds
the picture in the visitor's browser, with right clicks, dragging and
selection switched off.
The original goes into a backup folder; unlocking restores it byte for byte.
.
The package holds the Tavrel window and tavrel-cli, which locks, unlocks
and audits whole sites from scripts.")
# Dependencies from the shared libraries the executables link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
