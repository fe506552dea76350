# Removes the files listed in MANIFEST, one path per line as installed (`make install` writes
# build/release/installed_files.txt: CMake's install_manifest.txt with DESTDIR put in front),
# then the directories of tessly's own that this leaves empty (share/doc/tessly and below).
# Shared directories such as share/man/man1 stay.
#
#   cmake -DMANIFEST=build/release/installed_files.txt -P uninstall.cmake
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "${MANIFEST}: not found; nothing was installed from this build")
endif()
file(STRINGS "${MANIFEST}" installed)
set(dirs)
foreach(path IN LISTS installed)
  if(EXISTS "${path}" OR IS_SYMLINK "${path}")
    file(REMOVE "${path}")
    message(STATUS "removed ${path}")
  endif()
  get_filename_component(dir "${path}" DIRECTORY)
  if(dir MATCHES "^(.*/share/doc/tessly)(/|$)")
    set(top "${CMAKE_MATCH_1}")
    while(NOT dir STREQUAL top)
      list(APPEND dirs "${dir}")
      get_filename_component(dir "${dir}" DIRECTORY)
    endwhile()
    list(APPEND dirs "${top}")
  endif()
endforeach()
# Deepest first, so that a parent is empty by the time it is tried.
list(REMOVE_DUPLICATES dirs)
list(SORT dirs ORDER DESCENDING)
foreach(dir IN LISTS dirs)
  file(GLOB left LIST_DIRECTORIES true "${dir}/*")
  if(IS_DIRECTORY "${dir}" AND NOT left)
    file(REMOVE_RECURSE "${dir}")
    message(STATUS "removed ${dir}/")
  endif()
endforeach()
file(REMOVE "${MANIFEST}")
