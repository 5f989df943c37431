# The Debian package: `cpack -G DEB` in the build folder writes
# morrowfell_<version>_<arch>.deb from the install rules; its dependencies are
# computed from the libraries the program links (dpkg-shlibdeps, dpkg-dev).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${MF_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR ${MF_AUTHORS})
set(CPACK_PACKAGE_CONTACT ${MF_AUTHORS})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${MF_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
