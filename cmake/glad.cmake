# Generates a GL 4.6 core loader with the `glad` command at build time and
# wraps it in a static library target. Nothing generated is committed.
function(glad_generate target out_dir extra)
  set(gl_c "${out_dir}/src/gl.c")
  set(gl_h "${out_dir}/include/glad/gl.h")
  separate_arguments(extra_args UNIX_COMMAND "${extra}")
  add_custom_command(
    OUTPUT "${gl_c}" "${gl_h}" "${out_dir}/include/KHR/khrplatform.h"
    COMMAND "${GLAD_EXECUTABLE}" --quiet --reproducible --api gl:core=4.6
            --extensions= --out-path "${out_dir}" c ${extra_args}
    COMMENT "Generating GL 4.6 core loader in ${out_dir}"
    VERBATIM)
  add_library(${target} STATIC "${gl_c}")
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_include_directories(${target} PUBLIC
    $<BUILD_INTERFACE:${out_dir}/include>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/batch2d/loader>)
  target_link_libraries(${target} PUBLIC ${CMAKE_DL_LIBS})
endfunction()
