# Installation of the programs, their manual pages and the library, and the
# Debian packages of them (cpack -G DEB).
#
# Three packages, split the way Debian splits a library from its users:
#   libzovik1     the shared library alone, so that programs linked against it
#                 keep working while the development files come and go, and
#                 a later soname can be installed beside this one;
#   libzovik-dev  the header, the static library, the unversioned link name,
#                 zovik.pc and the CMake package;
#   zovik         the programs and their manual pages.
# A build without the shared library or without the programs has no
# libzovik1 or no zovik package.
include(GNUInstallDirs)

set(zovik_components)
include(${CMAKE_CURRENT_LIST_DIR}/install_library.cmake)
if(TARGET zovik_shared)
  list(APPEND zovik_components lib)
endif()
list(APPEND zovik_components dev)
if(ZOVIK_PROGRAMS)
  install(TARGETS zovik401 zovik402 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
  if(TARGET zovik)
    install(TARGETS zovik RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
  endif()
  include(${CMAKE_CURRENT_LIST_DIR}/manual_pages.cmake)
  list(APPEND zovik_components programs)
endif()
# The integrations, each a package of its own when built: the GStreamer
# plug-in with the type's entries for the desktop (shared-mime-info) and for
# file(1) (a magic file to give it with -m), and the SoX format module.
if(TARGET gstzovik)
  install(TARGETS gstzovik LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/gstreamer-1.0 COMPONENT gstreamer
    EXCLUDE_FROM_ALL)
  install(FILES ${PROJECT_SOURCE_DIR}/desktop/zovik-zk7.xml DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/mime/packages
    COMPONENT gstreamer EXCLUDE_FROM_ALL)
  install(FILES ${PROJECT_SOURCE_DIR}/desktop/zk7.magic DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/zovik
    COMPONENT gstreamer EXCLUDE_FROM_ALL)
  list(APPEND zovik_components gstreamer)
endif()
if(TARGET sox_fmt_zk7)
  install(TARGETS sox_fmt_zk7 LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/sox COMPONENT sox EXCLUDE_FROM_ALL)
  list(APPEND zovik_components sox)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/debian_package.cmake)
