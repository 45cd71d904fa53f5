# Lays out the two application bundles in the build folder. They differ only
# in their identifier and their name; both carry the same executable.
set(TESVAR_VARIANTS
  "Tesvar Permission Repair|com.dorvane.tesvar.permissionrepair"
  "Tesvar Uninstaller|com.dorvane.tesvar.uninstaller")

set(TESVAR_BUNDLE_OUTPUTS)
foreach(variant IN LISTS TESVAR_VARIANTS)
  string(REPLACE "|" ";" fields "${variant}")
  list(GET fields 0 TESVAR_BUNDLE_NAME)
  list(GET fields 1 TESVAR_BUNDLE_IDENTIFIER)
  set(bundle "${CMAKE_BINARY_DIR}/${TESVAR_BUNDLE_NAME}.app")
  set(TESVAR_BUNDLE_VERSION "${PROJECT_VERSION}")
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
