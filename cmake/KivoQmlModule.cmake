# kivo_add_qml_module(TARGET URI Kivo.Name [DEPENDENCIES ...] [other qt_add_qml_module arguments...])
# Every QML module of the app is static, version 1.0, under the resource prefix that Qt 6.4 engines search
# without being told, and built into a folder named after its URI, as QML tooling expects. Every module
# declares QtQuick among its DEPENDENCIES, so qmllint resolves the Qt types its C++ types use (QColor,
# QFont, QQuickItem...) instead of reporting their properties as unknown; it has no effect at run time.
# The remaining arguments (SOURCES, QML_FILES...) go to qt_add_qml_module unchanged.
function(kivo_add_qml_module target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "URI" "DEPENDENCIES")
    if(NOT arg_URI)
        message(FATAL_ERROR "kivo_add_qml_module(${target}): URI is required")
    endif()
    string(REPLACE "." "/" folder "${arg_URI}")
    qt_add_qml_module(${target}
        URI ${arg_URI}
        VERSION 1.0
        STATIC
        RESOURCE_PREFIX /qt-project.org/imports
        OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/qml/${folder}
        DEPENDENCIES QtQuick ${arg_DEPENDENCIES}
        ${arg_UNPARSED_ARGUMENTS}
    )
endfunction()
