# What a program outside the tree uses: the CMake package (imported targets
# vqQuobel::vqQuobel, ::platform, ::headers; it finds the installation from
# its own place) and the pkg-config file. The libraries, headers and programs
# install from their own folders.
include(CMakePackageConfigHelpers)
set(VQ_INSTALL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/vqQuobel)
set(VQ_INSTALL_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(EXPORT vqQuobelTargets NAMESPACE vqQuobel:: DESTINATION ${VQ_INSTALL_CMAKE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/package/vqQuobelConfig.cmake.in
                              ${CMAKE_CURRENT_BINARY_DIR}/vqQuobelConfig.cmake
                              INSTALL_DESTINATION ${VQ_INSTALL_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/vqQuobelConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/vqQuobelConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/vqQuobelConfigVersion.cmake
        DESTINATION ${VQ_INSTALL_CMAKE_DIR})

# The pkg-config file names the prefix the files are installed under, which
# `cmake --install --prefix` may choose after configuration: it is written at
# install time from the template configured here.
set(VQ_PKGCONFIG_PREFIX "@CMAKE_INSTALL_PREFIX@")
configure_file(${CMAKE_CURRENT_LIST_DIR}/package/vqquobel.pc.in ${CMAKE_CURRENT_BINARY_DIR}/vqquobel.pc.in @ONLY)
install(CODE "
  configure_file([[${CMAKE_CURRENT_BINARY_DIR}/vqquobel.pc.in]] [[${CMAKE_CURRENT_BINARY_DIR}/pkgconfig/vqquobel.pc]] @ONLY)
  file(INSTALL [[${CMAKE_CURRENT_BINARY_DIR}/pkgconfig/vqquobel.pc]]
       DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${VQ_INSTALL_PKGCONFIG_DIR}\")")
