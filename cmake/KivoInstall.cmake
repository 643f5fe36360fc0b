# What an installed Weather Kivo is called and where its files go. Included before any subsystem, so every
# folder can add its own install rules with these names.
include(GNUInstallDirs)

# The desktop file id, AppStream component id and icon name (reverse DNS of the project's domain).
set(KIVO_APP_ID "app.weatherkivo.WeatherKivo")
set(KIVO_HOMEPAGE "https://weatherkivo.app/")
# The date of the release PROJECT_VERSION names, for the AppStream release entry.
set(KIVO_RELEASE_DATE "2026-12-14")
# The programs' licence, and that of the artwork (icons, pictures, clips) drawn by scripts/artwork.
set(KIVO_LICENSE "MIT")
set(KIVO_ARTWORK_LICENSE "CC-BY-4.0")
# Files the programs read at run time (clips, the gateway's place list), relative to the prefix; the
# programs find them as ../share/weather-kivo beside their bin/ folder.
set(KIVO_INSTALL_DATADIR "${CMAKE_INSTALL_DATADIR}/weather-kivo")

# kivo_data_beside(TARGET [SUBDIR DIR] FILES...): copies the files beside the target's program in the build
# tree (into DIR there when given), so the build tree finds them where an installed program would look
# first; installing them is left to the caller.
function(kivo_data_beside target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "SUBDIR" "FILES")
    set(folder ${CMAKE_CURRENT_BINARY_DIR})
    if(arg_SUBDIR)
        set(folder ${folder}/${arg_SUBDIR})
    endif()
    set(outputs)
    foreach(file ${arg_FILES})
        get_filename_component(name "${file}" NAME)
        add_custom_command(OUTPUT "${folder}/${name}"
            COMMAND ${CMAKE_COMMAND} -E make_directory "${folder}"
            COMMAND ${CMAKE_COMMAND} -E copy_if_different "${file}" "${folder}/${name}"
            DEPENDS "${file}" VERBATIM)
        list(APPEND outputs "${folder}/${name}")
    endforeach()
    add_custom_target(${target}_data DEPENDS ${outputs})
    add_dependencies(${target} ${target}_data)
endfunction()
