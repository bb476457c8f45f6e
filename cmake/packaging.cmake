# Installation of the two programs with their manual pages, and a Debian
# package of them (cpack -G DEB).
include(GNUInstallDirs)

install(TARGETS zovik401 zovik402 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES doc/zovik402.1 doc/zovik401.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
if(TARGET zovik)
  install(TARGETS zovik RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES doc/zovik.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

set(CPACK_PACKAGE_NAME zovik)
set(CPACK_PACKAGE_VENDOR "ZOVIK developers")
set(CPACK_PACKAGE_CONTACT "ZOVIK developers <zovik@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "lossy compressor for 8-bit mono WAVE files")
set(CPACK_PACKAGE_DESCRIPTION
    "ZOVIK compresses RIFF WAVE files into compact .zk7 files with a fixed-point\n"
    "DCT and fixed variable-length codes, and decompresses them back into 8-bit\n"
    "mono WAVE files. Two builds of the same program are included: zovik401 and\n"
    "zovik402.")
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
