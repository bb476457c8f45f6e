# The manual pages are installed gzip-compressed, as man-db reads them and
# Debian's policy asks. gzip -n leaves the name and time out of the file, so
# the same page always gives the same bytes.
find_program(ZOVIK_GZIP gzip REQUIRED)
set(zovik_man_dir ${CMAKE_BINARY_DIR}/man)
set(zovik_man_pages)
set(zovik_pages zovik401.1 zovik402.1)
if(TARGET zovik)
  list(APPEND zovik_pages zovik.1)
endif()
foreach(page ${zovik_pages})
  add_custom_command(OUTPUT ${zovik_man_dir}/${page}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/doc/${page} ${zovik_man_dir}/${page}
    COMMAND ${ZOVIK_GZIP} -9nf ${zovik_man_dir}/${page}
    DEPENDS ${PROJECT_SOURCE_DIR}/doc/${page}
    VERBATIM)
  list(APPEND zovik_man_pages ${zovik_man_dir}/${page}.gz)
endforeach()
add_custom_target(zovik_man_pages ALL DEPENDS ${zovik_man_pages})
install(FILES ${zovik_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs)
