# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) on the staged files of the Debian
# package, before it is built: Debian wants a game's program in /usr/games,
# the man page and the changelog compressed with gzip -9n, and the licence as
# the machine-readable copyright file instead of a LICENSE of its own.
set(staging ${CPACK_TEMPORARY_DIRECTORY})
set(doc ${staging}${CPACK_PACKAGING_INSTALL_PREFIX}/share/doc/ironbars)
set(man ${staging}${CPACK_PACKAGING_INSTALL_PREFIX}/share/man/man6/ironbars.6)
if(NOT EXISTS ${man} OR NOT IS_DIRECTORY ${doc})
  message(FATAL_ERROR "debian_files.cmake: no staged man page ${man} or documents ${doc}")
endif()

function(gzip_into source target)
  execute_process(COMMAND gzip -9n -c ${source} OUTPUT_FILE ${target} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "debian_files.cmake: gzip ${source} failed")
  endif()
endfunction()

set(usr ${staging}${CPACK_PACKAGING_INSTALL_PREFIX})
file(MAKE_DIRECTORY ${usr}/games)
file(RENAME ${usr}/bin/ironbars ${usr}/games/ironbars)
file(GLOB others ${usr}/bin/*)
if(NOT others)
  file(REMOVE_RECURSE ${usr}/bin)
endif()

gzip_into(${man} ${man}.gz)
file(REMOVE ${man})
gzip_into(${CPACK_IRONBARS_SOURCE_DIR}/packaging/changelog ${doc}/changelog.gz)

# The licence as the copyright file's Expat licence: its notice's holder in
# the Copyright field, its terms indented, a blank line written " .".
file(READ ${CPACK_IRONBARS_SOURCE_DIR}/LICENSE licence)
if(NOT licence MATCHES "Copyright \\(c\\) ([^\n]+)\n\n(.*)$")
  message(FATAL_ERROR "debian_files.cmake: LICENSE has no line 'Copyright (c) ...' before its terms")
endif()
set(notice "${CMAKE_MATCH_1}")
string(STRIP "${CMAKE_MATCH_2}" terms)
string(REPLACE "\n\n" "\n.\n" terms "${terms}")
string(REPLACE "\n" "\n " terms "${terms}")
set(text "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n")
string(APPEND text "Upstream-Name: ironbars\n\nFiles: *\nCopyright: ${notice}\nLicense: Expat\n ${terms}\n")
file(WRITE ${doc}/copyright "${text}")
file(REMOVE ${doc}/LICENSE)
file(CHMOD ${doc}/copyright ${doc}/changelog.gz ${man}.gz PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
