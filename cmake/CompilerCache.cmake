# Compiles through ccache when it is installed, set up so that another clone of the
# sources (another folder on the same machine) hits what an earlier build cached:
# absolute paths under the source root are rewritten relative to it (base_dir), and the
# paths written into debug information and __FILE__ are mapped to ".", so neither the
# clone's folder nor the build folder enters the hash.
# KUV_SOURCE_ROOT names the root of the sources when the project is a part of them (fuzz/).
option(KUV_CCACHE "Compile through ccache when it is installed" ON)
if(NOT DEFINED KUV_SOURCE_ROOT)
  set(KUV_SOURCE_ROOT ${CMAKE_SOURCE_DIR})
endif()
find_program(KUV_CCACHE_PROGRAM ccache)
if(KUV_CCACHE AND KUV_CCACHE_PROGRAM)
  set(kuv_ccache_launcher
    ${CMAKE_COMMAND} -E env
    CCACHE_BASEDIR=${KUV_SOURCE_ROOT}
    CCACHE_NOHASHDIR=1
    CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
    ${KUV_CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${kuv_ccache_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${kuv_ccache_launcher})
  add_compile_options(
    -ffile-prefix-map=${KUV_SOURCE_ROOT}=.
    -fdebug-prefix-map=${KUV_SOURCE_ROOT}=.
    -ffile-prefix-map=${CMAKE_BINARY_DIR}=build
    -fdebug-prefix-map=${CMAKE_BINARY_DIR}=build)
  message(STATUS "Compiling through ${KUV_CCACHE_PROGRAM}")
endif()
