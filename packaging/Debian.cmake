# Debian packages of the install components, made by cpack --preset deb
# from a Release build with the prefix /usr: the tools, the Nautilus module
# as Debian names Nautilus extensions, and the host kit.
set(SKIFFWISE_MAINTAINER "the Skiffwise authors <authors@skiffwise.com>")
set(release 1)
set(packages_of_components tools skiffwise-tools nautilus nautilus-extension-skiffwise dev libskiffwise-host-dev)

# Each package's copyright file names the licence, whose text comes from
# LICENSE; its changelog, compressed as Debian's tools do.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" copyright "${licence}")
set(copyright ${CMAKE_MATCH_1})
string(REGEX REPLACE "^MIT License\n\nCopyright[^\n]*\n\n" "" licence "${licence}")
string(REGEX REPLACE "\n\n" "\n.\n" licence "${licence}")
string(REGEX REPLACE "\n$" "" licence "${licence}")
string(REPLACE "\n" "\n " licence " ${licence}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/copyright.in ${PROJECT_BINARY_DIR}/debian/copyright @ONLY)
file(APPEND ${PROJECT_BINARY_DIR}/debian/copyright "${licence}\n")
string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(version ${PROJECT_VERSION}-${release})
while(packages_of_components)
  list(POP_FRONT packages_of_components component package)
  string(TOUPPER ${component} upper)
  set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${package})
  set(folder ${PROJECT_BINARY_DIR}/debian/${package})
  configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.Debian.in ${folder}/changelog.Debian @ONLY)
  execute_process(COMMAND gzip -9nf ${folder}/changelog.Debian COMMAND_ERROR_IS_FATAL ANY)
  install(FILES ${PROJECT_BINARY_DIR}/debian/copyright ${folder}/changelog.Debian.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component} EXCLUDE_FROM_ALL)
  # These packages are not uploaded to Debian, so no bug asks for them.
  file(WRITE ${folder}/${package} "${package}: initial-upload-closes-no-bugs\n")
  install(FILES ${folder}/${package} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
          COMPONENT ${component} EXCLUDE_FROM_ALL)
endwhile()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_VENDOR "the Skiffwise authors")
set(CPACK_PACKAGE_CONTACT "${SKIFFWISE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${release})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://skiffwise.com/")

set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
# A summary line, then the long description, a "." line between paragraphs.
set(CPACK_COMPONENT_TOOLS_DESCRIPTION "host side of the Skiffwise file-manager menu
Skiffwise adds a menu of destinations to the file manager's contextual
menu, from a snapshot that a host application publishes, and leaves one
request file for each destination chosen.
.
skiffwise-host checks and publishes snapshots, takes requests and says why
the menu does not show up; skiffwise-finder drives the extension as a file
manager would, to try it.")
set(CPACK_DEBIAN_NAUTILUS_PACKAGE_SECTION gnome)
set(CPACK_DEBIAN_NAUTILUS_PACKAGE_RECOMMENDS skiffwise-tools)
set(CPACK_DEBIAN_NAUTILUS_PACKAGE_ENHANCES nautilus)
set(CPACK_COMPONENT_NAUTILUS_DESCRIPTION "Skiffwise menu for GNOME Files (Nautilus)
This module adds the entry Skiffwise to the contextual menu of GNOME Files
for the selected items: the destination tree that a host application
publishes. Choosing a destination leaves one request file for the host and
starts it through the session bus if none runs.")
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEV_DESCRIPTION "C++ kit for Skiffwise host applications
The static library, headers and CMake package with which a host
application publishes Skiffwise snapshots and takes its requests:
find_package(SkiffwiseHost CONFIG REQUIRED) gives the target Skiffwise::host.")
set(CPACK_COMPONENTS_ALL tools nautilus dev)
include(CPack)
