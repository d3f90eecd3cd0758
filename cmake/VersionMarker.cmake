# varnelo_add_version_marker(TARGET [VERSION a.b.c.d])
# Embeds a file version in an executable, read back by GetFileVersion without
# running it: on Linux four 16-bit parts in the section "varnelo_version".
# The default is the project version.
function(varnelo_add_version_marker target)
  cmake_parse_arguments(V "" "VERSION" "" ${ARGN})
  if(NOT V_VERSION)
    set(V_VERSION ${PROJECT_VERSION})
  endif()
  string(REPLACE "." ";" parts "${V_VERSION}")
  list(LENGTH parts count)
  while(count LESS 4)
    list(APPEND parts 0)
    math(EXPR count "${count} + 1")
  endwhile()
  list(JOIN parts ", " initialiser)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}_version_marker.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT
"// Generated: the file version of ${target}.
#include <cstdint>
__attribute__((section(\"varnelo_version\"), used))
static const std::uint16_t varnelo_file_version[4] = {${initialiser}};
" @ONLY)
  target_sources(${target} PRIVATE ${source})
endfunction()
