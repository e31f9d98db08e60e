# Helpers shared by every folder. Sources are globbed so that adding a file
# to a folder needs no edit of its CMakeLists.txt.

# tov_sources(VAR dir...) : every .cpp/.c below the given folders.
function(tov_sources var)
  set(all)
  foreach(d ${ARGN})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.c)
    list(APPEND all ${found})
  endforeach()
  set(${var} ${all} PARENT_SCOPE)
endfunction()

# tov_hidden(target) : a deliverable shows only its extern "C" exports.
# Module code also keeps its calls as calls: the allocation operators credit
# a block to the module holding their return address, and a sibling call
# (`return new T[n]` compiled as a jump) would hand them the caller's.
function(tov_hidden target)
  set_target_properties(${target} PROPERTIES C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  get_target_property(type ${target} TYPE)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    target_compile_options(${target} PRIVATE -fno-optimize-sibling-calls)
  endif()
endfunction()

# tov_module(name dir LIBS...) : a shared module libNAME.so from dir/*.cpp.
function(tov_module name dir)
  tov_sources(srcs ${dir})
  if(NOT srcs)
    return()
  endif()
  add_library(${name} SHARED ${srcs})
  tov_hidden(${name})
  target_link_libraries(${name} PRIVATE ${ARGN})
endfunction()

# tov_test(name dir LIBS...) : one GoogleTest binary from dir/*.cpp, registered with CTest.
function(tov_test name dir)
  if(NOT TOV_BUILD_TESTS)
    return()
  endif()
  tov_sources(srcs ${dir})
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE tovtestsupport GTest::gtest ${ARGN})
  # Jobs printed by a test go through the default print processor.
  if(TARGET winprint)
    add_dependencies(${name} winprint)
  endif()
  target_compile_definitions(${name} PRIVATE TOV_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/${dir}/data" TOV_OUTPUT_DIR="${TOV_OUTPUT_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 LABELS ${name})
  set_property(GLOBAL APPEND PROPERTY TOV_TEST_TARGETS ${name})
endfunction()

# tov_test_loads(test module...) : the modules a test binary loads at run time
# (test modules, outside stand-ins, deliverables). They are built whenever
# the test binary is, so building one test target alone gives passing tests.
# Modules of folders that are not part of the build are passed over.
function(tov_test_loads test)
  set_property(GLOBAL APPEND PROPERTY TOV_TEST_LOADS_${test} ${ARGN})
endfunction()

# Called once every folder has added its targets.
function(tov_apply_test_loads)
  get_property(tests GLOBAL PROPERTY TOV_TEST_TARGETS)
  foreach(test ${tests})
    get_property(modules GLOBAL PROPERTY TOV_TEST_LOADS_${test})
    foreach(module ${modules})
      if(TARGET ${module})
        add_dependencies(${test} ${module})
      endif()
    endforeach()
  endforeach()
endfunction()

# tov_static(name dir LIBS...) : a static library of shared code (linked into
# each deliverable, so its singletons are per module), with dir/include public.
function(tov_static name dir)
  tov_sources(srcs ${dir}/src)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    tov_hidden(${name})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/include)
    target_link_libraries(${name} PUBLIC ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/include)
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()
