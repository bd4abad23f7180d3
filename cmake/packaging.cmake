# What `cmake --install` puts beside the programs and the manual pages, and
# the Debian package that `cpack -G DEB` makes of it in the build directory.
set(PACKAGE_NAME bbs-file-lists)
set(PACKAGE_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${PACKAGE_NAME})

install(FILES README.md DESTINATION ${PACKAGE_DOC_DIR})
# The JSON Schema of the --json document, for scripts that validate it.
install(FILES listcore/outputs/file_list.schema.json DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/${PACKAGE_NAME}
        RENAME file-list.schema.json)
install(DIRECTORY examples/ DESTINATION ${PACKAGE_DOC_DIR}/examples
        USE_SOURCE_PERMISSIONS
        PATTERN "__pycache__" EXCLUDE)

install(FILES cmake/debian/copyright DESTINATION ${PACKAGE_DOC_DIR})

# The package's Maintainer (and the changelog's signature). Empty: worked out
# when the package is made, from DEBFULLNAME and DEBEMAIL as Debian's tools
# read them (cmake/debian/maintainer.cmake).
set(PACKAGE_MAINTAINER "" CACHE STRING
    "Maintainer of the Debian package, 'Name <address>'; empty: DEBFULLNAME and DEBEMAIL when packaging")
# Build directories configured before kept the placeholder as if it were chosen.
if(PACKAGE_MAINTAINER STREQUAL "Local build <root@localhost>")
  set_property(CACHE PACKAGE_MAINTAINER PROPERTY VALUE "")
endif()

# The changelog's latest entry must be this version's.
file(STRINGS cmake/debian/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^${PACKAGE_NAME} \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "cmake/debian/changelog: the latest entry (${changelog_head}) is not for version "
                      "${PROJECT_VERSION}; add one")
endif()

find_program(GZIP_PROGRAM gzip REQUIRED)
install(CODE "
  set(PACKAGE_SOURCE_DIR [==[${CMAKE_SOURCE_DIR}]==])
  set(PACKAGE_BINARY_DIR [==[${CMAKE_BINARY_DIR}]==])
  set(PACKAGE_DOC_DIR [==[${PACKAGE_DOC_DIR}]==])
  set(PACKAGE_BIN_DIR [==[${CMAKE_INSTALL_BINDIR}]==])
  set(PACKAGE_PROGRAMS velda velso promo)
  set(CONFIGURED_MAINTAINER [==[${PACKAGE_MAINTAINER}]==])
  set(STRIP_PROGRAM [==[${CMAKE_STRIP}]==])
  set(GZIP_PROGRAM [==[${GZIP_PROGRAM}]==])
")
install(SCRIPT cmake/debian/finish_install.cmake)

# Read by cpack when it makes the package, so that the Maintainer comes from
# the environment of that moment.
configure_file(cmake/debian/cpack_project_config.cmake.in ${CMAKE_BINARY_DIR}/CPackProjectConfig.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackProjectConfig.cmake)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "file lists of a BBS's file areas, and a promotional screen")
set(CPACK_PACKAGE_DESCRIPTION [[velda writes one CP437 list of every file a BBS offers, from the BBS's
file area configuration (FILECFG.PRO) and each area's FILES.BBS, with an
ANSI and a plain overview of the areas. velso writes the same list for
directories named in its own configuration. promo shows a VGA
promotional screen in a window or in the terminal.]])
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The dependencies the programs link (libc, libstdc++, ...) are read off
# the installed programs by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# SDL2 and libcrypto are loaded by their sonames when first wanted, not
# linked, so dpkg-shlibdeps does not see them: the package names them
# itself, as the shlibs of the package that ships each soname give it (or
# that package alone where it has none).
find_program(DPKG_QUERY_PROGRAM dpkg-query)
function(loaded_library_dependency variable soname library_file)
  set(${variable} "" PARENT_SCOPE)
  get_filename_component(library_dir ${library_file} DIRECTORY)
  if(DPKG_QUERY_PROGRAM)
    execute_process(COMMAND ${DPKG_QUERY_PROGRAM} -S ${library_dir}/${soname}
                    OUTPUT_VARIABLE owner ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
  if(NOT owner MATCHES "^([^:, ]+)(:[^:, ]+)?: ")
    message(STATUS "The package of ${soname} not known: the Debian package will not depend on it")
    return()
  endif()
  set(package ${CMAKE_MATCH_1})
  set(dependency ${package})
  execute_process(COMMAND ${DPKG_QUERY_PROGRAM} --control-show ${package} shlibs
                  OUTPUT_VARIABLE shlibs ERROR_QUIET)
  # libSDL2-2.0.so.0 stands in shlibs as "libSDL2-2.0 0 <dependency>".
  if(soname MATCHES "^(.+)\\.so\\.(.+)$")
    set(name ${CMAKE_MATCH_1})
    set(version ${CMAKE_MATCH_2})
    foreach(part name version)  # as regular expressions
      string(REGEX REPLACE "([][+.*?^$()|\\])" "\\\\\\1" ${part} "${${part}}")
    endforeach()
    if(shlibs MATCHES "(^|\n)${name} ${version} ([^\n]+)")
      set(dependency "${CMAKE_MATCH_2}")
    endif()
  endif()
  set(${variable} "${dependency}" PARENT_SCOPE)
endfunction()

set(loaded_library_dependencies "")
loaded_library_dependency(crypto_dependency ${CRYPTO_SONAME} ${CRYPTO_LIBRARY_FILE})
list(APPEND loaded_library_dependencies ${crypto_dependency})
if(HAVE_SDL2)
  loaded_library_dependency(sdl2_dependency ${SDL2_SONAME} ${SDL2_LIBRARY_FILE})
  list(APPEND loaded_library_dependencies ${sdl2_dependency})
endif()
list(JOIN loaded_library_dependencies ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
set(CPACK_STRIP_FILES ON)
include(CPack)
