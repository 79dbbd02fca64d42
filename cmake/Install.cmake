# `cmake --install` puts the engine layer and the fur library into the prefix as the package
# PlumoGroomingTool: libraries, their headers under include/plumo (the same paths as in the source tree), a
# CMake package configuration with version file and a pkg-config file. Shaders and compute kernels are
# compiled into the libraries; the only file they read at run time is the system font (fonts-dejavu-core).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(PLUMO_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/plumo)
set(PLUMO_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/PlumoGroomingTool)

install(TARGETS engine PlumoGroomingTool
        EXPORT PlumoGroomingToolTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        INCLUDES DESTINATION ${PLUMO_INSTALL_INCLUDEDIR})
foreach(layer engine PlumoGroomingTool)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/${layer}/ DESTINATION ${PLUMO_INSTALL_INCLUDEDIR}/${layer}
          FILES_MATCHING PATTERN "*.h")
endforeach()
install(DIRECTORY ${PROJECT_BINARY_DIR}/generated/ DESTINATION ${PLUMO_INSTALL_INCLUDEDIR})

install(EXPORT PlumoGroomingToolTargets NAMESPACE PlumoGroomingTool:: DESTINATION ${PLUMO_INSTALL_CMAKEDIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/PlumoGroomingToolConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/PlumoGroomingToolConfig.cmake
                              INSTALL_DESTINATION ${PLUMO_INSTALL_CMAKEDIR})
# Before 1.0 a minor release may change the API: 0.2 accepts 0.2.x only.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/PlumoGroomingToolConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/PlumoGroomingToolConfig.cmake
              ${PROJECT_BINARY_DIR}/PlumoGroomingToolConfigVersion.cmake
        DESTINATION ${PLUMO_INSTALL_CMAKEDIR})

# pkg-config: the same libraries; a static build needs the private dependencies on the link line too.
file(RELATIVE_PATH PLUMO_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
configure_file(${PROJECT_SOURCE_DIR}/cmake/PlumoGroomingTool.pc.in ${PROJECT_BINARY_DIR}/PlumoGroomingTool.pc
               @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/PlumoGroomingTool.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
