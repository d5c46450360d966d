# Shared helpers for the tree's CMakeLists files.

# Warnings for our own targets.
function(torvane_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()

# torvane_add_gtest(NAME <name> SOURCES <files...> LIBS <targets...> [DESKTOP]
#                   [LABELS <labels...>] [TIMEOUT <seconds>] [ENVIRONMENT <VAR=value...>])
# One GoogleTest executable registered as one ctest test. Views run offscreen, and the
# platform layers use their simulated backends. With DESKTOP the test runs on the test
# desktop instead (torvane_add_desktop_test below), and all its test cases share it.
function(torvane_add_gtest)
    cmake_parse_arguments(T "DESKTOP" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
    torvane_warnings(${T_NAME})
    if(T_DESKTOP)
        torvane_add_desktop_test(NAME ${T_NAME} COMMAND $<TARGET_FILE:${T_NAME}>
            TIMEOUT ${T_TIMEOUT} LABELS ${T_LABELS} ENVIRONMENT ${T_ENVIRONMENT})
        return()
    endif()
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    set_tests_properties(${T_NAME} PROPERTIES
        TIMEOUT ${T_TIMEOUT}
        LABELS "${T_LABELS}"
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TORVANE_DESKTOP=simulated;TORVANE_SOURCE_DIR=${CMAKE_SOURCE_DIR};TORVANE_BINARY_DIR=${CMAKE_BINARY_DIR};${T_ENVIRONMENT}")
endfunction()

# torvane_add_desktop_test(NAME <name> COMMAND <command> [args...]
#                          [TIMEOUT <seconds>] [LABELS <labels...>] [ENVIRONMENT <VAR=value...>])
# Registers a command that needs a real desktop. ctest runs it under torvane-test-desktop
# (tests/desktop), which starts a private X11 display (Xvfb), session bus, accessibility bus
# with its registry and window manager, runs the command, and tears everything down after
# it, however it ended. The command finds them through DISPLAY, DBUS_SESSION_BUS_ADDRESS and
# XDG_RUNTIME_DIR, and TORVANE_TEST_DESKTOP names the desktop's folder; TORVANE_TEST_APP is
# the peer app (tests/desktop/TestApp.cpp) and tests/desktop/PeerApp.h starts it. Each such
# test gets its own desktop, so tests running side by side never share a focus or a window
# stack. Labelled "desktop".
function(torvane_add_desktop_test)
    cmake_parse_arguments(D "" "NAME;TIMEOUT" "COMMAND;LABELS;ENVIRONMENT" ${ARGN})
    if(NOT D_TIMEOUT)
        set(D_TIMEOUT 300)
    endif()
    add_test(NAME ${D_NAME} COMMAND $<TARGET_FILE:torvane-test-desktop> -- ${D_COMMAND})
    set_tests_properties(${D_NAME} PROPERTIES
        TIMEOUT ${D_TIMEOUT}
        LABELS "desktop;${D_LABELS}"
        ENVIRONMENT "TORVANE_TEST_APP=$<TARGET_FILE:torvane-test-app>;TORVANE_SOURCE_DIR=${CMAKE_SOURCE_DIR};TORVANE_BINARY_DIR=${CMAKE_BINARY_DIR};${D_ENVIRONMENT}")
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
