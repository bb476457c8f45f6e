# The library for other programs: the shared library with its versioned
# soname (component lib), and for building against it the header, the static
# library, the unversioned link name, zovik.pc and a CMake package that gives
# zovik::zovik (shared) and zovik::zovik_static (component dev). Without the
# shared library, zovik::zovik is the static one and zovik.pc names its
# runtime libraries among the plain ones.
include(CMakePackageConfigHelpers)

set(zovik_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/zovik)
set(zovik_libraries zovik_static)
if(TARGET zovik_shared)
  set_target_properties(zovik_shared PROPERTIES EXPORT_NAME zovik)
  list(PREPEND zovik_libraries zovik_shared)
endif()
set_target_properties(zovik_static PROPERTIES EXPORT_NAME zovik_static)
# A C program that links the static archive links the C++ runtime it was
# built with too (zovik.pc says the same in Libs.private).
target_link_libraries(zovik_static INTERFACE $<INSTALL_INTERFACE:stdc++> $<INSTALL_INTERFACE:m>)
if(EMSCRIPTEN)
  # The archive's code catches exceptions (see the top-level list file):
  # a program linking it needs emscripten's runtime that supports them.
  target_link_options(zovik_static INTERFACE -fexceptions)
endif()

install(TARGETS ${zovik_libraries} EXPORT zovik_targets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT lib NAMELINK_COMPONENT dev
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/lib/zovik.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)

# zovik.pc finds its prefix from where it lies, so the same file serves an
# install under /usr/local and the Debian package under /usr. It names the
# licence in a comment: pkg-config has no field for one. Without the shared
# library, the static one's runtime libraries are among the plain ones, as
# `pkg-config --libs` then has to give them.
if(TARGET zovik_shared)
  set(zovik_pc_libs "-L\${libdir} -lzovik")
  set(zovik_pc_libs_private "-lstdc++ -lm")
else()
  set(zovik_pc_libs "-L\${libdir} -lzovik -lstdc++ -lm")
  set(zovik_pc_libs_private "")
endif()
file(RELATIVE_PATH zovik_pc_to_prefix /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" zovik_pc_to_prefix "${zovik_pc_to_prefix}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/zovik.pc.in ${CMAKE_BINARY_DIR}/zovik.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/zovik.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)

install(EXPORT zovik_targets NAMESPACE zovik:: FILE zovikTargets.cmake
  DESTINATION ${zovik_cmake_dir} COMPONENT dev)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/zovikConfig.cmake.in
  ${CMAKE_BINARY_DIR}/zovikConfig.cmake INSTALL_DESTINATION ${zovik_cmake_dir})
# The file format never changes and the API only grows within a major version.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/zovikConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/zovikConfig.cmake ${CMAKE_BINARY_DIR}/zovikConfigVersion.cmake
  DESTINATION ${zovik_cmake_dir} COMPONENT dev)
