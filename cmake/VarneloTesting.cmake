# varnelo_add_test(NAME n LABEL unit|gui|e2e SOURCES ... LIBS ... [TIMEOUT s] [CORE])
# The test main (tests/support) creates the QApplication first; with CORE a
# QCoreApplication, and the test links no Gui, Widgets or web engine (tests of
# the base and of the libraries without windows).
# One GoogleTest executable registered as one ctest test, with the label that
# tells the runner whether it needs a display or the whole built program.
function(varnelo_add_test)
  cmake_parse_arguments(T "CORE" "NAME;LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  if(T_CORE)
    set(_support varnelo_test_support_core varnelo_test_main_core)
  else()
    set(_support varnelo_test_support)
  endif()
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} ${_support} GTest::gtest GTest::gmock)
  target_compile_definitions(${T_NAME} PRIVATE
    VARNELO_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    VARNELO_BINARY_DIR="${CMAKE_BINARY_DIR}")
  target_compile_options(${T_NAME} PRIVATE -include ${CMAKE_SOURCE_DIR}/tests/support/QtPrinters.h)
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set(env "QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox")
  if(T_LABEL STREQUAL "unit")
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABEL}" TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "${env}")
endfunction()

# varnelo_add_subfolders(name ...): adds the named subfolders, in that order.
# A subfolder with its own CMakeLists.txt that is not named stops the
# configuration, so a new folder cannot be left out of the build unnoticed.
function(varnelo_add_subfolders)
  file(GLOB _children CONFIGURE_DEPENDS LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
    ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(_file IN LISTS _children)
    get_filename_component(_child ${_file} DIRECTORY)
    if(NOT _child IN_LIST ARGN)
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${_child} has a CMakeLists.txt but is not named "
        "in varnelo_add_subfolders() of ${CMAKE_CURRENT_LIST_FILE}")
    endif()
  endforeach()
  foreach(_child IN LISTS ARGN)
    add_subdirectory(${_child})
  endforeach()
endfunction()

# varnelo_add_module(NAME lib LIBS ... SOURCES file ...)
# A module library of the calling folder, built from the files it lists.
function(varnelo_add_module)
  cmake_parse_arguments(M "" "NAME" "LIBS;SOURCES" ${ARGN})
  if(NOT M_SOURCES)
    message(FATAL_ERROR "varnelo_add_module(${M_NAME}) lists no SOURCES")
  endif()
  add_library(${M_NAME} STATIC ${M_SOURCES})
  target_include_directories(${M_NAME} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${M_NAME} PUBLIC ${M_LIBS})
endfunction()

# Every .cpp and .h of the source folders belongs to some target: a file
# missing from every list stops the configuration instead of silently
# dropping out of the build. Runs once the whole build is known; the glob
# only checks, so adding or removing a file re-runs it.
function(varnelo_check_sources_listed)
  set(_listed "")
  set(_dirs ${CMAKE_SOURCE_DIR})
  while(_dirs)
    list(POP_FRONT _dirs _dir)
    get_property(_sub DIRECTORY ${_dir} PROPERTY SUBDIRECTORIES)
    list(APPEND _dirs ${_sub})
    get_property(_targets DIRECTORY ${_dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(_target IN LISTS _targets)
      get_target_property(_sources ${_target} SOURCES)
      get_target_property(_base ${_target} SOURCE_DIR)
      foreach(_source IN LISTS _sources)
        if(_source MATCHES "^\\$<")
          continue()
        endif()
        get_filename_component(_source ${_source} ABSOLUTE BASE_DIR ${_base})
        list(APPEND _listed ${_source})
      endforeach()
    endforeach()
  endwhile()
  set(_patterns "")
  foreach(_folder IN LISTS ARGN)
    list(APPEND _patterns ${CMAKE_SOURCE_DIR}/${_folder}/*.cpp ${CMAKE_SOURCE_DIR}/${_folder}/*.h)
  endforeach()
  file(GLOB_RECURSE _present CONFIGURE_DEPENDS ${_patterns})
  set(_missing "")
  foreach(_file IN LISTS _present)
    if(NOT _file IN_LIST _listed)
      file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR} ${_file})
      list(APPEND _missing ${_rel})
    endif()
  endforeach()
  if(_missing)
    list(JOIN _missing "\n  " _text)
    message(FATAL_ERROR "Source files no target lists (add each to its folder's CMakeLists.txt):\n  ${_text}")
  endif()
endfunction()
