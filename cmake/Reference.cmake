# The API reference of the fur library: `cmake --build --preset dev --target reference` writes HTML to
# build/reference/html from the headers' `///` comments, with docs/reference/concepts.md as its front page.
# A public type or member without a comment is a warning, and warnings fail the target.
find_package(Doxygen)
if(NOT DOXYGEN_FOUND)
  message(STATUS "Doxygen not found: no reference target (scripts/setup installs it)")
  return()
endif()

set(DOXYGEN_PROJECT_NAME PlumoGroomingTool)
set(DOXYGEN_PROJECT_NUMBER ${PROJECT_VERSION})
set(DOXYGEN_PROJECT_BRIEF "Fur for C++ games: strand cards on skinned meshes, simulated and culled by compute kernels")
set(DOXYGEN_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/reference)
set(DOXYGEN_USE_MDFILE_AS_MAINPAGE ${PROJECT_SOURCE_DIR}/docs/reference/concepts.md)
set(DOXYGEN_STRIP_FROM_PATH ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
set(DOXYGEN_STRIP_FROM_INC_PATH ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
set(DOXYGEN_FULL_PATH_NAMES YES)
set(DOXYGEN_FILE_PATTERNS *.h)
set(DOXYGEN_EXCLUDE_SYMBOLS detail)
set(DOXYGEN_JAVADOC_AUTOBRIEF YES)
set(DOXYGEN_MARKDOWN_SUPPORT YES)
set(DOXYGEN_WARN_IF_UNDOCUMENTED YES)
set(DOXYGEN_WARN_NO_PARAMDOC NO)
set(DOXYGEN_WARN_AS_ERROR FAIL_ON_WARNINGS)
set(DOXYGEN_WARN_LOGFILE ${PROJECT_BINARY_DIR}/reference/warnings.log)
set(DOXYGEN_QUIET YES)
set(DOXYGEN_GENERATE_LATEX NO)
set(DOXYGEN_GENERATE_TREEVIEW YES)
set(DOXYGEN_SORT_MEMBER_DOCS NO)
# A comment above a member group (///@{ … ///@}) documents every member of the group.
set(DOXYGEN_DISTRIBUTE_GROUP_DOC YES)

doxygen_add_docs(reference
                 ${PROJECT_SOURCE_DIR}/docs/reference/concepts.md
                 ${PROJECT_SOURCE_DIR}/PlumoGroomingTool
                 ${PROJECT_BINARY_DIR}/generated/PlumoGroomingTool
                 # The kernels' base class, whose member comments the kernels inherit.
                 ${PROJECT_SOURCE_DIR}/engine/gpu/ComputeKernel.h ${PROJECT_SOURCE_DIR}/engine/gpu/KernelBindings.h
                 COMMENT "API reference of PlumoGroomingTool")
