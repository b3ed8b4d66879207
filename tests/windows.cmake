# The tests of the Windows build, all run under Wine: the unit tests,
# cross-built with GoogleTest from its Debian source package, and the
# program's own tests, driven from Linux by a script that starts
# vantrel.exe (and, when VANTREL_LINUX_PROGRAM names the Linux build's
# program, compares the two builds' jobs byte for byte).
set(VANTREL_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH
    "GoogleTest's sources, built here with the cross compiler")
if(NOT EXISTS ${VANTREL_GTEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest sources in ${VANTREL_GTEST_SOURCE_DIR} "
                      "(Debian: apt-get install googletest)")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${VANTREL_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# One Wine prefix in the build folder, made once and served by one
# wineserver for the whole run: Wine.Start and Wine.Stop frame every test.
set(VANTREL_WINE_RUN ${PROJECT_SOURCE_DIR}/cmake/wine-run.sh)
set(VANTREL_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(CMAKE_CROSSCOMPILING_EMULATOR ${VANTREL_WINE_RUN} ${VANTREL_WINE_PREFIX})
add_test(NAME Wine.Start COMMAND ${VANTREL_WINE_RUN} ${VANTREL_WINE_PREFIX} --start)
add_test(NAME Wine.Stop COMMAND ${VANTREL_WINE_RUN} ${VANTREL_WINE_PREFIX} --stop)
set_tests_properties(Wine.Start PROPERTIES FIXTURES_SETUP wine)
set_tests_properties(Wine.Stop PROPERTIES FIXTURES_CLEANUP wine)

add_executable(vantrel_tests
  support/byte_strings.cpp
  unit/platform_test.cpp
  unit/platform_windows_test.cpp
  support/temp_dir.cpp
)
target_include_directories(vantrel_tests PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(vantrel_tests PRIVATE vantrel_platform GTest::gtest GTest::gtest_main)
target_compile_options(vantrel_tests PRIVATE ${VANTREL_WARNINGS})

include(GoogleTest)
# Listed when CTest runs, not while building: the build needs no Wine.
gtest_discover_tests(vantrel_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
  PROPERTIES FIXTURES_REQUIRED wine)
