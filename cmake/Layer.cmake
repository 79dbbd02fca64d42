# Compiler warnings shared by every target of the project.
function(plumo_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local> -Wnon-virtual-dtor
                                           -Wno-missing-field-initializers)
  if(PLUMO_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# One library per layer, built from every source file below the layer's folder.
# A layer without sources yet is an interface library, so dependents link it unchanged.
# plumo_layer(NAME [INSTALLED]): an INSTALLED layer is part of the package (cmake/Install.cmake): it follows
# BUILD_SHARED_LIBS and, when shared, shows only what its headers mark for export; the others are static.
function(plumo_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "INSTALLED" "" "")
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    if(arg_INSTALLED)
      add_library(${name} ${sources})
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
