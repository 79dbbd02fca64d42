# Compiler warnings shared by every target of the project.
function(plumo_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local> -Wnon-virtual-dtor
                                           -Wno-missing-field-initializers)
  if(PLUMO_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
    # GCC 12 at -O3 reports overlapping copies inside std::string concatenation that cannot happen.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
      target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-Wno-error=restrict>)
    endif()
  endif()
endfunction()

# One library per layer, built from every source file below the layer's folder.
# A layer without sources yet is an interface library, so dependents link it unchanged.
# plumo_layer(NAME [INSTALLED]): an INSTALLED layer is part of the package (cmake/Install.cmake): it follows
# BUILD_SHARED_LIBS (static by default); the others are always static.
function(plumo_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "INSTALLED" "" "")
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    if(arg_INSTALLED)
      add_library(${name} ${sources})
      if(BUILD_SHARED_LIBS)
        # Hidden by default: only the project's namespaces are exported (cmake/exports.map); every
        # dependency is declared (no undefined symbols); installed, it finds its sibling libraries next to it.
        set(exports ${PROJECT_SOURCE_DIR}/cmake/exports.map)
        target_link_options(${name} PRIVATE "LINKER:--version-script=${exports}" "LINKER:--no-undefined")
        set_target_properties(${name} PROPERTIES LINK_DEPENDS ${exports} INSTALL_RPATH "$ORIGIN"
                                                 VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
      endif()
    else()
      add_library(${name} STATIC ${sources})
    endif()
    plumo_warnings(${name})
    set(scope PUBLIC)
  else()
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${name} ${scope} $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>)
  set(PLUMO_LAYER_SCOPE ${scope} PARENT_SCOPE)
endfunction()
