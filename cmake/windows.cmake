# The Windows build: vantrel.exe with POSTSCRI.DLD beside it, and a ZIP
# of the two with a README and the licence; `cpack` in the build folder
# makes vantrel-<version>-win64.zip. The tests run under Wine.
install(TARGETS vantrel RUNTIME DESTINATION . COMPONENT vantrel)
install(FILES prolog/POSTSCRI.DLD DESTINATION . COMPONENT vantrel)
install(FILES packaging/windows/README.TXT DESTINATION . COMPONENT vantrel)
# Notepad before Windows 10 (1809) shows a text with LF line ends as one
# line: the licence goes out with CR LF, as README.TXT is kept, whatever
# line ends the checkout gave it.
file(READ LICENSE vantrel_license)
string(REPLACE "\r\n" "\n" vantrel_license "${vantrel_license}")
string(REPLACE "\n" "\r\n" vantrel_license "${vantrel_license}")
file(WRITE ${CMAKE_BINARY_DIR}/LICENSE.TXT "${vantrel_license}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS LICENSE)
install(FILES ${CMAKE_BINARY_DIR}/LICENSE.TXT DESTINATION . COMPONENT vantrel)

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
