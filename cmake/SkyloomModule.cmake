# Precompiled headers: the heavy standard, Qt and library headers are parsed
# once per target instead of once per source file. What a target gets follows
# from the libraries it links, so a new module or test folder needs no build
# edit. Loading a precompiled header costs every source file of the target
# time in proportion to its size, so it holds only what most of them include:
# the libraries that our own headers pass on (Qt Core, JSON, formatting, the
# test framework) count through the modules beneath, the others only where
# the target links them itself.
# Off by default: measured on this tree with two cores, a precompiled header per target cost more time than it
# saved (every source file maps the large header), and it keeps the compiler cache from being shared between clones.
option(SKYLOOM_PRECOMPILED_HEADERS "Precompile the heavy headers of each target" OFF)
set(SKYLOOM_PCH_STD
    <algorithm> <atomic> <chrono> <cstdint> <filesystem> <functional> <map> <memory> <mutex> <optional> <set>
    <stdexcept> <string> <string_view> <utility> <variant> <vector>)
set(SKYLOOM_PCH_PASSED_ON Qt6::Core nlohmann_json::nlohmann_json fmt::fmt GTest::gtest GTest::gmock)
set(SKYLOOM_PCH_Qt6::Core <QByteArray> <QList> <QObject> <QString> <QUrl> <QVariant>)
set(SKYLOOM_PCH_Qt6::Gui <QImage>)
set(SKYLOOM_PCH_Qt6::Widgets <QWidget>)
set(SKYLOOM_PCH_Qt6::WebEngineWidgets <QWebEngineView> <QWebEnginePage>)
set(SKYLOOM_PCH_Qt6::Test <QSignalSpy> <QTest>)
set(SKYLOOM_PCH_nlohmann_json::nlohmann_json <nlohmann/json.hpp>)
set(SKYLOOM_PCH_fmt::fmt <fmt/format.h>)
set(SKYLOOM_PCH_spdlog::spdlog <spdlog/sinks/base_sink.h>)
set(SKYLOOM_PCH_PkgConfig::THRIFT
    <thrift/Thrift.h> <thrift/TBase.h> <thrift/TToString.h> <thrift/protocol/TJSONProtocol.h>
    <thrift/transport/TBufferTransports.h>)
set(SKYLOOM_PCH_GTest::gtest <gtest/gtest.h>)
set(SKYLOOM_PCH_GTest::gmock <gmock/gmock.h>)

# The libraries that `target` links itself, and every library target that it
# links directly or indirectly.
function(skyloom_linked_targets target direct_out all_out)
    get_target_property(direct ${target} LINK_LIBRARIES)
    set(pending ${target})
    set(seen "")
    while(pending)
        list(POP_FRONT pending current)
        if(NOT TARGET ${current} OR current IN_LIST seen)
            continue()
        endif()
        list(APPEND seen ${current})
        get_target_property(aliased ${current} ALIASED_TARGET)
        if(aliased)
            list(APPEND pending ${aliased})
        endif()
        get_target_property(imported ${current} IMPORTED)
        get_target_property(type ${current} TYPE)
        set(links "")
        if(NOT imported AND NOT type STREQUAL "INTERFACE_LIBRARY")
            get_target_property(links ${current} LINK_LIBRARIES)
        endif()
        get_target_property(interface_links ${current} INTERFACE_LINK_LIBRARIES)
        foreach(link IN LISTS links interface_links)
            if(link AND NOT link MATCHES "^\\$<" AND NOT link MATCHES "-NOTFOUND$")
                list(APPEND pending ${link})
            endif()
        endforeach()
    endwhile()
    set(${direct_out} ${direct} PARENT_SCOPE)
    set(${all_out} ${seen} PARENT_SCOPE)
endfunction()

function(skyloom_precompile_headers target)
    if(NOT SKYLOOM_PRECOMPILED_HEADERS)
        return()
    endif()
    skyloom_linked_targets(${target} direct all)
    set(headers ${SKYLOOM_PCH_STD})
    foreach(library IN LISTS all)
        if(DEFINED SKYLOOM_PCH_${library} AND (library IN_LIST direct OR library IN_LIST SKYLOOM_PCH_PASSED_ON))
            list(APPEND headers ${SKYLOOM_PCH_${library}})
        endif()
    endforeach()
    list(REMOVE_DUPLICATES headers)
    target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# Unity builds: most sources here are small and each parses the same heavy Qt,
# JSON and test-framework headers, so several are compiled as one. File-local
# names must therefore be unique within a target. The batch size was measured
# on two cores: larger batches parse less but leave cores idle at the end of a
# target and need more memory per compiler.
option(SKYLOOM_UNITY_BUILD "Compile the sources of each target in batches" ON)
set(SKYLOOM_UNITY_BATCH_SIZE 16 CACHE STRING "Sources per unity batch")

function(skyloom_unity_build target)
    if(SKYLOOM_UNITY_BUILD)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${SKYLOOM_UNITY_BATCH_SIZE})
    endif()
endfunction()

# One static library per module folder. Sources are picked up by glob so that a
# new class needs no build edit; headers sit beside their sources.
function(skyloom_add_module name)
    cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h" "${CMAKE_CURRENT_SOURCE_DIR}/*.ui")
    foreach(pattern IN LISTS ARG_EXCLUDE)
        list(FILTER sources EXCLUDE REGEX "${pattern}")
    endforeach()
    set(cpp_sources ${sources})
    list(FILTER cpp_sources INCLUDE REGEX "\\.cpp$")
    if(NOT cpp_sources)
        message(STATUS "${name}: no sources yet")
        return()
    endif()
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}" "${CMAKE_SOURCE_DIR}")
    target_compile_definitions(${name} PRIVATE SKYLOOM_MODULE="${name}")
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    skyloom_unity_build(${name})
    skyloom_precompile_headers(${name})
endfunction()

# One test executable per module folder under tests/, each test case run as its
# own CTest test with the offscreen platform.
# SOURCES names the sources instead of the whole folder, EXCLUDE leaves files of the folder out, and SERIAL runs
# each test alone: for tests that measure how long something takes, which other tests loading the machine distort.
function(skyloom_add_tests name)
    cmake_parse_arguments(ARG "SERIAL" "" "DEPS;SOURCES;EXCLUDE" ${ARGN})
    if(ARG_SOURCES)
        set(sources ${ARG_SOURCES})
    else()
        file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
    endif()
    foreach(pattern IN LISTS ARG_EXCLUDE)
        list(FILTER sources EXCLUDE REGEX "${pattern}")
    endforeach()
    if(NOT sources)
        return()
    endif()
    add_executable(${name} ${sources})
    target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/tests")
    target_compile_definitions(${name} PRIVATE SKYLOOM_MODULE="${name}")
    target_link_libraries(${name} PRIVATE SkyloomTestMain ${ARG_DEPS} GTest::gmock)
    skyloom_unity_build(${name})
    skyloom_precompile_headers(${name})
    set(serial "")
    if(ARG_SERIAL)
        set(serial RUN_SERIAL TRUE)
    endif()
    # The suites that need an X display of their own run apart (skyloom_add_x_display_tests), and so do those whose
    # tests take minutes (skyloom_add_tests_over_minutes).
    gtest_discover_tests(${name}
        TEST_FILTER "-*OnAnXDisplay.*:*OverMinutes.*"
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120 ${serial})
endfunction()
