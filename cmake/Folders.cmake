# Adds every folder below the current one that has a CMakeLists.txt of its own, in name order; each folder
# owns its CMakeLists.txt. Folders named after EXCEPT are left out (the caller adds them itself).
macro(zoro_add_subfolders)
    cmake_parse_arguments(zoro_subfolders "" "" "EXCEPT" ${ARGN})
    file(GLOB zoro_subfolders_found LIST_DIRECTORIES true CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*")
    foreach(zoro_subfolder IN LISTS zoro_subfolders_found)
        get_filename_component(zoro_subfolder_name "${zoro_subfolder}" NAME)
        if(EXISTS "${zoro_subfolder}/CMakeLists.txt" AND NOT zoro_subfolder_name IN_LIST zoro_subfolders_EXCEPT)
            add_subdirectory("${zoro_subfolder}")
        endif()
    endforeach()
endmacro()
