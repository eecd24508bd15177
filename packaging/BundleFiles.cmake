# The files of the extension bundle, and of the sample host application's,
# that depend on the build settings. The bundles and the packaging tests
# include this, so both see the same files.

if(NOT SKIFFWISE_HOST_BUNDLE_IDENTIFIER MATCHES "^[A-Za-z0-9.-]+$")
  message(FATAL_ERROR "SKIFFWISE_HOST_BUNDLE_IDENTIFIER must hold only letters, digits, '.' and '-'")
endif()
set(SKIFFWISE_SIGNING_IDENTITY "-" CACHE STRING
    "Code-signing identity for the extension bundle; - signs ad hoc")

set(SKIFFWISE_EXTENSION_EXECUTABLE SkiffwiseSync)
set(SKIFFWISE_EXTENSION_IDENTIFIER ${SKIFFWISE_HOST_BUNDLE_IDENTIFIER}.sync)
set(SKIFFWISE_MINIMUM_SYSTEM_VERSION ${CMAKE_OSX_DEPLOYMENT_TARGET})
set(SKIFFWISE_ENTITLEMENTS ${CMAKE_CURRENT_LIST_DIR}/SkiffwiseSync.entitlements)
set(SKIFFWISE_INFO_PLIST ${PROJECT_BINARY_DIR}/packaging/Info.plist)
set(SKIFFWISE_HOST_INFO_PLIST ${PROJECT_BINARY_DIR}/packaging/HostInfo.plist)
set(SKIFFWISE_SIGN_COMMAND ${PROJECT_BINARY_DIR}/packaging/sign-bundle.sh)

configure_file(${CMAKE_CURRENT_LIST_DIR}/Info.plist.in ${SKIFFWISE_INFO_PLIST} @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/HostInfo.plist.in ${SKIFFWISE_HOST_INFO_PLIST} @ONLY)

# The signing step with its arguments fixed, as the build runs it.
function(skiffwise_shell_quoted out text)
  string(REPLACE "'" "'\\''" text "${text}")
  set(${out} "'${text}'" PARENT_SCOPE)
endfunction()
skiffwise_shell_quoted(SIGN_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/sign-extension.sh")
skiffwise_shell_quoted(SIGN_IDENTIFIER "${SKIFFWISE_EXTENSION_IDENTIFIER}")
skiffwise_shell_quoted(SIGN_ENTITLEMENTS "${SKIFFWISE_ENTITLEMENTS}")
skiffwise_shell_quoted(SIGN_IDENTITY "${SKIFFWISE_SIGNING_IDENTITY}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/sign-bundle.sh.in ${SKIFFWISE_SIGN_COMMAND} @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
