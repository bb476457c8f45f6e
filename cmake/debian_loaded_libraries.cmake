# The zovik command opens libsndfile, libsoxr and nettle by their sonames
# when a run first needs them, rather than linking them, so dpkg-shlibdeps
# does not see them: the Debian packages that hold those sonames on the
# build machine are named as the command's dependencies instead, and
# 50-package.sh checks that the installed command still reads FLAC,
# resamples and writes checksums.

# The package (without its architecture) whose file list holds a file
# named `soname` in this architecture's library folder; empty when dpkg
# knows none.
function(zovik_package_holding soname result)
  set(package "")
  execute_process(COMMAND dpkg-query -S "*/${CMAKE_LIBRARY_ARCHITECTURE}/${soname}"
    OUTPUT_VARIABLE found ERROR_QUIET RESULT_VARIABLE status)
  if(status EQUAL 0 AND found MATCHES "^([^:, ]+)")
    set(package ${CMAKE_MATCH_1})
  endif()
  set(${result} ${package} PARENT_SCOPE)
endfunction()

set(zovik_command_dependencies "")
if(TARGET zovik)
  foreach(soname ${ZOVIK_SNDFILE_SONAME} ${ZOVIK_SOXR_SONAME} ${ZOVIK_NETTLE_SONAME})
    zovik_package_holding(${soname} package)
    if(package STREQUAL "")
      message(WARNING "No Debian package holds ${soname}: the zovik package will not depend on it")
    else()
      list(APPEND zovik_command_dependencies ${package})
    endif()
  endforeach()
endif()
list(JOIN zovik_command_dependencies ", " CPACK_DEBIAN_PROGRAMS_PACKAGE_DEPENDS)
