# The front end: npm builds ui/ into dist/, then tools/pack_assets.cpp turns
# every file of dist/ into a Brotli table (morrowfell_assets).
option(MORROWFELL_UI_BUILD "Build the front end with npm before embedding it" ON)
set(MF_DIST_DIR ${CMAKE_SOURCE_DIR}/dist CACHE PATH "Built front end to embed")

add_executable(mf_pack_assets tools/pack_assets.cpp)
target_link_libraries(mf_pack_assets PRIVATE PkgConfig::BROTLI)

# Several build folders may share one ui/ and dist/: the npm build and the
# packing take turns under one lock.
find_program(MF_FLOCK flock REQUIRED)
string(MD5 MF_SOURCE_HASH "${CMAKE_SOURCE_DIR}")
set(MF_UI_LOCK /tmp/morrowfell-ui-${MF_SOURCE_HASH}.lock)

set(MF_ASSETS_CPP ${CMAKE_BINARY_DIR}/generated/asset_table_data.cpp)
if(MORROWFELL_UI_BUILD)
  find_program(MF_NPM npm REQUIRED)
  file(GLOB_RECURSE MF_UI_INPUTS CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/ui/src/* ${CMAKE_SOURCE_DIR}/ui/public/*
    ${CMAKE_SOURCE_DIR}/ui/index.html ${CMAKE_SOURCE_DIR}/ui/package.json
    ${CMAKE_SOURCE_DIR}/ui/package-lock.json ${CMAKE_SOURCE_DIR}/ui/vite.config.*
    ${CMAKE_SOURCE_DIR}/ui/tsconfig*.json)
  set(MF_UI_STAMP ${CMAKE_BINARY_DIR}/generated/ui-build.stamp)
  add_custom_command(OUTPUT ${MF_UI_STAMP}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
    COMMAND ${MF_FLOCK} ${MF_UI_LOCK} sh -c
      "set -e; [ -d node_modules ] || ${MF_NPM} ci --no-audit --no-fund; ${MF_NPM} run build"
    COMMAND ${CMAKE_COMMAND} -E touch ${MF_UI_STAMP}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/ui
    DEPENDS ${MF_UI_INPUTS}
    COMMENT "Building the front end (npm run build)"
    USES_TERMINAL VERBATIM)
  set(MF_DIST_DEPENDS ${MF_UI_STAMP})
else()
  file(GLOB_RECURSE MF_DIST_DEPENDS CONFIGURE_DEPENDS ${MF_DIST_DIR}/*)
endif()

add_custom_command(OUTPUT ${MF_ASSETS_CPP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND ${MF_FLOCK} ${MF_UI_LOCK} $<TARGET_FILE:mf_pack_assets> ${MF_DIST_DIR} ${MF_ASSETS_CPP}
  DEPENDS mf_pack_assets ${MF_DIST_DEPENDS}
  COMMENT "Embedding the front end"
  VERBATIM)

add_library(morrowfell_assets STATIC ${MF_ASSETS_CPP} src/framework/assets/asset_lookup.cpp)
target_link_libraries(morrowfell_assets PUBLIC morrowfell_framework PkgConfig::BROTLI)
