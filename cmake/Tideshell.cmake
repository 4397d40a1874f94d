# Helpers shared by the folder CMakeLists: every folder of sources becomes one
# target by globbing, so adding a file needs no CMake edit.

# tideshell_sources(OUT DIR...): the .cpp files under each DIR (recursive).
function(tideshell_sources out)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# tideshell_test_folder(NAME DIR LIBS...): one GoogleTest executable NAME from
# DIR/*.cpp, registered with CTest test by test.
function(tideshell_test_folder name dir)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT files)
    return()
  endif()
  add_executable(${name} ${files})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${TIDESHELL_SOURCE_ROOT}/tests)
  target_compile_definitions(${name} PRIVATE
    TIDESHELL_SOURCE_ROOT="${TIDESHELL_SOURCE_ROOT}"
    TIDESHELL_BINARY_ROOT="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# tideshell_library(NAME DIR...): a static library of the folders' sources,
# or an interface library while the folders hold only headers.
function(tideshell_library name)
  tideshell_sources(files ${ARGN})
  if(files)
    add_library(${name} STATIC ${files})
    target_include_directories(${name} PUBLIC ${TIDESHELL_SOURCE_ROOT}/src)
    set_target_properties(${name} PROPERTIES TIDESHELL_KIND PUBLIC)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${TIDESHELL_SOURCE_ROOT}/src)
    set_target_properties(${name} PROPERTIES TIDESHELL_KIND INTERFACE)
  endif()
endfunction()

# tideshell_link(NAME LIBS...): links whatever kind tideshell_library made.
function(tideshell_link name)
  get_target_property(kind ${name} TIDESHELL_KIND)
  target_link_libraries(${name} ${kind} ${ARGN})
endfunction()
