# Embeds config/capability.json into the program as a string literal; the
# framework resolves it into the permission table (framework/permissions.cpp).
set(MF_CAPABILITY_FILE ${CMAKE_SOURCE_DIR}/config/capability.json)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${MF_CAPABILITY_FILE})
file(READ ${MF_CAPABILITY_FILE} MF_CAPABILITY_JSON)
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/mf_capability_json.inc
  CONTENT "R\"mfcapability(${MF_CAPABILITY_JSON})mfcapability\"\n" @ONLY)
