# The seam's contract suite on macOS, run against AppKit and Foundation,
# with a stand-in app of its own. Built with TESVAR_TESTS on a Mac, and by
# the Linux build check of the macOS side, which links it but runs nothing.

# GoogleTest: Homebrew's on a Mac. The Linux build check has none built for
# macOS, and builds it here from Debian's sources (TESVAR_GTEST_SOURCE).
set(TESVAR_GTEST_SOURCE "" CACHE PATH
    "GoogleTest's source folder, to build it for this platform")
if(TESVAR_GTEST_SOURCE)
  set(gtest "${TESVAR_GTEST_SOURCE}/googletest")
  add_library(tesvar_gtest STATIC "${gtest}/src/gtest-all.cc")
  target_include_directories(tesvar_gtest SYSTEM PUBLIC "${gtest}/include")
  target_include_directories(tesvar_gtest PRIVATE "${gtest}")
  add_library(tesvar_gtest_main STATIC "${gtest}/src/gtest_main.cc")
  target_link_libraries(tesvar_gtest_main PUBLIC tesvar_gtest)
  # Not the project's code: its warnings are not ours to fix.
  foreach(library tesvar_gtest tesvar_gtest_main)
    set_target_properties(${library} PROPERTIES COMPILE_WARNING_AS_ERROR OFF)
    target_compile_options(${library} PRIVATE -w)
  endforeach()
  add_library(GTest::gtest ALIAS tesvar_gtest)
  add_library(GTest::gtest_main ALIAS tesvar_gtest_main)
else()
  find_package(GTest REQUIRED)
endif()
# Header-only; where no package of it is found, the compiler's own search
# path must have it.
find_package(nlohmann_json 3.10 QUIET)

set(TESVAR_STAND_IN_NAME "Tesvar Contract Stand-in")
set(TESVAR_STAND_IN_IDENTIFIER "com.dorvane.tesvar.contract-stand-in")
set(info "${CMAKE_BINARY_DIR}/tesvar-contract-stand-in-Info.plist")
configure_file("${CMAKE_CURRENT_LIST_DIR}/stand_in_info.plist.in" "${info}"
               @ONLY)
add_executable(tesvar-contract-stand-in MACOSX_BUNDLE
  "${CMAKE_CURRENT_LIST_DIR}/mac_stand_in.mm")
target_compile_options(tesvar-contract-stand-in PRIVATE -fobjc-arc)
# The seam's own bundle calls, whose reading of the main bundle it reports.
target_link_libraries(tesvar-contract-stand-in PRIVATE tesvar_platform
                      "-framework AppKit" "-framework Foundation"
                      "-framework CoreFoundation" objc)
set_target_properties(tesvar-contract-stand-in PROPERTIES
  OUTPUT_NAME "${TESVAR_STAND_IN_NAME}"
  MACOSX_BUNDLE_INFO_PLIST "${info}"
  RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
tesvar_sign_bundle(tesvar-contract-stand-in "${TESVAR_STAND_IN_IDENTIFIER}")

enable_testing()
add_executable(tesvar_contract_tests ${TESVAR_CONTRACT_TESTS}
  "${CMAKE_CURRENT_LIST_DIR}/mac_fixture.mm")
target_include_directories(tesvar_contract_tests PRIVATE
  "${CMAKE_CURRENT_LIST_DIR}/..")
target_compile_options(tesvar_contract_tests PRIVATE
  $<$<COMPILE_LANGUAGE:OBJCXX>:-fobjc-arc>)
# The quit step's own test of where an app was launched from is held to
# macOS's answers too (identity_contract_test.cc).
target_link_libraries(tesvar_contract_tests PRIVATE tesvar_logic
                      GTest::gtest_main)
if(nlohmann_json_FOUND)
  target_link_libraries(tesvar_contract_tests PRIVATE
                        nlohmann_json::nlohmann_json)
endif()
target_compile_definitions(tesvar_contract_tests PRIVATE
  TESVAR_MAC_STAND_IN="$<TARGET_BUNDLE_DIR:tesvar-contract-stand-in>")
add_dependencies(tesvar_contract_tests tesvar-contract-stand-in)
include(GoogleTest)
# Listed when CTest runs, not when it is built: a build made elsewhere for
# a Mac cannot run it.
gtest_discover_tests(tesvar_contract_tests DISCOVERY_MODE PRE_TEST
                     PROPERTIES TIMEOUT 120)
