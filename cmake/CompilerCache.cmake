# Compiles through ccache when it is installed, set up so that another clone of the
# sources (another folder on the same machine) hits what an earlier build cached:
# absolute paths under the source root are rewritten relative to it (base_dir), and the
# paths written into debug information and __FILE__ are mapped to ".", so neither the
# clone's folder nor the build folder enters the hash.
option(KUV_CCACHE "Compile through ccache when it is installed" ON)
find_program(KUV_CCACHE_PROGRAM ccache)
if(KUV_CCACHE AND KUV_CCACHE_PROGRAM)
  set(kuv_ccache_launcher
    ${CMAKE_COMMAND} -E env
    CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}
    CCACHE_NOHASHDIR=1
    CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
    ${KUV_CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${kuv_ccache_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${kuv_ccache_launcher})
  add_compile_options(
    -ffile-prefix-map=${CMAKE_SOURCE_DIR}=.
    -fdebug-prefix-map=${CMAKE_SOURCE_DIR}=.
    -ffile-prefix-map=${CMAKE_BINARY_DIR}=build
    -fdebug-prefix-map=${CMAKE_BINARY_DIR}=build)
  message(STATUS "Compiling through ${KUV_CCACHE_PROGRAM}")
endif()
