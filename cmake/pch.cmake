# Shared precompiled headers. The platform's headers and the test framework's
# are read by most sources and cost seconds each under the sanitizers; they
# are compiled once per set of compile flags and loaded by every source that
# reads them anyway (tools/pch-sources.py picks those sources, so no source
# sees a header it would not have read). A precompiled header only holds for
# the flags it was built with (position-independent code for libraries or
# executables, symbol visibility, the test framework's own defines), so there
# is one for each kind of target, built by a small target of its own that the
# others reuse it from:
#   tov_pch_module   deliverables and their static libraries (hidden symbols)
#   tov_pch_library  the platform library and the other libraries
#   tov_pch_program  executables
#   tov_pch_test     test executables (the platform and the test framework)
# A target whose flags differ from its kind's is left as it is.
option(TOV_PCH "Compile the common headers once and reuse them (precompiled headers)" ON)

# With a compiler cache in front, gcc must name the precompiled header in its
# preprocessed output, so the cache hashes the header it will load.
if(TOV_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fpch-preprocess>)
endif()

set(TOV_PCH_STD_HEADERS <algorithm> <functional> <map> <memory> <optional> <string> <string_view> <vector>)

# The targets of a folder and of every folder below it.
function(_tov_pch_targets var dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    _tov_pch_targets(more ${sub})
    list(APPEND targets ${more})
  endforeach()
  set(${var} ${targets} PARENT_SCOPE)
endfunction()

# The kind of a target (module, library, program, test), or "" where its
# flags are not exactly those of a kind.
function(_tov_pch_kind var target)
  set(${var} "" PARENT_SCOPE)
  get_target_property(type ${target} TYPE)
  get_target_property(imported ${target} IMPORTED)
  if(imported OR NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
    return()
  endif()
  foreach(p CXX_STANDARD POSITION_INDEPENDENT_CODE CXX_VISIBILITY_PRESET VISIBILITY_INLINES_HIDDEN COMPILE_OPTIONS
            LINK_LIBRARIES)
    get_target_property(${p} ${target} ${p})
    if(NOT ${p})
      set(${p} "")
    endif()
  endforeach()
  # The options every target of the top folder has (warnings, sanitizers).
  get_property(common DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY COMPILE_OPTIONS)
  if(CXX_STANDARD AND NOT CXX_STANDARD STREQUAL "${CMAKE_CXX_STANDARD}")
    return()
  endif()
  if(NOT POSITION_INDEPENDENT_CODE STREQUAL "" AND NOT POSITION_INDEPENDENT_CODE)
    return()
  endif()
  if(type STREQUAL "EXECUTABLE")
    if(CXX_VISIBILITY_PRESET OR VISIBILITY_INLINES_HIDDEN OR NOT COMPILE_OPTIONS STREQUAL "${common}")
      return()
    endif()
    if("GTest::gtest" IN_LIST LINK_LIBRARIES OR "tovtestsupport" IN_LIST LINK_LIBRARIES)
      set(${var} test PARENT_SCOPE)
    else()
      set(${var} program PARENT_SCOPE)
    endif()
  elseif(CXX_VISIBILITY_PRESET STREQUAL "hidden" AND VISIBILITY_INLINES_HIDDEN
         AND COMPILE_OPTIONS STREQUAL "${common};-fno-optimize-sibling-calls")
    set(${var} module PARENT_SCOPE)
  elseif(NOT CXX_VISIBILITY_PRESET AND NOT VISIBILITY_INLINES_HIDDEN AND COMPILE_OPTIONS STREQUAL "${common}")
    set(${var} library PARENT_SCOPE)
  endif()
endfunction()

# Called once every folder has added its targets.
function(tov_apply_precompiled_headers)
  if(NOT TOV_PCH AND NOT TOV_UNITY_TESTS GREATER 1)
    return()
  endif()
  set(list_file ${CMAKE_BINARY_DIR}/tov_pch_sources.cmake)
  execute_process(COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/pch-sources.py ${CMAKE_SOURCE_DIR} ${list_file}
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(WARNING "tools/pch-sources.py failed (${status}): building without precompiled headers")
    return()
  endif()
  include(${list_file})
  # The test programs' batches (tov_test_batches). A source with a directive
  # before its first include (a feature macro the system headers read)
  # compiles alone: the sources before it in a batch have read those headers
  # already. A batch takes the precompiled header when one of its sources
  # would.
  _tov_pch_targets(targets ${CMAKE_SOURCE_DIR})
  foreach(target ${targets})
    tov_apply_test_batches(${target} SUITED TOV_PCH_TEST_SOURCES ALONE ${TOV_DIRECTIVE_FIRST_SOURCES})
  endforeach()
  if(NOT TOV_PCH)
    return()
  endif()
  # The lists are made again at each configure (a new source configures
  # again through its folder's glob); until then a source that has just
  # begun to read the platform's headers goes without the precompiled one.
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/pch-sources.py)

  # Which targets take which header, and which of their sources it suits.
  _tov_pch_targets(targets ${CMAKE_SOURCE_DIR})
  set(users)
  foreach(target ${targets})
    _tov_pch_kind(kind ${target})
    if(NOT kind)
      continue()
    endif()
    if(kind STREQUAL "test")
      set(suited ${TOV_PCH_TEST_SOURCES})
    else()
      set(suited ${TOV_PCH_PLATFORM_SOURCES})
    endif()
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    set(used OFF)
    foreach(source ${sources})
      if(NOT source MATCHES "\\.cpp$" OR source MATCHES "^\\$<")
        continue()
      endif()
      get_filename_component(path ${source} ABSOLUTE BASE_DIR ${dir})
      string(MAKE_C_IDENTIFIER "${dir}|${path}" key)
      if(path IN_LIST suited)
        set(used ON)
        if(NOT DEFINED _tov_pch_skip_${key})
          set(_tov_pch_skip_${key} OFF)
        endif()
      else()
        # A source built by two targets has one set of properties: it takes
        # the header only where every target it is built in would.
        set(_tov_pch_skip_${key} ON)
      endif()
      list(APPEND _tov_pch_sources_${target} "${path}")
    endforeach()
    if(used)
      list(APPEND users ${target})
      set(_tov_pch_kind_${target} ${kind})
    endif()
  endforeach()
  if(NOT users)
    return()
  endif()

  # The targets that build the headers: one empty source each.
  set(stub ${CMAKE_BINARY_DIR}/tov_pch/stub.cpp)
  set(main ${CMAKE_BINARY_DIR}/tov_pch/main.cpp)
  file(CONFIGURE OUTPUT ${stub} CONTENT "// The precompiled header's own source.\n")
  file(CONFIGURE OUTPUT ${main} CONTENT "// The precompiled header's own source.\nint main() { return 0; }\n")
  set(platform_include ${CMAKE_SOURCE_DIR}/platform/include)
  add_library(tov_pch_module STATIC EXCLUDE_FROM_ALL ${stub})
  tov_hidden(tov_pch_module)
  add_library(tov_pch_library STATIC EXCLUDE_FROM_ALL ${stub})
  add_executable(tov_pch_program EXCLUDE_FROM_ALL ${main})
  foreach(kind module library program)
    target_include_directories(tov_pch_${kind} PRIVATE ${platform_include})
    target_precompile_headers(tov_pch_${kind} PRIVATE <win32/windows.h> ${TOV_PCH_STD_HEADERS})
  endforeach()
  # A build without tests (the benchmark's) has no test framework to put in
  # the test programs' header, nor any test program to use it.
  if(TARGET GTest::gtest)
    add_executable(tov_pch_test EXCLUDE_FROM_ALL ${main})
    target_link_libraries(tov_pch_test PRIVATE GTest::gtest)
    target_include_directories(tov_pch_test PRIVATE ${platform_include})
    target_precompile_headers(tov_pch_test PRIVATE <win32/windows.h> <gtest/gtest.h> ${TOV_PCH_STD_HEADERS})
  endif()

  foreach(target ${users})
    get_target_property(dir ${target} SOURCE_DIR)
    foreach(path ${_tov_pch_sources_${target}})
      string(MAKE_C_IDENTIFIER "${dir}|${path}" key)
      if(_tov_pch_skip_${key})
        set_source_files_properties(${path} DIRECTORY ${dir} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
      endif()
    endforeach()
    target_precompile_headers(${target} REUSE_FROM tov_pch_${_tov_pch_kind_${target}})
  endforeach()
endfunction()
