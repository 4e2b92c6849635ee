# Compiler settings shared by every target.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set(CMAKE_CXX_USE_RESPONSE_FILE_FOR_INCLUDES OFF)

# Thin archives only name their objects, so a library is rewritten in no time.
set(CMAKE_CXX_ARCHIVE_CREATE "<CMAKE_AR> qcsT <TARGET> <OBJECTS>")
set(CMAKE_CXX_ARCHIVE_FINISH "")
set(CMAKE_CXX_CREATE_STATIC_LIBRARY "<CMAKE_COMMAND> -E rm -f <TARGET>" "${CMAKE_CXX_ARCHIVE_CREATE}")

# With paths relative to the checkout, one checkout's results serve every other.
find_program(CCACHE ccache)
if(CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1 CCACHE_PCH_EXTSUM=1
      CCACHE_DEPEND=1 CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${CCACHE})
endif()

add_compile_definitions(UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0A00)
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:-Wall;-Wextra;-Werror;-Wno-missing-field-initializers;-pipe>")
add_link_options(-static)

if(VARNELO_CHECKED)
  add_compile_definitions(VARNELO_CHECKED _GLIBCXX_ASSERTIONS)
  set(options -Og -g1 -fsanitize=undefined -fno-sanitize=vptr -fsanitize-undefined-trap-on-error
      -fstack-protector-strong -Wa,-mbig-obj)
  add_link_options(-fstack-protector-strong)
  # The GNU linker takes most of a minute over a test program with debug information.
  add_link_options(-fuse-ld=lld -B${PROJECT_BINARY_DIR}/linker)
  find_program(LLD ld.lld REQUIRED)
  file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/linker)
  file(CREATE_LINK ${LLD} ${PROJECT_BINARY_DIR}/linker/ld.lld SYMBOLIC)
else()
  add_compile_definitions(NDEBUG)
  # GCC 12 sees overruns that are not there wherever it inlines a string made from L"".
  set(options -O2 -Wno-array-bounds -Wno-restrict -Wno-stringop-overread)
endif()
if(VARNELO_ARCH STREQUAL i686)
  list(APPEND options -msse2 -mfpmath=sse)
endif()
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:${options}>")

# Makes the target NAME, whose precompiled HEADERS other targets reuse.
function(varnelo_precompile name)
  set(source ${PROJECT_BINARY_DIR}/${name}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "")
  add_library(${name} OBJECT ${source})
  target_precompile_headers(${name} PRIVATE ${ARGN})
  # A precompiled header differs from one compilation to the next; ccache hashes this file in its place.
  file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${name}.dir/cmake_pch.hxx.gch.sum CONTENT "${ARGN}")
endfunction()

set(VARNELO_SYSTEM_HEADERS <windows.h> <commctrl.h> <objbase.h> <algorithm> <array> <atomic> <bit> <cmath> <cstdint>
    <cstring> <deque> <functional> <limits> <list> <map> <memory> <mutex> <numeric> <optional> <ranges> <set> <span>
    <string> <string_view> <unordered_map> <unordered_set> <utility> <variant> <vector>)
varnelo_precompile(system_headers ${VARNELO_SYSTEM_HEADERS})
