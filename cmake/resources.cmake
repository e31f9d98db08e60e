# tov_resources(target script.rc [more.rc ...]) : compiles the module's
# resource scripts (tools/rescomp) into a generated source of the target,
# which exports the resource blob the platform's resource calls read.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(TOV_RESCOMP ${CMAKE_SOURCE_DIR}/tools/rescomp/rescomp.py)

function(tov_resources target)
  set(scripts)
  foreach(s ${ARGN})
    get_filename_component(abs ${s} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND scripts ${abs})
  endforeach()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND Python3::Interpreter ${TOV_RESCOMP} -o ${out} --depfile ${out}.d ${scripts}
    DEPENDS ${TOV_RESCOMP} ${scripts}
    DEPFILE ${out}.d
    COMMENT "Compiling resources of ${target}"
    VERBATIM)
  get_target_property(target_dir ${target} SOURCE_DIR)
  if(NOT target_dir STREQUAL CMAKE_CURRENT_SOURCE_DIR)
    # A target of another folder only learns of the generating rule through
    # a target of this folder.
    add_custom_target(${target}_resources DEPENDS ${out})
    add_dependencies(${target} ${target}_resources)
    set_source_files_properties(${out} DIRECTORY ${target_dir} PROPERTIES GENERATED TRUE)
  endif()
  target_sources(${target} PRIVATE ${out})
endfunction()

# The platform's resource test modules (platform/testmodules/restest*) carry
# resource scripts beside their sources; they are compiled in once every
# target of the build exists.
function(_tov_test_module_resources)
  file(GLOB dirs LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/platform/testmodules/restest*)
  foreach(d ${dirs})
    get_filename_component(name ${d} NAME)
    file(GLOB scripts ${d}/*.rc)
    list(SORT scripts)
    if(TARGET ${name} AND scripts)
      tov_resources(${name} ${scripts})
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _tov_test_module_resources)
