# zhq_warnings(<target>): the warning flags every target of the project builds with;
# ZHQ_WERROR makes them errors, so that a new warning fails CI.
function(zhq_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(ZHQ_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# zhq_library(<folder> SOURCES <files...> DEPS <floors and private libraries...>
#             USES <third-party targets...>):
# one static library per folder. Its headers are included as "<folder>/<name>.h" through a
# folder of the build tree that holds only a link to this one, so that a header is reachable
# only from a target that links the library. Floors are linked PRIVATE: a library includes
# from exactly the floors it names. Third-party targets (Qt) are PUBLIC, as the headers use them.
# zhq_<folder>_stack is the library with every floor it stands on, for tests and tools.
function(zhq_library folder)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;USES" ${ARGN})
  set(target zhq_${folder})
  set(root ${PROJECT_BINARY_DIR}/floors/${folder})
  if(NOT IS_SYMLINK ${root}/${folder})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
  endif()
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${root})
  target_link_libraries(${target} PUBLIC ${ARG_USES} PRIVATE ${ARG_DEPS})
  zhq_warnings(${target})
  add_library(${target}_stack INTERFACE)
  target_link_libraries(${target}_stack INTERFACE ${target})
  foreach(dep ${ARG_DEPS})
    if(dep MATCHES "^zhq_")
      target_link_libraries(${target}_stack INTERFACE ${dep}_stack)
    endif()
  endforeach()
endfunction()
