# The Windows build: vantrel.exe with POSTSCRI.DLD beside it, and a ZIP
# of the two with a README and the licence; `cpack` in the build folder
# makes vantrel-<version>-win64.zip. The tests run under Wine.
install(TARGETS vantrel RUNTIME DESTINATION . COMPONENT vantrel)
install(FILES prolog/POSTSCRI.DLD DESTINATION . COMPONENT vantrel)
install(FILES packaging/windows/README.TXT DESTINATION . COMPONENT vantrel)
install(FILES LICENSE DESTINATION . RENAME LICENSE.TXT COMPONENT vantrel)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME vantrel)
set(CPACK_PACKAGE_FILE_NAME vantrel-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)

option(BUILD_TESTING "Build the tests (needs GoogleTest's sources and Wine)" OFF)
include(CTest)
if(BUILD_TESTING)
  add_subdirectory(tests)
endif()
