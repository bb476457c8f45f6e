# The Debian packages (cpack -G DEB), one per install component; see
# packaging.cmake for the split.
set(CPACK_PACKAGE_NAME zovik)
set(CPACK_PACKAGE_VENDOR "ZOVIK developers")
# The project has no public mail address yet: the reserved .invalid domain
# says so to anyone reading the package, where a made-up host would mislead.
set(ZOVIK_PACKAGE_CONTACT "ZOVIK developers <zovik@zovik.invalid>" CACHE STRING
  "Maintainer of the Debian packages, as Name <address>")
set(CPACK_PACKAGE_CONTACT ${ZOVIK_PACKAGE_CONTACT})
# The MIT licence (Expat); the Debian packages carry it in their copyright
# file, in the machine-readable form Debian asks for.
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${zovik_components})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(zovik_debian_version ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})
# Dependencies with the versions the binaries need, from dpkg-shlibdeps, and a
# shlibs file so that packages built against libzovik1 depend on it in turn.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# The control files get the modes Debian's policy asks (0644, scripts 0755)
# whatever modes the source tree's copies have: a checkout or archive
# unpacked under umask 002 makes them 0664, which lintian refuses.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

string(CONCAT zovik_about
  "ZOVIK turns RIFF WAVE files into compact .zk7 files with a fixed-point DCT\n"
  "and fixed variable-length codes, and .zk7 files back into 8-bit mono WAVE\n"
  "files; speech at 22,050 Hz shrinks to about a twentieth of its 16-bit size.\n"
  "The file format never changes.\n")

set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME zovik)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION sound)
include(${CMAKE_CURRENT_LIST_DIR}/debian_loaded_libraries.cmake)
string(CONCAT CPACK_COMPONENT_PROGRAMS_DESCRIPTION
  "lossy compressor for 8-bit mono WAVE files\n" "${zovik_about}"
  "\nThis package holds the zovik command, which encodes and decodes many\n"
  "files at once, through pipes, from WAVE, FLAC, AIFF, Ogg and other formats,\n"
  "and checks and describes .zk7 files; and the historical programs zovik401\n"
  "and zovik402, two builds of the same compressor that differ only in their\n"
  "banner.")

set(CPACK_DEBIAN_LIB_PACKAGE_NAME libzovik1)
set(CPACK_DEBIAN_LIB_PACKAGE_SECTION libs)
# The linker cache is brought up to date once after dpkg has finished, by the
# trigger ldconfig offers (CPack also adds its older ldconfig calls). The
# symbols file gives packages built against the library a dependency on the
# oldest version with every function they use (50-package.sh checks that it
# lists exactly what the library exports).
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/libzovik1.triggers ${CMAKE_BINARY_DIR}/debian/triggers COPYONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/libzovik1.symbols ${CMAKE_BINARY_DIR}/debian/symbols COPYONLY)
set(CPACK_DEBIAN_LIB_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/debian/triggers ${CMAKE_BINARY_DIR}/debian/symbols)
string(CONCAT CPACK_COMPONENT_LIB_DESCRIPTION
  "lossy compressor for 8-bit mono sound - library\n" "${zovik_about}"
  "\nThis package holds the shared library, which encodes and decodes .zk7\n"
  "streams and reads WAVE files for other programs.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libzovik-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
if(lib IN_LIST zovik_components)
  set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libzovik1 (= ${zovik_debian_version})")
endif()
string(CONCAT CPACK_COMPONENT_DEV_DESCRIPTION
  "lossy compressor for 8-bit mono sound - development files\n" "${zovik_about}"
  "\nThis package holds the header zovik.h, the static library, zovik.pc for\n"
  "pkg-config and the CMake package (find_package(zovik)).")

# The plug-ins link the libzovik1 of this build, which dpkg-shlibdeps finds
# in the build folder but without the symbols file that would name the
# package; the dependency is given here instead, at the version built.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/lib)
set(zovik_library_dependency "libzovik1 (>= ${PROJECT_VERSION})")

set(CPACK_DEBIAN_GSTREAMER_PACKAGE_NAME gstreamer1.0-zovik)
set(CPACK_DEBIAN_GSTREAMER_PACKAGE_DEPENDS ${zovik_library_dependency})
set(CPACK_DEBIAN_GSTREAMER_PACKAGE_SECTION sound)
string(CONCAT CPACK_COMPONENT_GSTREAMER_DESCRIPTION
  "GStreamer plug-in for ZOVIK .zk7 audio\n" "${zovik_about}"
  "\nThis package holds the GStreamer plug-in that lets players built on\n"
  "GStreamer (Totem, Rhythmbox, gst-play-1.0) play .zk7 files and seek in\n"
  "them, and encode to .zk7 with zk7enc; and the audio/x-zk7 type for the\n"
  "desktop's file managers, with a magic file for file(1).")

set(CPACK_DEBIAN_SOX_PACKAGE_NAME libsox-fmt-zovik)
set(CPACK_DEBIAN_SOX_PACKAGE_DEPENDS ${zovik_library_dependency})
set(CPACK_DEBIAN_SOX_PACKAGE_SECTION sound)
string(CONCAT CPACK_COMPONENT_SOX_DESCRIPTION
  "SoX format module for ZOVIK .zk7 audio\n" "${zovik_about}"
  "\nThis package holds the module that lets sox, soxi and play read and\n"
  "write .zk7 files.")

# Each package carries the copyright file and the Debian changelog in its own
# documentation folder. They are left out of a plain `cmake --install`, which
# installs no Debian package.
set(zovik_changelog ${CMAKE_BINARY_DIR}/debian/changelog.Debian)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${zovik_changelog}.in @ONLY)
add_custom_command(OUTPUT ${zovik_changelog}.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${zovik_changelog}.in ${zovik_changelog}
  COMMAND ${ZOVIK_GZIP} -9nf ${zovik_changelog}
  DEPENDS ${zovik_changelog}.in
  VERBATIM)
add_custom_target(zovik_debian_changelog ALL DEPENDS ${zovik_changelog}.gz)
# The packages are not uploaded to Debian, so their first changelog entry
# closes no "intent to package" bug; each says so to lintian.
foreach(component IN LISTS zovik_components)
  string(TOUPPER ${component} upper)
  set(package ${CPACK_DEBIAN_${upper}_PACKAGE_NAME})
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright ${zovik_changelog}.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package}
    COMPONENT ${component} EXCLUDE_FROM_ALL)
  file(WRITE ${CMAKE_BINARY_DIR}/debian/overrides/${package}
    "# Not uploaded to Debian: there is no bug announcing the package to close.\n"
    "${package}: initial-upload-closes-no-bugs\n")
  install(FILES ${CMAKE_BINARY_DIR}/debian/overrides/${package}
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
    COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()
include(CPack)
