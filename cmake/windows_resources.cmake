# The Windows program's resources: make-rc, built for the build machine with its own compiler,
# writes the resource script, the icon file and the manifest from the resource data in res/ at
# build time, and the cross tool chain's resource compiler builds them into the program.
find_program(CU_HOST_CXX NAMES g++ c++ REQUIRED)

function(cu_windows_resources target)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    set(architecture amd64)
  else()
    set(architecture x86)
  endif()
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}-resources)
  set(tool ${dir}/make-rc)
  file(GLOB tool_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/res/*.cpp
       ${PROJECT_SOURCE_DIR}/res/rc/*.cpp)
  list(APPEND tool_sources ${PROJECT_SOURCE_DIR}/main/make_rc.cpp)
  file(GLOB tool_headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/res/*.h
       ${PROJECT_SOURCE_DIR}/res/rc/*.h ${PROJECT_SOURCE_DIR}/platform/ui/*.h
       ${PROJECT_SOURCE_DIR}/platform/wintypes.h)
  add_custom_command(
    OUTPUT ${tool}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${CU_HOST_CXX} -std=c++20 -O1 -I${PROJECT_SOURCE_DIR} ${tool_sources} -o ${tool}
    DEPENDS ${tool_sources} ${tool_headers}
    COMMENT "Building make-rc for the build machine"
    VERBATIM)
  add_custom_command(
    OUTPUT ${dir}/updater.rc ${dir}/updater.manifest ${dir}/icon128.ico
    COMMAND ${tool} ${dir} ${architecture}
    DEPENDS ${tool}
    COMMENT "Writing the resources of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${dir}/updater.rc)
  set_source_files_properties(${dir}/updater.rc PROPERTIES OBJECT_DEPENDS
                              "${dir}/updater.manifest;${dir}/icon128.ico")
endfunction()
