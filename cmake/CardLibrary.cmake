# tarnwell_card_library(TARGET DESTINATION folder SOURCES ... [LIBS ...])
# Makes one libvorda.so: the functions of plx9052.h exported through its
# version script and nothing else, no SONAME (the program loads it by
# file name), built into DESTINATION below the build tree as below the
# install prefix, so that one $ORIGIN-relative RUNPATH finds it in both.
function(tarnwell_card_library target)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "" "DESTINATION" "SOURCES;LIBS")
    get_target_property(version_script plx9052 VERSION_SCRIPT)
    add_library(${target} SHARED ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE plx9052 tarnwell_chip vorda_word_rule vorda_call_guard
        ${ARG_LIBS})
    target_link_options(${target} PRIVATE "-Wl,--version-script=${version_script}")
    set_target_properties(${target} PROPERTIES
        OUTPUT_NAME vorda
        NO_SONAME ON
        LINK_DEPENDS "${version_script}"
        LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/${ARG_DESTINATION}")
    install(TARGETS ${target} LIBRARY DESTINATION "${ARG_DESTINATION}")
endfunction()
