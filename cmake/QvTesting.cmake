# Test registration shared by every folder.
#
#   qv_test(NAME n KIND unit|wine|gui SOURCES ... [LIBS ...])
#
# unit: portable core tests. Built by all three builds, run natively by the
#       host build (under the sanitizers).
# wine: Windows tests. Built by win32 and win64, run under Wine by win64.
# gui:  like wine, but they create windows and need the Xvfb display that
#       tools/test starts.
# The win32 build compiles and links every test program but runs none: the
# kernel here cannot execute 32-bit code.

enable_testing()

set(QV_GTEST_DIR /usr/src/googletest CACHE PATH "GoogleTest sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(${QV_GTEST_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

include(GoogleTest)

set(QV_WINE_RUN ${CMAKE_SOURCE_DIR}/tools/wine-run)
set(QV_WINE_PREFIX ${CMAKE_BINARY_DIR}/wineprefix)

function(qv_test)
  cmake_parse_arguments(T "" "NAME;KIND" "SOURCES;LIBS" ${ARGN})
  if(NOT T_KIND MATCHES "^(unit|wine|gui)$")
    message(FATAL_ERROR "qv_test ${T_NAME}: KIND must be unit, wine or gui")
  endif()
  if(NOT T_KIND STREQUAL "unit" AND NOT QV_WINDOWS)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  if(T_KIND STREQUAL "unit")
    if(NOT QV_WINDOWS)
      gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST
                           PROPERTIES LABELS unit)
    endif()
  else()
    # Windows tests install the driver set from the build's install layout
    # (tests/harness/installed_image.h).
    target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests/harness
                               ${PROJECT_SOURCE_DIR}/interfaces)
    add_dependencies(${T_NAME} qv_image)
  endif()
  if(NOT T_KIND STREQUAL "unit" AND QV_WIN64)
    add_test(NAME ${T_NAME}
             COMMAND ${QV_WINE_RUN} ${QV_WINE_PREFIX} $<TARGET_FILE:${T_NAME}>)
    # The Windows tests share one prefix: its registry, its win.ini and the
    # driver folder under C:\windows. Run them one at a time so that one
    # test's set-up never meets another's loaded DLLs or settings.
    set_tests_properties(${T_NAME} PROPERTIES LABELS ${T_KIND} TIMEOUT 300
                         RESOURCE_LOCK qv_wineprefix)
  endif()
endfunction()

# A test that runs a host command (for example objdump on a Windows binary)
# in a Windows build.
function(qv_host_check)
  cmake_parse_arguments(T "" "NAME;KIND" "COMMAND" ${ARGN})
  if(QV_WIN64)
    add_test(NAME ${T_NAME} COMMAND ${T_COMMAND})
    set_tests_properties(${T_NAME} PROPERTIES LABELS ${T_KIND})
  endif()
endfunction()
