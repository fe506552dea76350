# `make deb`: a Debian package of what install.cmake installs, under /usr, built by CPack's DEB
# generator. Its runtime dependencies come from dpkg-shlibdeps on the binary; version, date and
# maintainer from the project and the changelog (release_info.cmake).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${TESSLY_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "FreeSWITCH log file query tool")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "tessly reads the log directory that FreeSWITCH's mod_logfile writes, with its\n"
    "rotated and xz-compressed files, and answers the questions asked during an\n"
    "incident: which files cover a period, what one call did across its legs,\n"
    "which calls negotiated a codec, what happened just before an error.\n"
    "\n"
    "Commands: list the log files; search entries across a date range by call\n"
    "UUID, level, category, codec, fixed string or regular expression, with\n"
    "context and related legs; read one file or standard input; tail the live\n"
    "log in colour; monitor the calls in progress on a live dashboard.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
