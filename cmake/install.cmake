# What `cmake --install` puts on a Linux desktop: the program, the launcher,
# the icons in the hicolor theme and the AppStream metainfo. The launcher, the
# icon name and the windows' class are all the identifier, so a desktop matches
# the windows to the launcher. Names and texts come from config/app.json.
include(GNUInstallDirs)

file(READ ${CMAKE_SOURCE_DIR}/config/app.json MF_APP_JSON)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/config/app.json)
string(JSON MF_PRODUCT_NAME GET "${MF_APP_JSON}" productName)
string(JSON MF_PACKAGE_NAME GET "${MF_APP_JSON}" packageName)
string(JSON MF_IDENTIFIER GET "${MF_APP_JSON}" identifier)
string(JSON MF_VERSION GET "${MF_APP_JSON}" version)
string(JSON MF_DESCRIPTION GET "${MF_APP_JSON}" description)
string(JSON MF_AUTHORS GET "${MF_APP_JSON}" authors 0)
if(NOT MF_VERSION STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "config/app.json's version ${MF_VERSION} differs from the project's ${PROJECT_VERSION}")
endif()

# The release is dated by the build (SOURCE_DATE_EPOCH, when set, fixes it).
string(TIMESTAMP MF_RELEASE_DATE "%Y-%m-%d" UTC)

set(MF_LINUX_OUT ${CMAKE_BINARY_DIR}/linux)
configure_file(config/linux/app.desktop.in ${MF_LINUX_OUT}/${MF_IDENTIFIER}.desktop @ONLY)
configure_file(config/linux/app.metainfo.xml.in ${MF_LINUX_OUT}/${MF_IDENTIFIER}.metainfo.xml @ONLY)

install(TARGETS morrowfell RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${MF_LINUX_OUT}/${MF_IDENTIFIER}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${MF_LINUX_OUT}/${MF_IDENTIFIER}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Each icon "WxH.png" goes to hicolor/WxH/apps, "WxH@2x.png" to hicolor/WxH@2/apps.
string(JSON MF_ICON_COUNT LENGTH "${MF_APP_JSON}" icons)
math(EXPR MF_ICON_LAST "${MF_ICON_COUNT} - 1")
foreach(i RANGE ${MF_ICON_LAST})
  string(JSON icon GET "${MF_APP_JSON}" icons ${i})
  get_filename_component(stem ${icon} NAME_WE)
  if(NOT stem MATCHES "^([0-9]+x[0-9]+)(@([0-9]+)x)?$")
    message(FATAL_ERROR "icon ${icon}: the name must be WxH.png or WxH@Nx.png")
  endif()
  set(size_dir ${CMAKE_MATCH_1})
  if(CMAKE_MATCH_3)
    string(APPEND size_dir "@${CMAKE_MATCH_3}")
  endif()
  install(FILES ${CMAKE_SOURCE_DIR}/config/${icon}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size_dir}/apps
          RENAME ${MF_IDENTIFIER}.png)
endforeach()
