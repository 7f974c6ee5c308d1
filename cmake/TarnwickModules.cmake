# Helpers that let a module folder grow by adding files, without editing CMake.

# tarnwick_glob_sources(VAR dir...) collects the C++ sources, headers and .ui
# forms of the named folders (not recursive).
function(tarnwick_glob_sources out)
  set(result)
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS
      ${dir}/*.cpp ${dir}/*.h ${dir}/*.ui ${dir}/*.qrc)
    list(APPEND result ${found})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# tarnwick_static_library(name sources...) makes a static library, or an
# interface library while the folder has no source files yet.
function(tarnwick_static_library name)
  set(cpp ${ARGN})
  list(FILTER cpp INCLUDE REGEX "\\.cpp$")
  if(cpp)
    add_library(${name} STATIC ${ARGN})
    set(${name}_SCOPE PUBLIC PARENT_SCOPE)
  else()
    add_library(${name} INTERFACE)
    set(${name}_SCOPE INTERFACE PARENT_SCOPE)
  endif()
endfunction()
