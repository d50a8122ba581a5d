# velkaron_library(<folder> DEPENDS <libs...>)
# One static library per subsystem folder: every .cpp under <folder>/src, public headers
# under <folder>/include/<folder>/.
function(velkaron_library name)
    cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp
         ${CMAKE_CURRENT_SOURCE_DIR}/src/*.h ${CMAKE_CURRENT_SOURCE_DIR}/include/*.h)
    add_library(velkaron_${name} STATIC ${sources})
    target_include_directories(velkaron_${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                               PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
    target_link_libraries(velkaron_${name} PUBLIC ${ARG_DEPENDS})
    set_target_properties(velkaron_${name} PROPERTIES AUTOMOC ON)
endfunction()

# velkaron_tests(<folder> DEPENDS <libs...>): one GoogleTest executable per tests/<folder>.
function(velkaron_tests name)
    cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(NOT sources)
        return()
    endif()
    add_executable(test_${name} ${sources})
    target_link_libraries(test_${name} PRIVATE ${ARG_DEPENDS} velkaron_testsupport GTest::gtest
                          GTest::gmock)
    set_target_properties(test_${name} PROPERTIES AUTOMOC ON)
    gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60
                         PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
