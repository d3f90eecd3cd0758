# Debian packages of the two install components: `cpack -G DEB` in the build
# folder gives varnelo_<version>_<arch>.deb and varnelo-service_<version>_<arch>.deb.
# Configure with -DCMAKE_INSTALL_PREFIX=/usr for them (scripts/build-debs.sh does).

# A package is what reaches learners, so it is where the demo signing key
# stops: everybody has its secret half, and a program built with its public
# half runs any package anyone signs with it. Development builds and tests
# keep using it; a package needs a deployment's own key pair or an explicit
# VARNELO_ALLOW_DEMO_KEY=ON (for trying the packaging itself).
option(VARNELO_ALLOW_DEMO_KEY "Let cpack package a program built with the committed demo signing key" OFF)
file(READ ${CMAKE_SOURCE_DIR}/content/keys/demo-public.key VARNELO_DEMO_PUBLIC_KEY)
string(STRIP "${VARNELO_DEMO_PUBLIC_KEY}" VARNELO_DEMO_PUBLIC_KEY)
set(_key_problem "")
if(VARNELO_PACKAGE_PUBLIC_KEY STREQUAL VARNELO_DEMO_PUBLIC_KEY)
  set(_key_problem "the program is built with the committed demo public key")
else()
  cmake_path(IS_PREFIX CMAKE_SOURCE_DIR "${VARNELO_PACKAGE_SECRET_KEY_FILE}" NORMALIZE _secret_in_repo)
  if(_secret_in_repo)
    set(_key_problem "the signing key ${VARNELO_PACKAGE_SECRET_KEY_FILE} lies inside the source tree")
  endif()
endif()
set(VARNELO_PACKAGE_KEY_PROBLEM "${_key_problem}" CACHE INTERNAL "Why cpack refuses to package this build; empty when it may")
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/CPackKeyCheck.cmake.in ${CMAKE_CURRENT_BINARY_DIR}/CPackKeyCheck.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_BINARY_DIR}/CPackKeyCheck.cmake)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME varnelo)
set(CPACK_PACKAGE_VENDOR "Varnelo")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${VARNELO_PACKAGE_CONTACT}")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL program service)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VARNELO_WEB_SITE_URL}")

set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME varnelo)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SECTION education)
# CPack indents every line after the first by one space itself.
set(CPACK_COMPONENT_PROGRAM_DESCRIPTION "English phonics self-study for Traditional Chinese readers
Varnelo lists the vowel and consonant sounds of English by letter set or by
sound, explains each with a rule page, shows example words with their KK
transcriptions and plays their recordings; four exercise windows drill them.")
# What the program loads at run time, which shlibdeps cannot see: the
# platform, database and media plugins, the web engine's helper process, the
# fonts its pages and skin are drawn with, and the GStreamer elements that
# decode the MP3 recordings.
set(CPACK_DEBIAN_PROGRAM_PACKAGE_DEPENDS
  "libqt6sql6-sqlite, libqt6webenginecore6-bin, fonts-noto-cjk, fonts-dejavu-core, fonts-liberation2, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good")
set(CPACK_DEBIAN_PROGRAM_PACKAGE_RECOMMENDS "xdg-utils")

set(CPACK_DEBIAN_SERVICE_PACKAGE_NAME varnelo-service)
set(CPACK_DEBIAN_SERVICE_PACKAGE_SECTION net)
set(CPACK_COMPONENT_SERVICE_DESCRIPTION "web service for the Varnelo program
Answers the program's version and news requests and serves its signed
content package. Runs under systemd as its own user; put a web server such
as nginx in front of it to serve the package files and to add instances.")
set(CPACK_DEBIAN_SERVICE_PACKAGE_DEPENDS "adduser")
set(CPACK_DEBIAN_SERVICE_PACKAGE_SUGGESTS "nginx-light | nginx")
set(CPACK_DEBIAN_SERVICE_PACKAGE_CONTROL_EXTRA
  ${CMAKE_CURRENT_SOURCE_DIR}/deb/service/postinst
  ${CMAKE_CURRENT_SOURCE_DIR}/deb/service/prerm
  ${CMAKE_CURRENT_SOURCE_DIR}/deb/service/postrm)
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  # Only then does the configuration sit in /etc.
  list(APPEND CPACK_DEBIAN_SERVICE_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_SOURCE_DIR}/deb/service/conffiles)
endif()

include(CPack)
