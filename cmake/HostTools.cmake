# Tools that run on the build machine while the Windows programs are built: compiled with the host compiler, so
# that generating a file at build time needs no Wine.
find_program(PROJECTOR_HOST_CXX NAMES g++ c++ clang++ REQUIRED)

set(PROJECTOR_HOST_SWFGEN ${CMAKE_BINARY_DIR}/host/swfgen)
set(swfgen_sources ${PROJECT_SOURCE_DIR}/src/swf/SwfGen.cpp ${PROJECT_SOURCE_DIR}/src/swf/SwfWriter.cpp
                   ${PROJECT_SOURCE_DIR}/src/swf/SwfBitIo.cpp)
add_custom_command(
    OUTPUT ${PROJECTOR_HOST_SWFGEN}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/host
    COMMAND ${PROJECTOR_HOST_CXX} -std=c++20 -O1 -I${PROJECT_SOURCE_DIR}/src ${swfgen_sources} -lz
            -o ${PROJECTOR_HOST_SWFGEN}
    DEPENDS ${swfgen_sources} ${PROJECT_SOURCE_DIR}/src/swf/SwfWriter.h ${PROJECT_SOURCE_DIR}/src/swf/SwfBitIo.h
            ${PROJECT_SOURCE_DIR}/src/swf/SwfTypes.h
    COMMENT "Building swfgen for the build machine"
    VERBATIM)
add_custom_target(host_swfgen DEPENDS ${PROJECTOR_HOST_SWFGEN})
set(PROJECTOR_HOST_SWFGEN_SOURCES ${swfgen_sources})

# projector_generate_swf(OUTPUT path KIND demo|success): a movie written by our SWF writer at build time.
function(projector_generate_swf)
    cmake_parse_arguments(G "" "OUTPUT;KIND" "" ${ARGN})
    add_custom_command(
        OUTPUT ${G_OUTPUT}
        COMMAND ${PROJECTOR_HOST_SWFGEN} ${G_KIND} ${G_OUTPUT}
        DEPENDS host_swfgen ${PROJECTOR_HOST_SWFGEN_SOURCES}
        COMMENT "Generating ${G_KIND} movie"
        VERBATIM)
endfunction()
