# Helpers that give every target the same shape: one folder, its *.cpp files, and a
# tests/ subfolder that builds into one GoogleTest executable named <target>_tests.

function(merrow_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # g++ 12 reports -Wrestrict inside std::string at -O3 where no overlap exists (GCC bug 105329).
    target_compile_options(${target} PRIVATE -Wno-restrict)
    # g++ 12 at -O2 also reports -Wdangling-pointer for plain value copies of a local into a
    # member (a point copied in a gesture recogniser); the warning has no true positive here.
    target_compile_options(${target} PRIVATE -Wno-dangling-pointer)
    if(CMAKE_UNITY_BUILD)
      # A unity batch includes each source file, so a test fixture in an anonymous namespace
      # becomes a type with internal linkage from an included file, which g++ reports.
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
  if(MERROW_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# merrow_library(<name> LINKS <targets...> [PRIVATE_LINKS ...] [TEST_LINKS ...] [NO_INSTALL])
# Builds the *.cpp files of the current folder (not its subfolders) into a library: static unless
# BUILD_SHARED_LIBS is on. Headers are included from the repository root
# (#include "platform/runtime/MainLoop.hpp"), and installed under the same paths below
# <includedir>/merrow. NO_INSTALL marks test-only and example code: always static, never installed.
function(merrow_library name)
  cmake_parse_arguments(ARG "NO_INSTALL" "" "LINKS;PRIVATE_LINKS;TEST_LINKS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.hpp)
  set(include_root $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}> $<INSTALL_INTERFACE:${MERROW_INSTALL_INCLUDE_ROOT}>)
  if(sources)
    if(ARG_NO_INSTALL)
      add_library(${name} STATIC ${sources} ${headers})
    else()
      add_library(${name} ${sources} ${headers})
    endif()
    target_include_directories(${name} PUBLIC ${include_root})
    target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
    # The headers are C++20: a host compiling them as anything older is told by CMake.
    target_compile_features(${name} PUBLIC cxx_std_20)
    # Shared libraries are named libX.so.<major> (the ABI may change with any 0.x version).
    set_target_properties(${name} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
    # No <name>_EXPORTS definition in a shared build (nothing reads it): its objects are then
    # compiled exactly as the static build's position-independent ones, and found in the cache.
    set_target_properties(${name} PROPERTIES DEFINE_SYMBOL "")
    merrow_warnings(${name})
  else()
    add_library(${name} INTERFACE ${headers})
    target_include_directories(${name} INTERFACE ${include_root})
    target_link_libraries(${name} INTERFACE ${ARG_LINKS})
    target_compile_features(${name} INTERFACE cxx_std_20)
  endif()
  if(NOT ARG_NO_INSTALL)
    merrow_install_library(${name} "${headers}")
  endif()
  if(MERROW_BUILD_TESTS AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    string(REPLACE ";" "," test_links "${ARG_TEST_LINKS}")
    set_property(GLOBAL APPEND PROPERTY MERROW_PENDING_TESTS "${name}|${CMAKE_CURRENT_SOURCE_DIR}/tests|${test_links}")
  endif()
endfunction()

# merrow_exit_probe(<executable> <source> LINKS <targets...> PROBES <test|scenario|runs>...)
# Builds an exit probe (see platform/testkit/ExitProbe.hpp) and adds one test for each
# "<test name>|<scenario>|<runs>": the probe runs the scenario that many times. A probe that
# could not do what it needs on this system ends with 77, which the test reads as skipped.
function(merrow_exit_probe executable source)
  cmake_parse_arguments(ARG "" "" "LINKS;PROBES" ${ARGN})
  add_executable(${executable} ${source})
  target_link_libraries(${executable} PRIVATE ${ARG_LINKS})
  merrow_warnings(${executable})
  foreach(probe IN LISTS ARG_PROBES)
    string(REPLACE "|" ";" probe "${probe}")
    list(GET probe 0 test_name)
    list(GET probe 1 scenario)
    list(GET probe 2 runs)
    add_test(NAME ${test_name} COMMAND ${executable} ${scenario} ${runs})
    set_tests_properties(${test_name} PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77)
  endforeach()
endfunction()

# Installs a library and its headers, and exports it as Merrow::<name> (the chat framework's
# ov_<x> libraries as Merrow::<x>: Merrow::engine, Merrow::sdk).
function(merrow_install_library name headers)
  string(REGEX REPLACE "^ov_" "" export_name ${name})
  set_target_properties(${name} PROPERTIES EXPORT_NAME ${export_name})
  install(TARGETS ${name} EXPORT MerrowTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  install(FILES ${headers} DESTINATION ${MERROW_INSTALL_INCLUDE_ROOT}/${folder})
  set_property(GLOBAL APPEND PROPERTY MERROW_INSTALLED_LIBRARIES ${name})
endfunction()

# Called once at the end of the top-level list, when the test kit exists.
function(merrow_add_pending_tests)
  if(NOT MERROW_BUILD_TESTS)
    return()
  endif()
  get_property(pending GLOBAL PROPERTY MERROW_PENDING_TESTS)
  foreach(entry IN LISTS pending)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 name)
    list(GET parts 1 dir)
    list(GET parts 2 extra_links)
    string(REPLACE "," ";" extra_links "${extra_links}")
    file(GLOB test_sources CONFIGURE_DEPENDS ${dir}/*.cpp)
    if(NOT test_sources)
      continue()
    endif()
    add_executable(${name}_tests ${test_sources})
    target_link_libraries(${name}_tests PRIVATE ${name} pf_testkit ${extra_links} GTest::gtest GTest::gmock)
    merrow_warnings(${name}_tests)
    if(MERROW_TEST_COMPILE_OPTIONS)
      target_compile_options(${name}_tests PRIVATE ${MERROW_TEST_COMPILE_OPTIONS})
    endif()
    if(MERROW_TEST_SHARDS GREATER 0)
      math(EXPR last_shard "${MERROW_TEST_SHARDS} - 1")
      foreach(shard RANGE ${last_shard})
        add_test(NAME ${name}_tests/${shard} COMMAND ${name}_tests)
        set_tests_properties(${name}_tests/${shard} PROPERTIES
          ENVIRONMENT "GTEST_TOTAL_SHARDS=${MERROW_TEST_SHARDS};GTEST_SHARD_INDEX=${shard}"
          LABELS ${name}_tests)
      endforeach()
    else()
      gtest_discover_tests(${name}_tests DISCOVERY_MODE PRE_TEST)
    endif()
  endforeach()
endfunction()

# The programs built in this tree (tests, example hosts, benchmarks, fuzzers) find the
# resources in the source tree when nothing else names them. The place is compiled into the
# programs alone, never into a library, so no installed file holds a path of the build machine.
function(merrow_add_build_tree_resources)
  set(source ${PROJECT_BINARY_DIR}/generated/MerrowBuildResources.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT
"// Generated: the source tree's resources, for the programs of the build tree.
extern \"C\" {
__attribute__((weak)) extern const char merrow_build_resources_dir[] = \"${PROJECT_SOURCE_DIR}/resources\";
}
")
  set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  set(pending ${PROJECT_SOURCE_DIR})
  while(pending)
    list(POP_FRONT pending dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "EXECUTABLE")
        target_sources(${target} PRIVATE ${source})
      endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND pending ${subdirs})
  endwhile()
endfunction()
