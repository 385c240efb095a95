# Compiles through ccache when it is installed (MERROW_CCACHE=OFF turns it off). Paths inside
# the source tree are hashed relative to it and the build folder is left out of the hash, so two
# checkouts of the same sources (a developer's and CI's fresh clone) share one cache. The cache is
# ccache's own folder (CCACHE_DIR, by default ~/.cache/ccache), kept between runs.
option(MERROW_CCACHE "Compile through ccache when it is installed" ON)
if(MERROW_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  find_program(MERROW_CCACHE_PROGRAM ccache)
  if(MERROW_CCACHE_PROGRAM)
    # Precompiled headers are looked up through ccache too (pch_defines, time_macros).
    set(CMAKE_C_COMPILER_LAUNCHER env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1
      CCACHE_SLOPPINESS=pch_defines,time_macros ${MERROW_CCACHE_PROGRAM})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_C_COMPILER_LAUNCHER})
  endif()
endif()
