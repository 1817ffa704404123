# Test registration shared by every folder.
#
#   qv_test(NAME n KIND unit|wine|gui SOURCES ... [LIBS ...])
#   qv_test_properties(n [ENVIRONMENT ...] [RESOURCE_LOCK ...]
#                      [FIXTURES_SETUP ...] [FIXTURES_REQUIRED ...])
#   qv_host_check(NAME n KIND k COMMAND ...)
#
# unit: portable core tests. Built by all three builds, run natively by the
#       host build (under the sanitizers).
# wine: Windows tests. Built and run under Wine by both Windows builds: win64
#       in a 64-bit prefix, win32 (the product) in a 32-bit prefix of its own.
# gui:  like wine, but they create windows and need the Xvfb display that
#       tools/test starts.
#
# The win64 build registers a test under its own name, the win32 build under
# the name with ".win32" added, so that one CTest run over both trees names
# each tier's result; both carry their build as a label too (-L win32).
# Resource locks and fixtures are per build tree as well (each tree has its
# own prefix and driver folder), so the two tiers run side by side.
# A 32-bit test on a machine that cannot run 32-bit programs exits 77 with
# the reason, and CTest reports it as skipped.

enable_testing()

set(QV_GTEST_DIR /usr/src/googletest CACHE PATH "GoogleTest sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(${QV_GTEST_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

include(GoogleTest)

set(QV_WINE_RUN ${CMAKE_SOURCE_DIR}/tools/wine-run)
set(QV_WINE_PREFIX ${CMAKE_BINARY_DIR}/wineprefix)
if(QV_WIN64)
  set(QV_WINE_ARCH win64)
  set(QV_TEST_SUFFIX "")
elseif(QV_WINDOWS)
  set(QV_WINE_ARCH win32)
  set(QV_TEST_SUFFIX ".win32")
endif()
# What wine-run and wine-prefix exit with when the machine cannot run the
# build's programs.
set(QV_SKIP_CODE 77)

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
    qv_wine_program_test(${T_NAME} ${T_KIND})
  endif()
endfunction()

# Runs the program of target NAME under Wine as a test of this Windows
# build; it passes when the program exits with 0. For test programs that are
# not GoogleTest programs (qv_test registers its own through this too).
function(qv_wine_program_test name kind)
  add_test(NAME ${name}${QV_TEST_SUFFIX}
           COMMAND ${QV_WINE_RUN} --arch ${QV_WINE_ARCH} ${QV_WINE_PREFIX}
                   $<TARGET_FILE:${name}>)
  # The Windows tests of a build share one prefix: its registry, its win.ini
  # and the driver folder under C:\windows. Run them one at a time so that
  # one test's set-up never meets another's loaded DLLs or settings.
  set_tests_properties(${name}${QV_TEST_SUFFIX} PROPERTIES
                       LABELS "${kind};${QV_WINE_ARCH}" TIMEOUT 300
                       RESOURCE_LOCK qv_wineprefix${QV_TEST_SUFFIX}
                       SKIP_RETURN_CODE ${QV_SKIP_CODE})
endfunction()

# Properties of a wine, gui or host-check test in this Windows build; the
# lock and fixture names are made this build tree's own. Does nothing in the
# host build.
function(qv_test_properties name)
  if(NOT QV_WINDOWS)
    return()
  endif()
  set(per_tree RESOURCE_LOCK FIXTURES_SETUP FIXTURES_REQUIRED)
  cmake_parse_arguments(P "" "" "ENVIRONMENT;${per_tree}" ${ARGN})
  if(P_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "qv_test_properties ${name}: unknown ${P_UNPARSED_ARGUMENTS}")
  endif()
  # One call per property: a value is a list, which would run into the next
  # key if the calls were joined.
  if(P_ENVIRONMENT)
    set_tests_properties(${name}${QV_TEST_SUFFIX} PROPERTIES ENVIRONMENT "${P_ENVIRONMENT}")
  endif()
  foreach(key ${per_tree})
    if(P_${key})
      list(TRANSFORM P_${key} APPEND "${QV_TEST_SUFFIX}")
      set_tests_properties(${name}${QV_TEST_SUFFIX} PROPERTIES ${key} "${P_${key}}")
    endif()
  endforeach()
endfunction()

# A test that runs a host command (for example objdump on a Windows binary)
# in a Windows build.
function(qv_host_check)
  cmake_parse_arguments(T "" "NAME;KIND" "COMMAND" ${ARGN})
  if(QV_WINDOWS)
    add_test(NAME ${T_NAME}${QV_TEST_SUFFIX} COMMAND ${T_COMMAND})
    set_tests_properties(${T_NAME}${QV_TEST_SUFFIX} PROPERTIES
                         LABELS "${T_KIND};${QV_WINE_ARCH}")
  endif()
endfunction()
