# Which parts this configure builds, decided afresh each time from the
# options and from what the machine offers. Only the options are cached,
# never a found or not-found result, so that a library installed after the
# first configure is used by the next one. Each part left out says so, and
# why, in one line.
#   zovik_build_shared   the shared libzovik (beside the static one)
#   zovik_build_command  the zovik command
#   zovik_build_gstreamer, zovik_build_sox  the GStreamer plug-in, the SoX format

get_property(zovik_platform_shares GLOBAL PROPERTY TARGET_SUPPORTS_SHARED_LIBS)
set(zovik_build_shared OFF)
if(NOT ZOVIK_SHARED)
  message(STATUS "Shared libzovik: left out (ZOVIK_SHARED=OFF); the static library alone")
elseif(DEFINED BUILD_SHARED_LIBS AND NOT BUILD_SHARED_LIBS)
  message(STATUS "Shared libzovik: left out (BUILD_SHARED_LIBS=OFF); the static library alone")
elseif(NOT zovik_platform_shares)
  message(STATUS "Shared libzovik: left out, ${CMAKE_SYSTEM_NAME} has no shared libraries; the static library alone")
else()
  set(zovik_build_shared ON)
endif()

# The tests, benchmarks and fuzzers run the programs and link their layers.
if(NOT ZOVIK_PROGRAMS)
  foreach(part ZOVIK_TESTS ZOVIK_BENCH ZOVIK_FUZZ)
    if(${part})
      message(STATUS "${part}: left out with the programs (ZOVIK_PROGRAMS=OFF)")
      set(${part} OFF)
    endif()
  endforeach()
endif()

# The zovik command: CLI11, libsndfile, libsoxr, nettle and nlohmann/json,
# looked for here only when the choice is left to the build; cmd/ finds them
# for its own use.
function(zovik_choose_command)
  set(zovik_build_command OFF PARENT_SCOPE)
  string(TOUPPER "${ZOVIK_COMMAND}" choice)
  if(NOT ZOVIK_PROGRAMS)
    message(STATUS "zovik command: left out with the programs (ZOVIK_PROGRAMS=OFF)")
    return()
  elseif(NOT choice STREQUAL "AUTO")
    if(ZOVIK_COMMAND)
      set(zovik_build_command ON PARENT_SCOPE)
    else()
      message(STATUS "zovik command: left out (ZOVIK_COMMAND=${ZOVIK_COMMAND})")
    endif()
    return()
  elseif(ZOVIK_M32 OR CMAKE_CROSSCOMPILING)
    # pkg-config would offer this machine's own libraries, which a program
    # for the other platform cannot link.
    message(STATUS "zovik command: left out of a build for another platform than this machine's "
      "(-DZOVIK_COMMAND=ON, with CLI11, libsndfile and libsoxr for that platform, builds it)")
    return()
  endif()
  set(missing)
  find_package(PkgConfig QUIET)
  foreach(module sndfile soxr nettle)
    if(PKG_CONFIG_FOUND)
      pkg_check_modules(ZOVIK_FIND_${module} QUIET ${module})
    endif()
    if(NOT ZOVIK_FIND_${module}_FOUND)
      list(APPEND missing lib${module})
    endif()
  endforeach()
  find_path(ZOVIK_CLI11_HEADER CLI/CLI.hpp)
  if(NOT ZOVIK_CLI11_HEADER)
    list(APPEND missing CLI11)
  endif()
  find_path(ZOVIK_JSON_HEADER nlohmann/json.hpp)
  if(NOT ZOVIK_JSON_HEADER)
    list(APPEND missing nlohmann-json)
  endif()
  if(missing)
    list(JOIN missing ", " missing)
    set(how "")
    if(NOT PKG_CONFIG_FOUND)
      set(how ", no pkg-config")
    endif()
    message(STATUS "zovik command: left out, not found: ${missing}${how} "
      "(on Debian: apt-get install pkg-config libcli11-dev libsndfile1-dev libsoxr-dev nettle-dev nlohmann-json3-dev, "
      "then configure again)")
    return()
  endif()
  set(zovik_build_command ON PARENT_SCOPE)
endfunction()
zovik_choose_command()

# The plug-ins for GStreamer and SoX: their development files, looked for
# here with pkg-config for this machine's platform; gst/ and sox/ find them
# for their own use. Each loads the shared libzovik.
function(zovik_choose_plugin part name packages)
  set(zovik_build_${part} OFF PARENT_SCOPE)
  if(NOT ZOVIK_PLUGINS)
    message(STATUS "${name}: left out (ZOVIK_PLUGINS=OFF)")
    return()
  elseif(ZOVIK_M32 OR CMAKE_CROSSCOMPILING)
    message(STATUS "${name}: left out of a build for another platform than this machine's")
    return()
  elseif(NOT zovik_build_shared)
    message(STATUS "${name}: left out without the shared libzovik")
    return()
  endif()
  find_package(PkgConfig QUIET)
  if(PKG_CONFIG_FOUND)
    pkg_check_modules(ZOVIK_FIND_${part} QUIET ${ARGN})
  endif()
  if(NOT ZOVIK_FIND_${part}_FOUND)
    list(JOIN ARGN ", " modules)
    message(STATUS "${name}: left out, not found: ${modules} "
      "(on Debian: apt-get install ${packages}, then configure again)")
    return()
  endif()
  set(zovik_build_${part} ON PARENT_SCOPE)
endfunction()
zovik_choose_plugin(gstreamer "GStreamer plug-in" "libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev"
  gstreamer-1.0 gstreamer-base-1.0 gstreamer-audio-1.0)
zovik_choose_plugin(sox "SoX format module" libsox-dev sox)
