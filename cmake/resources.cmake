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
  target_sources(${target} PRIVATE ${out})
endfunction()
