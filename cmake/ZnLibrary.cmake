# zn_subsystem(NAME DIR DEPS...): a static library of every .cpp in DIR (not recursive).
# The glob re-runs at build time, so a new source file needs no edit here.
function(zn_subsystem name dir)
  file(GLOB _srcs CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(_srcs)
    add_library(${name} STATIC ${_srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

# zn_test(NAME DIR [LABEL label] LIBS lib...): one GoogleTest executable of every .cpp in
# DIR, each test registered with CTest under the given label (e2e, fuzz) if any.
function(zn_test name dir)
  cmake_parse_arguments(ZT "" "LABEL" "LIBS" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(NOT _srcs)
    return()
  endif()
  add_executable(${name} ${_srcs})
  target_link_libraries(${name} PRIVATE ${ZT_LIBS} GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    ZN_BINARY_DIR="${PROJECT_BINARY_DIR}" ZN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  # Headless runs get SDL's dummy drivers from the environment (the Makefile's test target
  # sets them), so a developer with a display may watch the window tests.
  if(ZT_LABEL)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${ZT_LABEL})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
