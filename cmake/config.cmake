# The configuration compiled into the program: config/app.json and the first
# icon become generated/app_config_data.cpp (mf::fw::app_config()).
add_executable(mf_gen_config tools/gen_config.cpp)
target_link_libraries(mf_gen_config PRIVATE nlohmann_json::nlohmann_json PkgConfig::PNG)

set(MF_CONFIG_CPP ${CMAKE_BINARY_DIR}/generated/app_config_data.cpp)
file(GLOB MF_CONFIG_INPUTS CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/config/*.json ${CMAKE_SOURCE_DIR}/config/icons/*.png)
add_custom_command(OUTPUT ${MF_CONFIG_CPP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND mf_gen_config ${CMAKE_SOURCE_DIR}/config ${MF_CONFIG_CPP}
  DEPENDS mf_gen_config ${MF_CONFIG_INPUTS}
  COMMENT "Compiling in the configuration"
  VERBATIM)
add_library(morrowfell_config STATIC ${MF_CONFIG_CPP})
target_link_libraries(morrowfell_config PUBLIC morrowfell_framework)
