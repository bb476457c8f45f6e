# Writes zovik401's manual page from zovik402's: the two programs differ only
# in their banner, so one page is written and the other follows from it.
# Every mention of one program becomes the other, except in the paragraph that
# tells the two apart, which both pages keep word for word.
#   cmake -DPAGE_402=doc/zovik402.1 -DPAGE_401=doc/zovik401.1 -P cmake/variant_manpage.cmake
# With -DCOMPARE_WITH=<page> it fails unless the page written equals that one
# (the test that keeps the committed doc/zovik401.1 current).
if(NOT PAGE_402 OR NOT PAGE_401)
  message(FATAL_ERROR "usage: cmake -DPAGE_402=<in> -DPAGE_401=<out> -P variant_manpage.cmake")
endif()
file(READ "${PAGE_402}" page)

set(both_paragraph ".B zovik401\nand\n.B zovik402\nare the same program;")
string(FIND "${page}" "${both_paragraph}" kept_at)
if(kept_at EQUAL -1)
  message(FATAL_ERROR "${PAGE_402}: the paragraph naming both programs is missing")
endif()
string(SUBSTRING "${page}" 0 ${kept_at} before)
string(SUBSTRING "${page}" ${kept_at} -1 rest)
string(FIND "${rest}" "\n.SH " rest_end)
string(SUBSTRING "${rest}" 0 ${rest_end} kept)
string(SUBSTRING "${rest}" ${rest_end} -1 after)

function(swap_programs text out)
  foreach(prefix zovik ZOVIK)
    string(REPLACE "${prefix}401" "@swap@" text "${text}")
    string(REPLACE "${prefix}402" "${prefix}401" text "${text}")
    string(REPLACE "@swap@" "${prefix}402" text "${text}")
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
swap_programs("${before}" before)
swap_programs("${after}" after)

set(header ".\\\" Written from zovik402.1 by cmake/variant_manpage.cmake: edit that page.\n")
file(WRITE "${PAGE_401}" "${header}${before}${kept}${after}")

if(COMPARE_WITH)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${PAGE_401}" "${COMPARE_WITH}" RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "${COMPARE_WITH} is out of date; rewrite it with: "
      "cmake -DPAGE_402=doc/zovik402.1 -DPAGE_401=doc/zovik401.1 -P cmake/variant_manpage.cmake")
  endif()
endif()
