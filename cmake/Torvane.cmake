# Shared helpers for the tree's CMakeLists files.

# ---- precompiled headers ---------------------------------------------------------------------

# The third-party and standard headers that nearly every file of a kind parses, precompiled once
# per kind and shared by every target of that kind (REUSE_FROM). Besides the runtime host's
# records (below), only headers that do not change with our code go here, so editing our other
# headers never rebuilds a precompiled header.
# A precompiled header differs from build to build and embeds its folder, so no file compiled on
# one is ever found in a compiler cache by another build: with ccache, a warm cache beats it by
# far, and it is off unless asked for. Without a cache (or with a cold one) it cuts a build's
# compile time by about a fifth.
if(CCACHE_PROGRAM)
    set(_torvane_pch_default OFF)
else()
    set(_torvane_pch_default ON)
endif()
option(TORVANE_PCH "Precompile the heavy third-party headers" ${_torvane_pch_default})

# Nothing here may bring std::quoted (<iomanip>, which <filesystem>, <QDir> and <QFile> include)
# into files that do not include it: an unqualified quoted() of our own would lose to it.
set(_torvane_pch_std
    <algorithm> <array> <atomic> <chrono> <cstdint> <cstring> <deque> <exception> <functional>
    <map> <memory> <mutex> <optional> <set> <sstream> <stdexcept> <string> <string_view>
    <thread> <type_traits> <unordered_map> <utility> <variant> <vector>)
set(_torvane_pch_json <boost/json.hpp> <boost/describe.hpp> <boost/mp11.hpp>)
set(_torvane_pch_qt <QObject> <QString> <QByteArray> <QCoreApplication> <QPointer> <QTimer>
    <QUrl> <qcoro/qcorotask.h>)
set(_torvane_pch_test <gtest/gtest.h> <gmock/gmock.h>)

# The runtime host's records are our own headers, but nearly every file of the areas that build
# on them includes them (through the runtime's events and the models' snapshots), and their
# declarations cost more to parse than the rest of this list: about two seconds a file.
# They change seldom, and a change to them recompiles most of those files anyway, so the
# targets that link them start from a precompiled header that holds them too. The other Qt
# targets keep the smaller one, which loads faster.
set(_torvane_pch_records
    [["Torvane/contracts/AccessRecords.h"]] [["Torvane/contracts/BrowserRecords.h"]]
    [["Torvane/contracts/ChatCallRecords.h"]] [["Torvane/contracts/ChatListRecords.h"]]
    [["Torvane/contracts/ChatRecords.h"]] [["Torvane/contracts/ExecutionRecords.h"]]
    [["Torvane/contracts/HomeFolderRecords.h"]] [["Torvane/contracts/InterfaceEventRecords.h"]]
    [["Torvane/contracts/JustInTimeRecords.h"]] [["Torvane/contracts/KnowledgeRecords.h"]]
    [["Torvane/contracts/MeetingRecords.h"]] [["Torvane/contracts/PhoneRecords.h"]]
    [["Torvane/contracts/PrivacyRecords.h"]] [["Torvane/contracts/RuntimeSessionRecords.h"]]
    [["Torvane/contracts/SharingRecords.h"]] [["Torvane/contracts/SuggestionRecords.h"]]
    [["Torvane/contracts/SuggestionRequestRecords.h"]] [["Torvane/contracts/SyncedFolderRecords.h"]]
    [["Torvane/contracts/VersionsRecords.h"]] [["Torvane/contracts/WorkspaceRecords.h"]])

# The kinds: qt (the app's areas and the toolkit), asio (the browser bridge, which has no Qt),
# qt_records (the Qt targets that link the records), and each with the test framework for the
# test programs.
set(_torvane_pch_headers_qt ${_torvane_pch_std} ${_torvane_pch_json} ${_torvane_pch_qt})
set(_torvane_pch_headers_qt_test ${_torvane_pch_headers_qt} ${_torvane_pch_test})
set(_torvane_pch_headers_qt_records ${_torvane_pch_headers_qt} ${_torvane_pch_records})
set(_torvane_pch_headers_qt_records_test ${_torvane_pch_headers_qt_records} ${_torvane_pch_test})
set(_torvane_pch_headers_asio ${_torvane_pch_std} ${_torvane_pch_json} <boost/asio.hpp>)
set(_torvane_pch_headers_asio_test ${_torvane_pch_headers_asio} ${_torvane_pch_test})
set(_torvane_pch_libs_qt Qt6::Core QCoro6::Core Boost::json Threads::Threads)
set(_torvane_pch_libs_qt_test ${_torvane_pch_libs_qt} GTest::gtest GTest::gmock)
set(_torvane_pch_libs_qt_records ${_torvane_pch_libs_qt})
set(_torvane_pch_libs_qt_records_test ${_torvane_pch_libs_qt_test})
set(_torvane_pch_libs_asio Boost::json Threads::Threads)
set(_torvane_pch_libs_asio_test ${_torvane_pch_libs_asio} GTest::gtest GTest::gmock)

# Whether what a target compiles against holds Qt, the test framework and the records; read
# once every target exists.
function(_torvane_link_closure target out_qt out_test out_records)
    set(seen)
    set(todo ${target})
    set(qt FALSE)
    set(test FALSE)
    set(records FALSE)
    while(todo)
        list(POP_FRONT todo item)
        # Link-only and conditional entries change nothing the compiler sees.
        if(item MATCHES "^\\$<" OR item IN_LIST seen)
            continue()
        endif()
        list(APPEND seen ${item})
        if(item MATCHES "^Qt6::")
            set(qt TRUE)
        elseif(item MATCHES "^GTest::")
            set(test TRUE)
        elseif(item STREQUAL "torvane_contracts")
            set(records TRUE)
        endif()
        if(TARGET ${item})
            get_target_property(libs ${item} INTERFACE_LINK_LIBRARIES)
            if(item STREQUAL target)
                get_target_property(libs ${item} LINK_LIBRARIES)
            endif()
            if(libs)
                list(APPEND todo ${libs})
            endif()
        endif()
    endwhile()
    set(${out_qt} ${qt} PARENT_SCOPE)
    set(${out_test} ${test} PARENT_SCOPE)
    set(${out_records} ${records} PARENT_SCOPE)
endfunction()

# Run at the end of the configuration for each of our targets: the kind follows from what the
# target links (Qt or not, the records or not, the test framework or not).
function(_torvane_precompile_now target)
    _torvane_link_closure(${target} qt test records)
    if(qt AND records)
        set(kind qt_records)
    elseif(qt)
        set(kind qt)
    else()
        set(kind asio)
    endif()
    if(test)
        string(APPEND kind _test)
    endif()
    set(owner torvane_pch_${kind})
    if(NOT TARGET ${owner})
        add_library(${owner} OBJECT ${CMAKE_SOURCE_DIR}/cmake/PrecompiledHeaders.cpp)
        target_link_libraries(${owner} PRIVATE ${_torvane_pch_libs_${kind}})
        target_precompile_headers(${owner} PRIVATE ${_torvane_pch_headers_${kind}})
        if(records)
            # Found as their users find them. The owner links nothing of ours: the records'
            # own library starts from this header too.
            target_include_directories(${owner} PRIVATE ${CMAKE_SOURCE_DIR})
        endif()
        set_target_properties(${owner} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
        if(test)
            torvane_test_optimization(${owner})
        endif()
    endif()
    # A precompiled header serves only a file compiled with at least the definitions it was made
    # with, and the headers of the kind must be found: the target compiles against every library
    # of the kind (include folders, definitions, options), without linking any it does not use.
    _torvane_interface_closure(deps ${_torvane_pch_libs_${kind}})
    foreach(dep IN LISTS deps)
        target_include_directories(${target} SYSTEM PRIVATE
            $<TARGET_PROPERTY:${dep},INTERFACE_INCLUDE_DIRECTORIES>)
        target_compile_definitions(${target} PRIVATE
            $<TARGET_PROPERTY:${dep},INTERFACE_COMPILE_DEFINITIONS>)
        target_compile_options(${target} PRIVATE
            $<TARGET_PROPERTY:${dep},INTERFACE_COMPILE_OPTIONS>)
    endforeach()
    target_precompile_headers(${target} REUSE_FROM ${owner})
    # Loading a precompiled header takes a second and a half, and most targets' moc file holds
    # nothing: our classes' meta-object code is included by their own source files instead. A
    # moc file that does hold code (the QML types' headers, which no source includes the code
    # of) parses the same Qt headers as the sources and starts from the precompiled header too.
    get_target_property(automoc ${target} AUTOMOC)
    if(automoc)
        _torvane_moc_scan(${target} moc unit uic)
        if(NOT unit)
            get_target_property(dir ${target} BINARY_DIR)
            set_source_files_properties(${dir}/${target}_autogen/mocs_compilation.cpp
                TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
        endif()
    endif()
    # A precompiled header used at another optimisation level than it was made with crashes
    # GCC 12: every user of a test kind's header is optimised as the test programs are.
    if(test)
        torvane_test_optimization(${target})
    endif()
endfunction()

# The given targets and every target their interfaces name, transitively.
function(_torvane_interface_closure out)
    set(seen)
    set(todo ${ARGN})
    while(todo)
        list(POP_FRONT todo item)
        if(item MATCHES "^\\$<" OR item IN_LIST seen OR NOT TARGET ${item})
            continue()
        endif()
        list(APPEND seen ${item})
        get_target_property(libs ${item} INTERFACE_LINK_LIBRARIES)
        if(libs)
            list(APPEND todo ${libs})
        endif()
    endwhile()
    set(${out} ${seen} PARENT_SCOPE)
endfunction()

# What AUTOMOC and AUTOUIC would find in a target: whether any of its files needs the
# meta-object compiler (`out_moc`), whether its moc file (mocs_compilation.cpp) holds code
# (`out_unit`), and whether it has a form for the UI compiler (`out_uic`). Its moc file holds
# code when a header AUTOMOC reads (one of the target's files, or beside a source of the same
# name) declares a meta-object whose moc_<name>.cpp no source includes. A file of AUTOMOC's
# that cannot be read now (generated, or named by a generator expression) counts as needing all.
set(_torvane_moc_macros "Q_OBJECT|Q_GADGET|Q_NAMESPACE|Q_PLUGIN_METADATA")
function(_torvane_moc_scan target out_moc out_unit out_uic)
    get_target_property(sources ${target} SOURCES)
    get_target_property(dir ${target} SOURCE_DIR)
    set(moc FALSE)
    set(uic FALSE)
    set(headers)
    set(included)
    foreach(source IN LISTS sources)
        # Qt's own generated files (QML type registrations, compiled QML, resources) are no
        # files of AUTOMOC.
        get_source_file_property(skip ${source} TARGET_DIRECTORY ${target} SKIP_AUTOGEN)
        get_source_file_property(skipMoc ${source} TARGET_DIRECTORY ${target} SKIP_AUTOMOC)
        if(skip OR skipMoc)
            continue()
        endif()
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir} NORMALIZE OUTPUT_VARIABLE path)
        if(source MATCHES "^\\$<" OR NOT EXISTS ${path})
            set(${out_moc} TRUE PARENT_SCOPE)
            set(${out_unit} TRUE PARENT_SCOPE)
            set(${out_uic} TRUE PARENT_SCOPE)
            return()
        endif()
        if(path MATCHES "\\.ui$")
            set(uic TRUE)
        elseif(path MATCHES "\\.(h|hh|hpp|hxx)$")
            list(APPEND headers ${path})
        elseif(path MATCHES "\\.(c|cc|cpp|cxx)$")
            file(STRINGS ${path} lines
                REGEX "${_torvane_moc_macros}|#include +[\"<][^\">]*(moc_[^\">/]+\\.cpp|\\.moc|ui_[^\">/]+\\.h)[\">]")
            foreach(line IN LISTS lines)
                if(line MATCHES "ui_[^\">/]+\\.h")
                    set(uic TRUE)
                    continue()
                endif()
                set(moc TRUE)
                if(line MATCHES "moc_([^\">/]+)\\.cpp")
                    list(APPEND included ${CMAKE_MATCH_1})
                endif()
            endforeach()
            cmake_path(REMOVE_EXTENSION path LAST_ONLY OUTPUT_VARIABLE stem)
            foreach(suffix .h .hh .hpp .hxx _p.h)
                if(EXISTS ${stem}${suffix})
                    list(APPEND headers ${stem}${suffix})
                endif()
            endforeach()
        endif()
    endforeach()
    set(unit FALSE)
    list(REMOVE_DUPLICATES headers)
    foreach(header IN LISTS headers)
        file(STRINGS ${header} lines REGEX "${_torvane_moc_macros}" LIMIT_COUNT 1)
        if(lines)
            set(moc TRUE)
            cmake_path(GET header STEM name)
            if(NOT name IN_LIST included)
                set(unit TRUE)
            endif()
        endif()
    endforeach()
    set(${out_moc} ${moc} PARENT_SCOPE)
    set(${out_unit} ${unit} PARENT_SCOPE)
    set(${out_uic} ${uic} PARENT_SCOPE)
endfunction()

# Run at the end of the configuration for each of our targets: a target with nothing for the
# meta-object compiler gets no AUTOMOC, and one with no form no AUTOUIC, whose steps (a scan of
# every file, the compiler's predefined macros, and a moc file to compile) are work for nothing.
# A QML module's types are registered from moc's output, so its targets keep AUTOMOC.
function(_torvane_autogen_now target)
    get_target_property(automoc ${target} AUTOMOC)
    get_target_property(autouic ${target} AUTOUIC)
    if(NOT automoc AND NOT autouic)
        return()
    endif()
    _torvane_moc_scan(${target} moc unit uic)
    get_target_property(uri ${target} QT_QML_MODULE_URI)
    if(NOT moc AND NOT uri)
        set_target_properties(${target} PROPERTIES AUTOMOC OFF)
    endif()
    if(NOT uic)
        set_target_properties(${target} PROPERTIES AUTOUIC OFF)
    endif()
endfunction()

# The same for the targets qt_add_qml_module makes beside a module's own: its resources, its
# compiled QML and its plugin's import hold only what rcc, qmlcachegen and Qt write, none of
# which is for moc or uic; the plugin's class is for moc.
function(_torvane_qml_autogen_now target dir)
    get_target_property(plugin ${target} QT_QML_MODULE_PLUGIN_TARGET)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(made IN LISTS targets)
        if(made MATCHES "^${target}_(resources_[0-9]+|qmlcache)$" OR
           (plugin AND made STREQUAL "${plugin}_init"))
            set_target_properties(${made} PROPERTIES AUTOMOC OFF AUTOUIC OFF)
        elseif(plugin AND made STREQUAL plugin)
            set_target_properties(${made} PROPERTIES AUTOUIC OFF)
        endif()
    endforeach()
endfunction()

# torvane_precompile(<target>): the target's files start from the shared precompiled headers of
# its kind, chosen once every target exists.
function(torvane_precompile target)
    if(TORVANE_PCH AND NOT TORVANE_FUZZ)
        # A deferred call reads its arguments when it runs: the name is written in now.
        cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] \
            CALL _torvane_precompile_now [[${target}]])")
    endif()
endfunction()

# Warnings and the shared precompiled headers, for each of our own targets.
function(torvane_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
    if(TORVANE_UNITY_BUILD)
        # A unit includes its files as GCC includes headers, and GCC then reports every test
        # fixture kept in a file's anonymous namespace as if a header held it.
        target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    endif()
    if(TORVANE_PCH)
        # With the standard headers precompiled, GCC 12 no longer holds back its false overflow
        # and bounds reports on inlined std::string concatenation (GCC bug 105329).
        target_compile_options(${target} PRIVATE
            $<$<CXX_COMPILER_ID:GNU>:-Wno-stringop-overflow -Wno-array-bounds>)
    endif()
    cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] \
        CALL _torvane_autogen_now [[${target}]])")
    torvane_precompile(${target})
endfunction()

# torvane_compress_qml_text(<target>)
# Has rcc write the QML text that qt_add_qml_module put in the target's resources again,
# compressed (see torvane_qml_module); a resource Qt names otherwise is left as it is.
function(torvane_compress_qml_text target)
    set(rcc_zstd)
    if(NOT QT_FEATURE_zstd)
        set(rcc_zstd --no-zstd)
    endif()
    foreach(n RANGE 0 9)
        set(out ${CMAKE_CURRENT_BINARY_DIR}/.rcc/qrc_${target}_raw_qml_${n}.cpp)
        get_source_file_property(generated ${out} GENERATED)
        if(NOT generated)
            break()
        endif()
        add_custom_command(OUTPUT ${out} APPEND
            COMMAND Qt6::rcc --threshold 30 ${rcc_zstd} --name ${target}_raw_qml_${n}
                --output ${out} ${CMAKE_CURRENT_BINARY_DIR}/.rcc/${target}_raw_qml_${n}.qrc)
    endforeach()
endfunction()

# torvane_qml_module(<target> <qt_add_qml_module arguments...>)
# Each of our QML modules, made by qt_add_qml_module with the folder every module of the build
# is written to (build/qml) as its import path. Without it the script compiler sees Qt's modules
# only: it cannot resolve the kit's Theme, the app's controls or the C++ types another module
# registers.
# Each module also names Qt Quick as the module its C++ types build on, so that the compiler
# resolves the value types their properties use (a colour, a font, a rectangle), which Qt Quick
# registers.
# The code compiled from a file holds the types of the modules it imports, so each file is
# compiled again when the type description of a module of ours it imports changes, and never
# before that description is written (a module need not link every module its views import).
# For that every module's description has the one name `plugins.qmltypes` in its folder.
# A module names the modules it builds on as DEPENDENCIES, never IMPORTS: an import line in its
# qmldir hands those modules on to every file that imports it, and the type loader then keeps an
# import entry for each of them in each such file (at the Home, a quarter of all its entries),
# whether the file names their types or not. Each file imports what it names.
function(torvane_qml_module target)
    # The keywords the modules use, so that the files are told from what follows them.
    cmake_parse_arguments(PARSE_ARGV 1 arg "NO_PLUGIN"
        "URI;VERSION;RESOURCE_PREFIX;OUTPUT_DIRECTORY"
        "QML_FILES;RESOURCES;SOURCES;IMPORTS;DEPENDENCIES")
    if(arg_IMPORTS)
        message(FATAL_ERROR "${target}: name ${arg_IMPORTS} as DEPENDENCIES, and import them in "
            "the files that use them")
    endif()
    qt_add_qml_module(${target} ${ARGN} TYPEINFO plugins.qmltypes
        IMPORT_PATH ${CMAKE_BINARY_DIR}/qml DEPENDENCIES QtQuick)
    # Each file is compiled to bytecode only, which the engine interprets and, for a function
    # that runs more than a few times, compiles when it first needs it. The C++ that Qt 6.4's
    # compiler writes instead costs every start more than it saves: each file's table of compiled
    # functions holds a list of types made before main runs (312 kB of the app's data written
    # whatever screen shows), and the compiled bindings lie apart from what calls them, so the
    # kernel maps pages of code around each one that runs. Measured beside that C++ (the shell
    # memory bench): 0.7 MB less at the sign-in screen, 1.1 MB less at the Home; the tour's and
    # the scrolled Home's processor time and frames are not higher.
    set_property(TARGET ${target} APPEND PROPERTY QT_QMLCACHEGEN_ARGUMENTS --only-bytecode)
    # The QML files' text stays in the resources beside their compiled code, and the type loader
    # reads the head of each file it looks for there, so at start the kernel maps all of it.
    # Qt 6.4 stores it uncompressed (text saves less than rcc's default threshold of 70 %), and
    # gives qt_add_qml_module no options for rcc: the resource is written again, compressed, once
    # the folder has added all its files. The text is only read for a file without compiled code.
    cmake_language(EVAL CODE "cmake_language(DEFER CALL torvane_compress_qml_text ${target})")
    cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] \
        CALL _torvane_qml_autogen_now [[${target}]] [[${CMAKE_CURRENT_SOURCE_DIR}]])")
    foreach(file IN LISTS arg_QML_FILES)
        if(NOT file MATCHES "\\.qml$")
            continue()
        endif()
        get_filename_component(absolute ${file} ABSOLUTE)
        file(READ ${absolute} text)
        string(REGEX MATCHALL "(^|\n)[ \t]*import[ \t]+Torvane[A-Za-z.]*" imports "${text}")
        set(types "")
        foreach(import IN LISTS imports)
            string(REGEX REPLACE ".*import[ \t]+" "" uri "${import}")
            string(REPLACE "." "/" path "${uri}")
            list(APPEND types ${CMAKE_BINARY_DIR}/qml/${path}/plugins.qmltypes)
        endforeach()
        list(REMOVE_DUPLICATES types)
        if(NOT types)
            continue()
        endif()
        # Where qt_add_qml_module (Qt 6.4) writes the file's compiled code; a name that no
        # longer matches stops the configuration here.
        file(RELATIVE_PATH relative ${CMAKE_CURRENT_SOURCE_DIR} ${absolute})
        string(REGEX REPLACE "\\.qml$" "_qml" compiled "${relative}")
        string(REGEX REPLACE "[$#?]+" "_" compiled "${compiled}")
        add_custom_command(
            OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/.rcc/qmlcache/${target}_${compiled}.cpp
            DEPENDS ${types} APPEND)
    endforeach()
endfunction()

# The test programs' own code is compiled without optimisation: it runs once per test, and even
# at -O1 the optimiser's time on GoogleTest's macros and the tests' coroutines is up to a quarter
# of the heaviest test units' compile time, the largest share of a build without a compiler
# cache. The code under test keeps the build type's optimisation.
function(torvane_test_optimization target)
    target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-O0>)
endfunction()

# The test programs link with lld where it is installed: GNU ld takes five to nine times as long
# on their large static links, which are most of a build's link time. The app and the
# benchmarks keep GNU ld, the linker the app's start and memory figures are measured with.
find_program(TORVANE_LLD ld.lld)
function(torvane_test_link target)
    if(TORVANE_LLD)
        target_link_options(${target} PRIVATE -fuse-ld=lld)
    endif()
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
    torvane_test_optimization(${T_NAME})
    torvane_test_link(${T_NAME})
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

# torvane_add_view_test(NAME <name> SOURCES <files...> LIBS <targets...> VIEWS <folder>
#                       [VIEWS_DEFINE <macro>] [DEFINES <definitions...>] [LABELS <labels...>]
#                       [TIMEOUT <seconds>] [ENVIRONMENT <VAR=value...>] [OPTIMIZED])
# A Qt Quick Test program: its QML test files in VIEWS, which the program reads from the macro
# VIEWS_DEFINE (TORVANE_VIEW_TESTS unless named), offscreen, TIMEOUT 240 unless given. OPTIMIZED
# compiles its own code as the test programs' (torvane_test_optimization): only for a program
# that links the test framework, whose precompiled header is made at that level (GCC takes no
# precompiled header made with optimisation into a file compiled without it).
function(torvane_add_view_test)
    cmake_parse_arguments(V "OPTIMIZED" "NAME;VIEWS;VIEWS_DEFINE;TIMEOUT"
        "SOURCES;LIBS;DEFINES;LABELS;ENVIRONMENT" ${ARGN})
    if(NOT V_VIEWS_DEFINE)
        set(V_VIEWS_DEFINE TORVANE_VIEW_TESTS)
    endif()
    if(NOT V_TIMEOUT)
        set(V_TIMEOUT 240)
    endif()
    add_executable(${V_NAME} ${V_SOURCES})
    set_target_properties(${V_NAME} PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests AUTOMOC ON)
    target_link_libraries(${V_NAME} PRIVATE ${V_LIBS} Qt6::QuickTest)
    target_compile_definitions(${V_NAME} PRIVATE ${V_VIEWS_DEFINE}="${V_VIEWS}" ${V_DEFINES})
    torvane_warnings(${V_NAME})
    torvane_test_link(${V_NAME})
    if(V_OPTIMIZED)
        torvane_test_optimization(${V_NAME})
    endif()
    add_test(NAME ${V_NAME} COMMAND ${V_NAME})
    set(environment QT_QPA_PLATFORM=offscreen ${V_ENVIRONMENT})
    set_tests_properties(${V_NAME} PROPERTIES TIMEOUT ${V_TIMEOUT} LABELS "${V_LABELS}"
        ENVIRONMENT "${environment}")
endfunction()

# torvane_add_desktop_test(NAME <name> COMMAND <command> [args...]
#                          [TIMEOUT <seconds>] [LABELS <labels...>] [ENVIRONMENT <VAR=value...>])
# Registers a command that needs a real desktop. ctest runs it under torvane-test-desktop
# (tests/desktop), which starts a private X11 display (Xvfb), session bus, accessibility bus
# with its registry and window manager, runs the command, and tears everything down after
# it, however it ended. The command finds them through DISPLAY, DBUS_SESSION_BUS_ADDRESS and
# XDG_RUNTIME_DIR, and TORVANE_TEST_DESKTOP names the desktop's folder; TORVANE_TEST_APP is
# the peer app (tests/desktop/TestApp.cpp) and tests/desktop/PeerApp.h starts it. Each such
# test gets its own desktop, so no two ever share a focus or a window stack. They run one at a
# time all the same: several desktops at once (each a display server, a window manager, buses
# and apps) starve each other's window managers on a small machine, and the tests that check
# stacking from one frame to the next then fail for want of CPU. Labelled "desktop".
function(torvane_add_desktop_test)
    cmake_parse_arguments(D "" "NAME;TIMEOUT" "COMMAND;LABELS;ENVIRONMENT" ${ARGN})
    if(NOT D_TIMEOUT)
        set(D_TIMEOUT 300)
    endif()
    add_test(NAME ${D_NAME} COMMAND $<TARGET_FILE:torvane-test-desktop> -- ${D_COMMAND})
    set_tests_properties(${D_NAME} PROPERTIES
        TIMEOUT ${D_TIMEOUT}
        LABELS "desktop;${D_LABELS}"
        RESOURCE_LOCK torvane-test-desktop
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
    # Line tables are all a report needs for its files and lines; full debug information would
    # double the build.
    add_compile_options(-fsanitize=${_torvane_sanitizers} -fno-sanitize-recover=all
                        -fno-omit-frame-pointer -g1)
    add_link_options(-fsanitize=${_torvane_sanitizers})
    # Each test program links most of the tree's libraries, instrumented and with their line
    # tables: up to 495 MB a program and about 35 GB for the build's test programs, more than a
    # machine beside other builds has free. A quarter of such a program is its relative
    # relocations (the checks' data point at their file names and types), which the packed form
    # stores in a few bytes each; the line tables, in the objects too, are kept compressed,
    # which the symbolizer reads as they are; and the link drops the functions nothing calls
    # (each is in a section of its own). The largest program goes from 499 to 284 MB.
    add_compile_options(-gz)
    add_link_options(LINKER:--gc-sections LINKER:--compress-debug-sections=zlib
                     LINKER:-z,pack-relative-relocs)
    # One such link takes a few GB of memory; eight at once ran a 23 GB machine out of it.
    set(TORVANE_SANITIZER_LINK_JOBS 3 CACHE STRING "Programs linked at once in the sanitizer build")
    set_property(GLOBAL APPEND PROPERTY JOB_POOLS torvane_link=${TORVANE_SANITIZER_LINK_JOBS})
    set(CMAKE_JOB_POOL_LINK torvane_link)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND "undefined" IN_LIST TORVANE_SANITIZERS)
        # clang 14 cannot emit the function-type check's prologue data in coroutine bodies
        # ("Cannot represent a difference across sections"); every other check stays on.
        add_compile_options(-fno-sanitize=function)
    endif()
endif()

# torvane_sanitize_with_full_stacks(<tests...>)
# Under the sanitizers, the given tests take a full stack at every allocation, for a suppression
# of a third-party library that a quick stack cannot match (it stops at the first frame without a
# frame pointer). Unwinding through the debug information at each of the real app's allocations,
# Qt WebEngine's Chromium above all, makes these tests several times slower than with quick
# stacks, so they get three times their limit in this build; the other builds keep theirs.
function(torvane_sanitize_with_full_stacks)
    if(NOT TORVANE_SANITIZERS)
        return()
    endif()
    foreach(test IN LISTS ARGN)
        set_property(TEST ${test} APPEND PROPERTY
            ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=string_append::fast_unwind_on_malloc=0")
        get_test_property(${test} TIMEOUT timeout)
        math(EXPR timeout "${timeout} * 3")
        set_tests_properties(${test} PROPERTIES TIMEOUT ${timeout})
    endforeach()
endfunction()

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
