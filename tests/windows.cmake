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

# The unit tests that hold nothing of POSIX (the reader's and writer's
# own tests drive terminals and descriptors; the code page's compares
# with iconv), and the Windows half of the platform layer.
add_executable(vantrel_tests
  unit/body_loop_test.cpp
  support/byte_strings.cpp
  support/console_texts.cpp
  unit/fixed_format_test.cpp
  support/job_run.cpp
  unit/job_writer_test.cpp
  unit/job_writer_text_test.cpp
  unit/layout_test.cpp
  unit/number_reading_test.cpp
  unit/option_reader_test.cpp
  unit/platform_test.cpp
  unit/process_platform_test.cpp
  unit/platform_windows_test.cpp
  support/reference_job.cpp
  unit/reference_job_test.cpp
  unit/structured_job_test.cpp
  support/temp_dir.cpp
  unit/terminal_text_test.cpp
  unit/utf8_decoder_test.cpp
  process/windows_standard_streams_test.cpp
)
target_include_directories(vantrel_tests PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(vantrel_tests PRIVATE vantrel_app vantrel_core GTest::gtest
                      GTest::gtest_main)
target_compile_options(vantrel_tests PRIVATE ${VANTREL_WARNINGS}
  -include ${CMAKE_CURRENT_SOURCE_DIR}/support/environment_windows.h)
target_compile_definitions(vantrel_tests PRIVATE
  VANTREL_BINARY="$<TARGET_FILE:vantrel>"
  VANTREL_VERSION="${PROJECT_VERSION}")
add_dependencies(vantrel_tests vantrel)

include(GoogleTest)
# Listed when CTest runs, not while building: the build needs no Wine.
gtest_discover_tests(vantrel_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
  PROPERTIES FIXTURES_REQUIRED wine ${VANTREL_TEST_ENVIRONMENT})

# vantrel.exe itself, from Linux: the worked examples, the console texts,
# refusals, devices, paths and the prolog's place, and with the Linux
# build's program given, its jobs against the Linux build's.
set(VANTREL_LINUX_PROGRAM "" CACHE FILEPATH
    "The Linux build's vantrel, whose jobs the Windows build's must equal")
find_package(Python3 REQUIRED COMPONENTS Interpreter)
foreach(group examples console refusals devices paths prolog paper compare)
  add_test(NAME WindowsProgram.${group}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/process/windows_program_test.py
            --wine-run ${VANTREL_WINE_RUN} --prefix ${VANTREL_WINE_PREFIX}
            --program $<TARGET_FILE:vantrel> --linux-program "${VANTREL_LINUX_PROGRAM}" ${group})
  set_tests_properties(WindowsProgram.${group} PROPERTIES FIXTURES_REQUIRED wine
                       ${VANTREL_TEST_ENVIRONMENT})
endforeach()
# Wine keeps the user's locale in its registry, which every Wine program
# sets from its LANG as it starts: the runs under other locales must have
# Wine to themselves.
set_tests_properties(WindowsProgram.paper PROPERTIES RUN_SERIAL ON)
# Without the Linux program there is nothing to compare with.
set_tests_properties(WindowsProgram.compare PROPERTIES SKIP_RETURN_CODE 77 COST 100)

# The ZIP, made by cpack into a temporary folder.
find_program(VANTREL_OBJDUMP NAMES ${VANTREL_MINGW_PREFIX}-objdump objdump REQUIRED)
add_test(NAME Packaging.WindowsZip
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/packaging/windows_zip_check.py
          --cpack ${CMAKE_CPACK_COMMAND} --build-dir ${PROJECT_BINARY_DIR}
          --objdump ${VANTREL_OBJDUMP} --prolog ${PROJECT_SOURCE_DIR}/prolog/POSTSCRI.DLD
          --license ${PROJECT_SOURCE_DIR}/LICENSE
          --version ${PROJECT_VERSION})
