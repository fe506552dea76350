# The release facts the package and the man page share, read from the top entry of
# packaging/changelog (Debian's format): its date and its maintainer. The version itself is
# the project's; the changelog's top entry must name it, so that a new version comes with its
# changelog entry.
#
# Sets TESSLY_RELEASE_DATE ("2026-12-13") and TESSLY_MAINTAINER ("Name <address>").
set(TESSLY_CHANGELOG ${PROJECT_SOURCE_DIR}/packaging/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TESSLY_CHANGELOG})
file(STRINGS ${TESSLY_CHANGELOG} changelog_lines)
list(GET changelog_lines 0 changelog_head)
if(NOT changelog_head MATCHES "^${PROJECT_NAME} \\(([^)]+)\\) ")
  message(FATAL_ERROR "${TESSLY_CHANGELOG}: the first line is not a Debian changelog entry")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "${TESSLY_CHANGELOG}: the top entry is for ${CMAKE_MATCH_1}, the project "
                      "is ${PROJECT_VERSION}: add an entry for ${PROJECT_VERSION}")
endif()
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
foreach(line IN LISTS changelog_lines)
  if(line MATCHES "^ -- (.+ <[^>]+>)  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
    set(TESSLY_MAINTAINER "${CMAKE_MATCH_1}")
    set(day "${CMAKE_MATCH_2}")
    list(FIND months "${CMAKE_MATCH_3}" month)
    math(EXPR month "${month} + 1")
    set(year "${CMAKE_MATCH_4}")
    break()
  endif()
endforeach()
if(NOT TESSLY_MAINTAINER OR month EQUAL 0)
  message(FATAL_ERROR "${TESSLY_CHANGELOG}: the top entry has no valid trailer line")
endif()
string(LENGTH "${day}" day_digits)
if(day_digits EQUAL 1)
  set(day "0${day}")
endif()
if(month LESS 10)
  set(month "0${month}")
endif()
set(TESSLY_RELEASE_DATE "${year}-${month}-${day}")
