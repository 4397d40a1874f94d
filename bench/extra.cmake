# libuv is the peer the timer benchmark compares against.
if(TARGET bench_timers)
  pkg_check_modules(LIBUV REQUIRED IMPORTED_TARGET libuv)
  target_link_libraries(bench_timers PRIVATE PkgConfig::LIBUV)
endif()
