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
# Public headers only: the engine layer without the game's services (engine/services, engine/rope), and of
# the fur library its facade header with the headers it includes, transitively. Kernel internals, the
# authoring tools' classes and the rest stay in the tree. PLUMO_PUBLIC_HEADERS lists them (paths relative to
# the source folder); tests/package checks that each compiles alone and that what it declares links.
function(plumo_header_closure out)
  set(pending ${ARGN})
  set(found "")
  while(pending)
    list(POP_FRONT pending header)
    if(header IN_LIST found OR NOT EXISTS ${PROJECT_SOURCE_DIR}/${header})
      continue()
    endif()
    list(APPEND found ${header})
    file(STRINGS ${PROJECT_SOURCE_DIR}/${header} includes REGEX "^#include \"(engine|PlumoGroomingTool)/")
    foreach(line ${includes})
      string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" included "${line}")
      list(APPEND pending ${included})
    endforeach()
  endwhile()
  list(SORT found)
  set(${out} ${found} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE engine_headers RELATIVE ${PROJECT_SOURCE_DIR} CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/engine/*.h)
list(FILTER engine_headers EXCLUDE REGEX "^engine/(services|rope)/")
plumo_header_closure(PLUMO_PUBLIC_HEADERS PlumoGroomingTool/PlumoGroomingTool.h ${engine_headers})
set(PLUMO_PUBLIC_HEADERS ${PLUMO_PUBLIC_HEADERS} CACHE INTERNAL "The installed headers")
foreach(header ${PLUMO_PUBLIC_HEADERS})
  get_filename_component(folder ${header} DIRECTORY)
  install(FILES ${PROJECT_SOURCE_DIR}/${header} DESTINATION ${PLUMO_INSTALL_INCLUDEDIR}/${folder})
endforeach()
install(DIRECTORY ${PROJECT_BINARY_DIR}/generated/ DESTINATION ${PLUMO_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})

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
