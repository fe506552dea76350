# What `make install` puts where, and the files generated for it at build time: the man page
# (from the option table, by tools/man_page), the completion scripts (by `tessly completions`)
# and the compressed changelog. The directories are those the shells and man read by default.
include(GNUInstallDirs)
include(${CMAKE_CURRENT_LIST_DIR}/release_info.cmake)

# Directories made by the install do not depend on the installer's umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(TESSLY_DIST ${PROJECT_BINARY_DIR}/dist)
set(man_page ${TESSLY_DIST}/man/tessly.1)
add_custom_command(
  OUTPUT ${man_page} ${man_page}.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TESSLY_DIST}/man
  COMMAND man_page ${man_page} ${TESSLY_RELEASE_DATE} ${CMAKE_INSTALL_FULL_DOCDIR}
  COMMAND gzip -9nkf ${man_page}
  DEPENDS man_page ${TESSLY_CHANGELOG}
  VERBATIM)

set(completions)
foreach(shell_file bash:tessly zsh:_tessly fish:tessly.fish)
  string(REPLACE ":" ";" shell_file ${shell_file})
  list(GET shell_file 0 shell)
  list(GET shell_file 1 file)
  set(out ${TESSLY_DIST}/completions/${shell}/${file})
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TESSLY_DIST}/completions/${shell}
    COMMAND sh -c "\"$0\" completions \"$1\" >\"$2.new\" && mv \"$2.new\" \"$2\""
            $<TARGET_FILE:tessly> ${shell} ${out}
    DEPENDS tessly
    VERBATIM)
  list(APPEND completions ${out})
endforeach()

add_custom_command(
  OUTPUT ${TESSLY_DIST}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${TESSLY_CHANGELOG} ${TESSLY_DIST}/changelog
  COMMAND gzip -9nf ${TESSLY_DIST}/changelog
  DEPENDS ${TESSLY_CHANGELOG}
  VERBATIM)

add_custom_target(tessly_dist ALL DEPENDS ${man_page}.gz ${completions} ${TESSLY_DIST}/changelog.gz)

install(TARGETS tessly RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${man_page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# bash-completion loads completions/<command> on first use, from /usr/share and /usr/local/share
# (XDG_DATA_DIRS); fish reads vendor_completions.d of the same directories.
install(FILES ${TESSLY_DIST}/completions/bash/tessly
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${TESSLY_DIST}/completions/fish/tessly.fish
        DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
# zsh's own default is <prefix>/share/zsh/site-functions, which Debian's zsh reads under
# /usr/local; for packages under /usr it reads /usr/share/zsh/vendor-completions instead. The
# prefix is only known when installing (`cmake --install --prefix`, CPack), so the choice is
# made then. TESSLY_ZSH_COMPLETION_DIR, relative to the prefix, overrides it.
set(TESSLY_ZSH_COMPLETION_DIR "" CACHE STRING "zsh completion directory, relative to the prefix")
install(CODE "
  set(zsh_dir \"${TESSLY_ZSH_COMPLETION_DIR}\")
  if(NOT zsh_dir)
    if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
      set(zsh_dir share/zsh/vendor-completions)
    else()
      set(zsh_dir share/zsh/site-functions)
    endif()
  endif()
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/\${zsh_dir}\" TYPE FILE
       FILES \"${TESSLY_DIST}/completions/zsh/_tessly\")
")
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${TESSLY_DIST}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/examples/config.yaml
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
