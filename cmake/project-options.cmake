# Compiler settings every target of ours shares, gathered in one interface target.
add_library(project_options INTERFACE)
# Designated initialisers leave out the members that keep their defaults; that is their point.
target_compile_options(project_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                                 -Wno-missing-field-initializers)
target_include_directories(project_options INTERFACE ${PROJECT_SOURCE_DIR})

if(VELORIN_SANITIZE)
  target_compile_options(project_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                   -fno-sanitize-recover=all)
  target_link_options(project_options INTERFACE -fsanitize=address,undefined)
endif()

if(VELORIN_FUZZ)
  # Coverage for the libraries under test; the fuzz targets add the fuzzer's own main.
  target_compile_options(project_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  target_link_options(project_options INTERFACE -fsanitize=address,undefined)
endif()

if(WIN32)
  # Explicit A/W calls everywhere: no TCHAR, so UNICODE stays undefined.
  target_compile_definitions(project_options INTERFACE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601
                                                       WINVER=0x0601)
  # Everything static: the programs ship with no run-time DLL beside them.
  target_link_options(project_options INTERFACE -static -static-libgcc -static-libstdc++)
  # Two rooms for what is built: the shipped programs (velorin_shipped_program) go to
  # VELORIN_PROGRAMS_DIR, the dist folder when one is given; every other program and DLL (the
  # tests, their helpers, the demo, the benchmarks) to the build tree's bin/, so the dist folder
  # holds only what ships and a test program is never taken for a shipped one.
  set(VELORIN_BIN_DIR ${PROJECT_BINARY_DIR}/bin)
  set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${VELORIN_BIN_DIR})
  if(VELORIN_DIST_DIR)
    set(VELORIN_PROGRAMS_DIR ${VELORIN_DIST_DIR})
  else()
    set(VELORIN_PROGRAMS_DIR ${VELORIN_BIN_DIR})
  endif()
  # Reproducible binaries: no time stamp in the PE header, no build path in the debug strings.
  target_link_options(project_options INTERFACE -Wl,--no-insert-timestamp)
  target_compile_options(project_options INTERFACE -ffile-prefix-map=${PROJECT_SOURCE_DIR}=.)
endif()

# A shipped program goes to VELORIN_PROGRAMS_DIR and leaves out the symbols and debug sections
# of the static run-time: half its size, which counts on old office machines. Test programs keep
# theirs for backtraces.
function(velorin_shipped_program target)
  if(WIN32)
    target_link_options(${target} PRIVATE -s)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VELORIN_PROGRAMS_DIR})
  endif()
endfunction()

# A program's version, given once as "a.b.c.d": <header> in the build tree holds it as macros
# <PREFIX>_VERSION_MAJOR, _MINOR, _PATCH, _BUILD and _TEXT for the target's version record and
# its windows.
function(velorin_program_version target header prefix version)
  if(NOT version MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
    message(FATAL_ERROR "${target}: the version must be a.b.c.d, not '${version}'")
  endif()
  set(PROGRAM ${target})
  set(PREFIX ${prefix})
  set(MAJOR ${CMAKE_MATCH_1})
  set(MINOR ${CMAKE_MATCH_2})
  set(PATCH ${CMAKE_MATCH_3})
  set(BUILD ${CMAKE_MATCH_4})
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/generated)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.h.in ${generated}/${header} @ONLY)
  target_include_directories(${target} PRIVATE ${generated})
endfunction()

# GoogleTest: the system's for the native build, built from Debian's sources for MinGW.
macro(velorin_find_gtest)
  if(WIN32)
    if(NOT TARGET gtest)
      set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
      set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
      set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
      add_subdirectory(/usr/src/googletest/googletest ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
      target_compile_options(gtest PRIVATE -w)
      target_compile_options(gtest_main PRIVATE -w)
    endif()
    set(VELORIN_GTEST gtest)
    set(VELORIN_GTEST_MAIN gtest_main)
  else()
    find_package(GTest REQUIRED)
    set(VELORIN_GTEST GTest::gtest)
    set(VELORIN_GTEST_MAIN GTest::gtest_main)
  endif()
endmacro()
