# Helpers shared by every module's CMakeLists.txt.

# mirol_module(<name> SOURCES ... [LINUX_SOURCES ...] [WINDOWS_SOURCES ...] [DEPS ...])
# One static library per module: mirol_<name>, with src/ as the include root so that
# headers are included as "core/error.h", "model/config.h", ...
function(mirol_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINUX_SOURCES;WINDOWS_SOURCES;DEPS" ${ARGN})
  set(sources ${ARG_SOURCES})
  if(WIN32)
    list(APPEND sources ${ARG_WINDOWS_SOURCES})
  else()
    list(APPEND sources ${ARG_LINUX_SOURCES})
  endif()
  add_library(mirol_${name} STATIC ${sources})
  target_include_directories(mirol_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(mirol_${name} PUBLIC ${ARG_DEPS})
  target_compile_options(mirol_${name} PRIVATE -Wall -Wextra)
endfunction()

# Test code is compiled for debugging: it is more than half of what a build compiles. GCC's -Og
# costs little more than no optimisation and keeps small inline functions inline; clang's -Og is
# its -O1, twice the time of -O0 under the sanitizers, so there test code is not optimised. The
# modules the tests drive keep the build's own optimisation, so the tests exercise the code as
# it ships.
function(mirol_test_code target)
  target_compile_options(${target} PRIVATE $<IF:$<CXX_COMPILER_ID:Clang>,-O0,-Og>)
endfunction()

# mirol_test(<name> SOURCES ... [DEPS ...])
# On Linux every GoogleTest case becomes one ctest test; under wine each program is one test,
# because discovering cases would mean starting wine at build time.
function(mirol_test name)
  # LOCK names a resource that tests must not share while running (the display's pointer).
  cmake_parse_arguments(ARG "" "LOCK" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  mirol_test_code(${name})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} mirol_gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  if(WIN32)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS "windows;${ARG_LABELS}")
  else()
    include(GoogleTest)
    set(properties LABELS "${ARG_LABELS}")
    if(ARG_LOCK)
      list(APPEND properties RESOURCE_LOCK ${ARG_LOCK})
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES ${properties})
  endif()
endfunction()
