# zhq_warnings(<target>): the warning flags every target of the project builds with;
# ZHQ_WERROR makes them errors, so that a new warning fails CI.
function(zhq_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(ZHQ_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# zhq_library(<folder> DEPS <targets...>): one static library per folder, built from
# every .cpp/.h in it, so that adding a file needs no edit here.
function(zhq_library folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
                                   ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  set(target zhq_${folder})
  list(FILTER srcs INCLUDE REGEX "\\.cpp$")
  if(srcs)
    file(GLOB all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
                                    ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
    add_library(${target} STATIC ${all})
    target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
    zhq_warnings(${target})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
endfunction()
