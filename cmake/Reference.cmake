# The API reference of the installed package: `cmake --build --preset dev --target reference` writes HTML to
# build/reference/html from the installed headers' `///` comments, with docs/reference/concepts.md as its
# front page. The fur library's pages are strict: a public type or member without a comment is a warning,
# and warnings fail the target. The engine layer's pages (build/reference/engine/html, linked from the fur
# library's) show every installed engine type, with the comments it has.
find_package(Doxygen)
if(NOT DOXYGEN_FOUND)
  message(STATUS "Doxygen not found: no reference target (scripts/setup installs it)")
  return()
endif()

set(fur_headers ${PLUMO_PUBLIC_HEADERS})
list(FILTER fur_headers INCLUDE REGEX "^PlumoGroomingTool/")
list(TRANSFORM fur_headers PREPEND ${PROJECT_SOURCE_DIR}/)
set(engine_headers ${PLUMO_PUBLIC_HEADERS})
list(FILTER engine_headers INCLUDE REGEX "^engine/")
list(TRANSFORM engine_headers PREPEND ${PROJECT_SOURCE_DIR}/)

set(DOXYGEN_PROJECT_NUMBER ${PROJECT_VERSION})
set(DOXYGEN_STRIP_FROM_PATH ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
set(DOXYGEN_STRIP_FROM_INC_PATH ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
set(DOXYGEN_FULL_PATH_NAMES YES)
set(DOXYGEN_FILE_PATTERNS *.h)
set(DOXYGEN_EXCLUDE_SYMBOLS detail)
set(DOXYGEN_JAVADOC_AUTOBRIEF YES)
set(DOXYGEN_MARKDOWN_SUPPORT YES)
set(DOXYGEN_WARN_NO_PARAMDOC NO)
set(DOXYGEN_QUIET YES)
set(DOXYGEN_GENERATE_LATEX NO)
set(DOXYGEN_GENERATE_TREEVIEW YES)
set(DOXYGEN_SORT_MEMBER_DOCS NO)
# A comment above a member group (///@{ … ///@}) documents every member of the group.
set(DOXYGEN_DISTRIBUTE_GROUP_DOC YES)

# The engine layer: every installed type, documented or not.
set(DOXYGEN_PROJECT_NAME "PlumoGroomingTool engine layer")
set(DOXYGEN_PROJECT_BRIEF "The platform layer the fur library runs on: objects, frame loop, assets, rendering")
set(DOXYGEN_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/reference/engine)
set(DOXYGEN_GENERATE_TAGFILE ${PROJECT_BINARY_DIR}/reference/engine.tag)
set(DOXYGEN_EXTRACT_ALL YES)
set(DOXYGEN_WARN_IF_UNDOCUMENTED NO)
set(DOXYGEN_WARN_AS_ERROR NO)
set(DOXYGEN_WARN_LOGFILE ${PROJECT_BINARY_DIR}/reference/engine-warnings.log)
doxygen_add_docs(reference-engine ${engine_headers} COMMENT "API reference of the engine layer")

# The fur library, linking to the engine layer's pages.
set(DOXYGEN_PROJECT_NAME PlumoGroomingTool)
set(DOXYGEN_PROJECT_BRIEF "Fur for C++ games: strand cards on skinned meshes, simulated and culled by compute kernels")
set(DOXYGEN_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/reference)
set(DOXYGEN_GENERATE_TAGFILE "")
set(DOXYGEN_TAGFILES "${PROJECT_BINARY_DIR}/reference/engine.tag=engine/html")
set(DOXYGEN_USE_MDFILE_AS_MAINPAGE ${PROJECT_SOURCE_DIR}/docs/reference/concepts.md)
set(DOXYGEN_EXTRACT_ALL NO)
set(DOXYGEN_WARN_IF_UNDOCUMENTED YES)
set(DOXYGEN_WARN_AS_ERROR FAIL_ON_WARNINGS)
set(DOXYGEN_WARN_LOGFILE ${PROJECT_BINARY_DIR}/reference/warnings.log)
doxygen_add_docs(reference ${PROJECT_SOURCE_DIR}/docs/reference/concepts.md ${fur_headers}
                 ${PROJECT_BINARY_DIR}/generated/PlumoGroomingTool COMMENT "API reference of PlumoGroomingTool")
add_dependencies(reference reference-engine)
