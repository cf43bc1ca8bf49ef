# calvoro_layer(<folder> [USES <folder>...] [QT <Qt target>...])
# Makes the library calvoro_<folder> of src/<folder>/ (an interface library while the folder has no
# sources yet). Its include root under the build folder holds one link, <folder> -> src/<folder>, so
# its units include "<folder>/unit.h"; the roots of the layers it USES come with their targets.
function(calvoro_layer folder)
  cmake_parse_arguments(LAYER "" "" "USES;QT" ${ARGN})
  set(target calvoro_${folder})
  set(dir ${CMAKE_SOURCE_DIR}/src/${folder})
  set(root ${CMAKE_BINARY_DIR}/layers/${folder})
  file(MAKE_DIRECTORY ${root})
  if(NOT EXISTS ${root}/${folder})
    file(CREATE_LINK ${dir} ${root}/${folder} SYMBOLIC)
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${dir}/*.h)
  file(GLOB resources CONFIGURE_DEPENDS ${dir}/*.qrc)
  set(uses)
  foreach(used IN LISTS LAYER_USES)
    list(APPEND uses calvoro_${used})
  endforeach()
  if(sources)
    add_library(${target} STATIC ${sources} ${headers} ${resources})
    target_include_directories(${target} PUBLIC ${root})
    target_link_libraries(${target} PUBLIC ${uses} ${LAYER_QT})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${root})
    target_link_libraries(${target} INTERFACE ${uses} ${LAYER_QT})
  endif()
endfunction()

# calvoro_id_list(<folder> <header> FROM <source> LIST <macro> PATTERN <regex> [ARRAYS <macro>] [SORT])
# Gives the layer <folder> a header "<folder>/<header>" that the build makes from the rows of
# <source>: an X-macro list of the ids the rows declare (MakeIdList.cmake). An id is thus declared
# once, in its row, and code elsewhere that names an id no row declares does not compile.
function(calvoro_id_list folder header)
  cmake_parse_arguments(IDS "SORT" "FROM;LIST;PATTERN;ARRAYS" "" ${ARGN})
  set(root ${CMAKE_BINARY_DIR}/generated/${folder})
  set(output ${root}/${folder}/${header})
  set(input ${CMAKE_SOURCE_DIR}/${IDS_FROM})
  set(sort OFF)
  if(IDS_SORT)
    set(sort ON)
  endif()
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DLIST=${IDS_LIST}
            "-DPATTERN=${IDS_PATTERN}" -DARRAYS=${IDS_ARRAYS} -DSORT=${sort}
            -P ${CMAKE_SOURCE_DIR}/cmake/MakeIdList.cmake
    DEPENDS ${input} ${CMAKE_SOURCE_DIR}/cmake/MakeIdList.cmake
    COMMENT "Listing the ids of ${IDS_FROM}"
    VERBATIM)
  string(MAKE_C_IDENTIFIER "${folder}_${header}" name)
  add_custom_target(calvoro_ids_${name} DEPENDS ${output})
  add_dependencies(calvoro_${folder} calvoro_ids_${name})
  target_sources(calvoro_${folder} PRIVATE ${output})
  target_include_directories(calvoro_${folder} PUBLIC ${root})
endfunction()
