# The kinds of target. Each takes every source file under its folder, so adding a file changes no build script.

add_library(platform INTERFACE)
target_include_directories(platform INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/vesk/include
                           ${PROJECT_SOURCE_DIR}/resources ${VARNELO_GENERATED_DIR})
target_link_libraries(platform INTERFACE :libz.a comctl32 comdlg32 crypt32 dbghelp dwmapi dxguid gdiplus imm32 msacm32
                      msimg32 netapi32 oleacc propsys psapi rpcrt4 shlwapi strmiids uxtheme version winmm)

# Makes the target NAME from the sources under FOLDER. An empty folder still gives a valid library.
function(varnelo_static_library name folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  add_library(${name} STATIC ${sources} ${PROJECT_BINARY_DIR}/system_headers.cpp)
  add_dependencies(${name} picture_headers)
endfunction()

# varnelo_folder(score/engrave USES score/model vesk/graphics) makes the library score_engrave.
function(varnelo_folder folder)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" USES)
  string(REPLACE / _ name ${folder})
  string(REPLACE / _ uses "${arg_USES}")
  varnelo_static_library(${name} ${folder})
  target_link_libraries(${name} PUBLIC ${uses} platform)
  target_precompile_headers(${name} REUSE_FROM system_headers)
  set_target_properties(${name} PROPERTIES VARNELO_USES "${uses}")
  set_property(GLOBAL APPEND PROPERTY VARNELO_FOLDERS ${folder})
endfunction()

# Makes a program with the product's resources and data. Its entry point is wmain or wWinMain.
function(varnelo_program name)
  add_executable(${name} ${ARGN} $<TARGET_OBJECTS:resources>)
  target_link_libraries(${name} PRIVATE platform)
  target_link_options(${name} PRIVATE -municode)
  add_dependencies(${name} resources)
  if(VARNELO_CHECKED)
    target_sources(${name} PRIVATE $<TARGET_OBJECTS:checked_heap>)
  endif()
endfunction()

# Adds each folder directly under the current one, or under SUBFOLDER, that has a build script of its own.
function(varnelo_add_subfolders)
  file(GLOB scripts CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${ARGV0}/*/CMakeLists.txt)
  foreach(script IN LISTS scripts)
    cmake_path(GET script PARENT_PATH folder)
    add_subdirectory(${folder})
  endforeach()
endfunction()
