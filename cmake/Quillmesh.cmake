# Build helpers shared by every target of the tree.

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

# Warnings on in our own code, as errors when QM_WERROR is on.
function(qm_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
  if(QM_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Sources of one folder, found again whenever a file is added or removed.
function(qm_collect_sources out dir)
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS
    ${dir}/*.cpp ${dir}/*.c ${dir}/*.h ${dir}/*.hpp ${dir}/*.ui)
  set(${out} ${_srcs} PARENT_SCOPE)
endfunction()

# AUTOMOC/AUTOUIC do not rerun by themselves when a glob brings a new file into a target, so a
# new Q_OBJECT header, .moc include or .ui form would not be processed until a clean build. A
# list of the target's files, rewritten only when it changes, makes them rerun.
function(qm_autogen_follows_sources target)
  set(_list ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen_sources.txt)
  string(JOIN "\n" _content ${ARGN})
  file(CONFIGURE OUTPUT ${_list} CONTENT "${_content}\n" @ONLY)
  set_property(TARGET ${target} APPEND PROPERTY AUTOGEN_TARGET_DEPENDS ${_list})
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/UnityAlone.cmake)

# A unity build of the target when QM_UNITY is on (see the top CMakeLists.txt). Sources listed in
# cmake/UnityAlone.cmake compile on their own.
function(qm_unity target)
  if(NOT QM_UNITY)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QM_UNITY_BATCH})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # A test fixture in an anonymous namespace is, in a batch, "defined in an included file".
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  get_target_property(_srcs ${target} SOURCES)
  foreach(_src IN LISTS _srcs)
    file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR} ${_src})
    if(_rel IN_LIST QM_UNITY_ALONE)
      set_source_files_properties(${_src} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# One static library per box of the design.
#   qm_add_library(<name> DIR <folder> [QT] [LIBS ...])
# QT precompiles the Qt Core headers; otherwise the standard library's.
function(qm_add_library name)
  cmake_parse_arguments(A "QT" "DIR" "LIBS" ${ARGN})
  qm_collect_sources(_srcs ${A_DIR})
  list(FILTER _srcs EXCLUDE REGEX "\\.(h|hpp|ui)$")
  if(NOT _srcs)
    # Nothing here yet: keep the target so that others can link it.
    set(_empty ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${_empty} "// no sources yet\n")
    set(_srcs ${_empty})
  endif()
  qm_collect_sources(_all ${A_DIR})
  list(FILTER _all INCLUDE REGEX "\\.(h|hpp|ui)$")
  add_library(${name} STATIC ${_srcs} ${_all})
  qm_autogen_follows_sources(${name} ${_srcs} ${_all})
  # A target sees the headers of its own folder and of the targets it links, nothing else, so an
  # include of a layer it may not call does not compile: each target's include root holds one
  # link, named after its folder, to that folder ("model/..." resolves only where qm_model is
  # linked).
  get_filename_component(_folder ${A_DIR} NAME)
  set(_root ${CMAKE_BINARY_DIR}/include/${name})
  if(NOT IS_SYMLINK ${_root}/${_folder})
    file(MAKE_DIRECTORY ${_root})
    file(CREATE_LINK ${A_DIR} ${_root}/${_folder} SYMBOLIC)
  endif()
  target_include_directories(${name} PUBLIC ${_root})
  target_link_libraries(${name} PUBLIC ${A_LIBS})
  qm_warnings(${name})
  if(QM_PCH)
    if(A_QT)
      target_precompile_headers(${name} PRIVATE <QtCore/QtCore>)
    else()
      target_precompile_headers(${name} PRIVATE <string> <vector> <memory> <mutex> <cstdint> <cstring>)
    endif()
  endif()
  qm_unity(${name})
endfunction()
