# Shared compile settings and helpers for every module of the project.

set(ORV_WARNINGS -Wall -Wextra -Werror)
# At -O3 (the benchmark build) g++ 12 warns that std::string's own concatenation may copy
# overlapping bytes, a false alarm inside the standard library: it stays a warning there.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND ORV_WARNINGS $<$<CONFIG:Release>:-Wno-error=restrict>)
endif()

if(ORV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # Made with clang, the sanitizer build also links the fuzz harnesses: edge counters (cheap,
  # unlike the fuzz build's comparison tracing) give libFuzzer the coverage it steers by.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND NOT ORV_FUZZ)
    add_compile_options(-fsanitize-coverage=inline-8bit-counters,pc-table)
  endif()
endif()
if(ORV_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
if(ORV_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Include roots. Every header is named by its path from the project root
# ("platform/win/files.h"), so the root as an include folder lets a file include any header
# of the tree. The layers that sit apart from the engine compile against a view of the root
# instead, a folder of symbolic links that holds only what they may include: the platform
# sees platform/; the transition and the style modules see platform/, their own folder and
# the engine's exported interface. The engine, the tools, the tests, the benchmarks and the
# fuzzers see the whole root; the layering test (tests/layering) judges every include of the
# tree against the finer rules.
function(orv_include_view name)
  set(view ${CMAKE_BINARY_DIR}/include_views/${name})
  foreach(entry IN LISTS ARGN)
    get_filename_component(parent ${view}/${entry} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(NOT IS_SYMLINK ${view}/${entry})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${entry} ${view}/${entry} SYMBOLIC)
    endif()
  endforeach()
  set(ORV_VIEW_${name} ${view} PARENT_SCOPE)
endfunction()
orv_include_view(platform platform)
orv_include_view(transition platform transition engine/interface/orv_exports.h)
orv_include_view(style platform style engine/interface/orv_exports.h)

# orv_module(<target> <STATIC|SHARED|OBJECT> sources...): one folder's library with the
# project's warnings and the include root of its layer, which its users inherit.
function(orv_module target kind)
  add_library(${target} ${kind} ${ARGN})
  target_compile_options(${target} PRIVATE ${ORV_WARNINGS})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX MATCH "^[^/]+" layer "${folder}")
  if(DEFINED ORV_VIEW_${layer})
    target_include_directories(${target} PUBLIC ${ORV_VIEW_${layer}})
  else()
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  endif()
endfunction()

# The public conformance suites live beside the checkout; tests that need them skip when
# they are absent.
set(ORV_TESTDATA_DIR "" CACHE PATH "Folder of the public image conformance suites")
if(NOT ORV_TESTDATA_DIR)
  foreach(candidate ${PROJECT_SOURCE_DIR}/../shared/testdata /work/shared/testdata)
    if(IS_DIRECTORY ${candidate})
      get_filename_component(ORV_TESTDATA_DIR ${candidate} ABSOLUTE)
      break()
    endif()
  endforeach()
endif()

# orv_test_program(<name> SOURCES s1... LIBS lib...): a program that tests run as a child, a
# host in a process of its own.
function(orv_test_program name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_compile_options(${name} PRIVATE ${ORV_WARNINGS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${T_LIBS})
endfunction()

# orv_test(<name> LABELS l1 [l2...] SOURCES s1... LIBS lib...): a GoogleTest program whose
# cases CTest discovers one by one, carrying the given labels.
function(orv_test name)
  cmake_parse_arguments(T "" "" "LABELS;SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_compile_options(${name} PRIVATE ${ORV_WARNINGS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  # gtest_discover_tests passes each item of a PROPERTIES value on as a separate word, so a
  # two-variable ENVIRONMENT would keep only its first; the variables go through env instead.
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
    "env;ORV_SOURCE_DIR=${PROJECT_SOURCE_DIR};ORV_TESTDATA=${ORV_TESTDATA_DIR}")
  list(GET T_LABELS 0 first_label)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES LABELS "${first_label}"
    DISCOVERY_TIMEOUT 60)
  # A list of labels does not survive the discovery script's argument passing whole, so tests
  # with several labels get them from a file that CTest reads after the discovered tests.
  list(LENGTH T_LABELS label_count)
  if(label_count GREATER 1)
    set(labels_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
    file(WRITE ${labels_file}
      "foreach(t IN LISTS ${name}_TESTS)\n  set_tests_properties(\"\${t}\" PROPERTIES LABELS \"${T_LABELS}\")\nendforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_file})
  endif()
endfunction()

find_package(Threads REQUIRED)
