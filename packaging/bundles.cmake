# The two application bundles. They carry the same program and differ only in
# their identifier and their name.
set(TESVAR_VARIANTS
  "Tesvar Permission Repair|com.dorvane.tesvar.permissionrepair"
  "Tesvar Uninstaller|com.dorvane.tesvar.uninstaller")
set(TESVAR_BUNDLE_VERSION "${PROJECT_VERSION}")

if(APPLE)
  set(TESVAR_CODESIGN_IDENTITY "-" CACHE STRING
      "Code-signing identity for the bundles: - signs ad hoc, a Developer ID \
identity for a release; empty leaves them unsigned")
  if(TESVAR_CODESIGN_IDENTITY)
    find_program(TESVAR_CODESIGN codesign)
    if(NOT TESVAR_CODESIGN)
      # As on a Linux machine that builds the Mac side to check it.
      message(STATUS "codesign not found: the bundles are built unsigned")
    endif()
  endif()

  # Signs the bundle of |target| under |identifier| with
  # TESVAR_CODESIGN_IDENTITY, when there is one and codesign to use it.
  function(tesvar_sign_bundle target identifier)
    if(NOT TESVAR_CODESIGN_IDENTITY OR NOT TESVAR_CODESIGN)
      return()
    endif()
    # A Developer ID signature carries the hardened runtime and a secure
    # timestamp; an ad hoc one, for trying the build locally, neither.
    set(options --force --identifier "${identifier}")
    if(NOT TESVAR_CODESIGN_IDENTITY STREQUAL "-")
      list(APPEND options --options runtime --timestamp)
    endif()
    # Signed again whenever the bundle's contents change, not only when the
    # executable is relinked: a new Info.plist alone would otherwise leave a
    # signature that no longer matches.
    set(signed "${CMAKE_BINARY_DIR}/${target}.signed")
    add_custom_command(
      OUTPUT "${signed}"
      COMMAND "${TESVAR_CODESIGN}" ${options}
              --sign "${TESVAR_CODESIGN_IDENTITY}"
              "$<TARGET_BUNDLE_DIR:${target}>"
      COMMAND ${CMAKE_COMMAND} -E touch "${signed}"
      DEPENDS ${target} "$<TARGET_FILE:${target}>"
              "$<TARGET_PROPERTY:${target},MACOSX_BUNDLE_INFO_PLIST>"
              "$<TARGET_BUNDLE_CONTENT_DIR:${target}>/Info.plist"
      COMMENT "Signing the bundle of ${target}"
      VERBATIM)
    add_custom_target(${target}-signature ALL DEPENDS "${signed}")
  endfunction()

  # Each variant is its own MACOSX_BUNDLE target built from the same sources;
  # the bundle's executable takes the bundle's name.
  foreach(variant IN LISTS TESVAR_VARIANTS)
    string(REPLACE "|" ";" fields "${variant}")
    list(GET fields 0 TESVAR_BUNDLE_NAME)
    list(GET fields 1 TESVAR_BUNDLE_IDENTIFIER)
    string(REPLACE " " "-" target "${TESVAR_BUNDLE_NAME}")
    string(TOLOWER "${target}" target)
    set(TESVAR_EXECUTABLE "${TESVAR_BUNDLE_NAME}")
    set(info "${CMAKE_BINARY_DIR}/${target}-Info.plist")
    configure_file("${CMAKE_CURRENT_LIST_DIR}/Info.plist.in" "${info}" @ONLY)
    add_executable(${target} MACOSX_BUNDLE src/entry/main.cc)
    target_link_libraries(${target} PRIVATE tesvar_logic)
    set_target_properties(${target} PROPERTIES
      OUTPUT_NAME "${TESVAR_BUNDLE_NAME}"
      MACOSX_BUNDLE_INFO_PLIST "${info}"
      RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
    tesvar_sign_bundle(${target} "${TESVAR_BUNDLE_IDENTIFIER}")
  endforeach()

  # A stand-in Tesvar, for checking the tool by hand on a Mac without the
  # real one: stand-in/Tesvar.app, with Tesvar's identifier (MAC.md says how
  # to install it).
  set(TESVAR_BUNDLE_NAME "Tesvar")
  set(TESVAR_BUNDLE_IDENTIFIER "com.dorvane.tesvar")
  set(TESVAR_EXECUTABLE "Tesvar")
  set(info "${CMAKE_BINARY_DIR}/tesvar-stand-in-Info.plist")
  configure_file("${CMAKE_CURRENT_LIST_DIR}/Info.plist.in" "${info}" @ONLY)
  add_executable(tesvar-stand-in MACOSX_BUNDLE
    "${CMAKE_CURRENT_LIST_DIR}/stand-in-tesvar/stand_in_tesvar.mm")
  target_compile_options(tesvar-stand-in PRIVATE -fobjc-arc)
  target_link_libraries(tesvar-stand-in PRIVATE "-framework AppKit"
                        "-framework Foundation" "-framework CoreFoundation" objc)
  set_target_properties(tesvar-stand-in PROPERTIES
    OUTPUT_NAME "Tesvar"
    MACOSX_BUNDLE_INFO_PLIST "${info}"
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/stand-in")
  tesvar_sign_bundle(tesvar-stand-in "${TESVAR_BUNDLE_IDENTIFIER}")
  return()
endif()

# Elsewhere one executable is built and laid into both bundles, so that the
# simulated Mac finds each bundle's identifier beside it.
set(TESVAR_EXECUTABLE "Tesvar Maintenance")
add_executable(tesvar-maintenance src/entry/main.cc)
target_link_libraries(tesvar-maintenance PRIVATE tesvar_logic)
if(NOT TESVAR_SANITIZE AND NOT TESVAR_FUZZ)
  # The C++ runtime linked in rather than loaded: a --plan run then costs
  # little more than starting any small program.
  target_link_options(tesvar-maintenance PRIVATE -static-libstdc++
                      -static-libgcc -Wl,--as-needed)
endif()

set(TESVAR_BUNDLE_OUTPUTS)
foreach(variant IN LISTS TESVAR_VARIANTS)
  string(REPLACE "|" ";" fields "${variant}")
  list(GET fields 0 TESVAR_BUNDLE_NAME)
  list(GET fields 1 TESVAR_BUNDLE_IDENTIFIER)
  set(bundle "${CMAKE_BINARY_DIR}/${TESVAR_BUNDLE_NAME}.app")
  configure_file("${CMAKE_CURRENT_LIST_DIR}/Info.plist.in"
                 "${bundle}/Contents/Info.plist" @ONLY)
  set(executable "${bundle}/Contents/MacOS/${TESVAR_EXECUTABLE}")
  add_custom_command(
    OUTPUT "${executable}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${bundle}/Contents/MacOS"
    COMMAND ${CMAKE_COMMAND} -E copy "$<TARGET_FILE:tesvar-maintenance>"
            "${executable}"
    DEPENDS tesvar-maintenance
    COMMENT "Placing the executable in ${TESVAR_BUNDLE_NAME}.app"
    VERBATIM)
  list(APPEND TESVAR_BUNDLE_OUTPUTS "${executable}")
endforeach()
add_custom_target(tesvar-bundles ALL DEPENDS ${TESVAR_BUNDLE_OUTPUTS})
