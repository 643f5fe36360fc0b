# The version every program prints for --version: the project's version, followed by the short commit when
# the tree is a git checkout ("0.1.0+3f2a9c1"), or the project's version alone when git or the checkout is
# missing (a source tarball). Target kivo_version carries the generated header kivo_version.h, which also
# holds the identity cmake/KivoInstall.cmake names (included first).
set(KIVO_VERSION_TEXT "${PROJECT_VERSION}")
find_package(Git QUIET)
if(GIT_FOUND)
    execute_process(COMMAND "${GIT_EXECUTABLE}" rev-parse --short HEAD
                    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
                    RESULT_VARIABLE git_failed OUTPUT_VARIABLE git_commit
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT git_failed AND git_commit)
        set(KIVO_VERSION_TEXT "${PROJECT_VERSION}+${git_commit}")
        # The reference log grows with every commit and checkout, so the build configures again and the
        # programs never print a commit they were not built from.
        execute_process(COMMAND "${GIT_EXECUTABLE}" rev-parse --git-path logs/HEAD
                        WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
                        OUTPUT_VARIABLE git_head_log OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        get_filename_component(git_head_log "${git_head_log}" ABSOLUTE BASE_DIR "${PROJECT_SOURCE_DIR}")
        if(EXISTS "${git_head_log}")
            set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${git_head_log}")
        endif()
    endif()
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/kivo_version.h.in ${PROJECT_BINARY_DIR}/generated/kivo_version.h @ONLY)
add_library(kivo_version INTERFACE)
target_include_directories(kivo_version INTERFACE ${PROJECT_BINARY_DIR}/generated)
