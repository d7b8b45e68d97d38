# batch2d_copy_assets(TARGET): after every build of TARGET, copies the
# library's assets/ (the shaders every primitive compiles at set-up, and the
# demo's image) into an assets/ directory beside TARGET's binary. The library
# reads them relative to the working directory, so a program run from its
# own build directory finds them.
#
# Included by the installed package's config (assets from the install prefix)
# and by the source tree's CMakeLists.txt (assets from the source tree), so
# find_package and add_subdirectory users call it alike.
set_property(GLOBAL PROPERTY BATCH2D_ASSETS_DIR "${BATCH2D_ASSETS_DIR}")

function(batch2d_copy_assets target)
  get_property(assets GLOBAL PROPERTY BATCH2D_ASSETS_DIR)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${CMAKE_COMMAND}" -E copy_directory "${assets}" "$<TARGET_FILE_DIR:${target}>/assets"
    COMMENT "Copying batch2d's assets beside ${target}"
    VERBATIM)
endfunction()
