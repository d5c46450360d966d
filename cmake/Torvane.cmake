# Shared helpers for the tree's CMakeLists files.

# Warnings for our own targets.
function(torvane_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()

# torvane_add_gtest(NAME <name> SOURCES <files...> LIBS <targets...>
#                   [LABELS <labels...>] [TIMEOUT <seconds>] [ENVIRONMENT <VAR=value...>])
# One GoogleTest executable registered as one ctest test. Views run offscreen.
function(torvane_add_gtest)
    cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
    torvane_warnings(${T_NAME})
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    set_tests_properties(${T_NAME} PROPERTIES
        TIMEOUT ${T_TIMEOUT}
        LABELS "${T_LABELS}"
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TORVANE_SOURCE_DIR=${CMAKE_SOURCE_DIR};TORVANE_BINARY_DIR=${CMAKE_BINARY_DIR};${T_ENVIRONMENT}")
endfunction()

# torvane_add_benchmark(NAME <name> SOURCES <files...> LIBS <targets...>)
# Benchmarks build into build/bench and are run by hand (scripts/bench.sh), never by ctest.
function(torvane_add_benchmark)
    cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
    add_executable(${B_NAME} ${B_SOURCES})
    set_target_properties(${B_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
    target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
    target_compile_definitions(${B_NAME} PRIVATE TORVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    torvane_warnings(${B_NAME})
endfunction()

# ---- sanitizers and fuzzing ------------------------------------------------------------------

# TORVANE_SANITIZERS: sanitizers for every target of the tree (scripts/sanitize.sh sets
# "address;undefined"). Undefined behaviour stops the program, so a test that meets any fails.
set(TORVANE_SANITIZERS "" CACHE STRING "Sanitizers for every target, e.g. address;undefined")
# TORVANE_FUZZ: builds the libFuzzer targets (clang only; scripts/fuzz.sh configures it). Every
# library is instrumented for coverage and checked by AddressSanitizer and
# UndefinedBehaviorSanitizer.
option(TORVANE_FUZZ "Build the libFuzzer targets (clang)" OFF)

if(TORVANE_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "TORVANE_FUZZ needs clang: configure with CXX=clang++ CC=clang")
    endif()
    if(NOT TORVANE_SANITIZERS)
        set(TORVANE_SANITIZERS address undefined)
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
    add_compile_definitions(TORVANE_FUZZING)
endif()

if(TORVANE_SANITIZERS)
    list(JOIN TORVANE_SANITIZERS "," _torvane_sanitizers)
    add_compile_options(-fsanitize=${_torvane_sanitizers} -fno-sanitize-recover=all
                        -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=${_torvane_sanitizers})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND "undefined" IN_LIST TORVANE_SANITIZERS)
        # clang 14 cannot emit the function-type check's prologue data in coroutine bodies
        # ("Cannot represent a difference across sections"); every other check stays on.
        add_compile_options(-fno-sanitize=function)
    endif()
endif()

# torvane_add_fuzzer(NAME <name> SOURCES <files...> LIBS <targets...> CORPUS <folder>)
# One fuzz target: its sources define LLVMFuzzerTestOneInput (and may define
# LLVMFuzzerInitialize). With TORVANE_FUZZ it becomes a libFuzzer program in build/fuzz;
# otherwise, when the tests are built, a replay program that runs every file of the corpus
# folder through the same entry, registered with ctest, so a crash once found and added to the
# corpus stays fixed.
function(torvane_add_fuzzer)
    cmake_parse_arguments(F "" "NAME;CORPUS" "SOURCES;LIBS" ${ARGN})
    if(NOT IS_ABSOLUTE "${F_CORPUS}")
        set(F_CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/${F_CORPUS})
    endif()
    if(TORVANE_FUZZ)
        add_executable(${F_NAME} ${F_SOURCES})
        target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
        set_target_properties(${F_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
        set_property(GLOBAL APPEND PROPERTY TORVANE_FUZZERS ${F_NAME})
        set_property(GLOBAL APPEND PROPERTY TORVANE_FUZZ_CORPORA "${F_NAME} ${F_CORPUS}")
    elseif(TORVANE_BUILD_TESTS)
        set(F_NAME ${F_NAME}_replay)
        add_executable(${F_NAME} ${F_SOURCES} ${CMAKE_SOURCE_DIR}/fuzz/FuzzReplay.cpp)
        set_target_properties(${F_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
        add_test(NAME ${F_NAME} COMMAND ${F_NAME} ${F_CORPUS})
        set_tests_properties(${F_NAME} PROPERTIES TIMEOUT 300 LABELS fuzz
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    else()
        return()
    endif()
    target_link_libraries(${F_NAME} PRIVATE ${F_LIBS} Threads::Threads)
    target_include_directories(${F_NAME} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/fuzz)
    set_target_properties(${F_NAME} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
    torvane_warnings(${F_NAME})
endfunction()

# After every folder is added: one target that builds every fuzzer, and the list of targets
# with their corpus folders that scripts/fuzz.sh reads.
function(torvane_finish_fuzzers)
    if(NOT TORVANE_FUZZ)
        return()
    endif()
    get_property(names GLOBAL PROPERTY TORVANE_FUZZERS)
    get_property(corpora GLOBAL PROPERTY TORVANE_FUZZ_CORPORA)
    add_custom_target(torvane_fuzzers DEPENDS ${names})
    list(JOIN corpora "\n" text)
    file(WRITE ${CMAKE_BINARY_DIR}/fuzz-targets.txt "${text}\n")
endfunction()
