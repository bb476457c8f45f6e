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
include(GNUInstallDirs)

install(TARGETS zovik401 zovik402 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
if(TARGET zovik)
  install(TARGETS zovik RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/manual_pages.cmake)
if(TARGET zovik_shared)
  include(${CMAKE_CURRENT_LIST_DIR}/install_library.cmake)
  set(zovik_components lib dev programs)
else()
  set(zovik_components programs)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/debian_package.cmake)
