# Grouped compiles: a target's files are compiled a few at a time, each group as
# one file that includes them. Files of one target start with the same large
# headers (ours and the libraries') and instantiate the same templates; in a group
# that work is done once instead of once per file. A cold build takes about a third
# of the processor time it took with every file on its own (see docs/performance.md).
#
# A group file names its members by relative paths (never absolute ones), so that
# a checkout in another folder builds it from the compiler cache. Files compiled
# alone: those moc must see on their own (Q_OBJECT in a .cpp), those with options
# of their own (compile definitions, no precompiled header).
# Names in a file's anonymous namespace are shared with the rest of its group: two
# files of one target must not give a helper the same name (the compiler says so).
#
# Off with -DJETLORE_UNITY=OFF: each file compiles on its own. Release builds, on
# which bench/ measures, compile file by file: grouped, the compiler inlines
# differently and the TripIt reader took 8 % longer against the same bare expat pass
# (1.36-1.44x against 1.31-1.33x, three alternated runs each).
if(CMAKE_BUILD_TYPE STREQUAL "Release")
  set(jetlore_unity_default OFF)
else()
  set(jetlore_unity_default ON)
endif()
option(JETLORE_UNITY "Compile each target's files in groups" ${jetlore_unity_default})
set(JETLORE_UNITY_BATCH 8 CACHE STRING "Files per grouped compile")

# jetlore_unity(<out> <name> <root> <source>...): <out> gets what to compile in
# place of the sources: the group files, written under this folder's unity/, the
# files compiled alone and the headers. The members are named relative to <root>,
# which must be on the target's include path, or with <root> "" relative to the
# group file itself.
function(jetlore_unity out name root)
  if(NOT JETLORE_UNITY)
    set(${out} ${ARGN} PARENT_SCOPE)
    return()
  endif()
  set(alone)
  set(grouped)
  foreach(src IN LISTS ARGN)
    if(NOT src MATCHES "[.]cpp$")
      list(APPEND alone ${src})
      continue()
    endif()
    file(STRINGS ${src} moc REGEX "Q_OBJECT|Q_GADGET" LIMIT_COUNT 1)
    get_source_file_property(defs ${src} COMPILE_DEFINITIONS)
    if(moc OR defs OR src IN_LIST JL_PCH_SKIP)
      list(APPEND alone ${src})
    else()
      list(APPEND grouped ${src})
    endif()
  endforeach()
  list(SORT grouped)
  set(groups)
  set(content "")
  set(count 0)
  set(index 0)
  list(LENGTH grouped left)
  foreach(src IN LISTS grouped)
    if(root)
      file(RELATIVE_PATH rel ${root} ${src})
    else()
      file(RELATIVE_PATH rel ${CMAKE_CURRENT_BINARY_DIR}/unity ${src})
    endif()
    string(APPEND content "#include \"${rel}\"\n")
    math(EXPR count "${count} + 1")
    math(EXPR left "${left} - 1")
    if(count EQUAL JETLORE_UNITY_BATCH OR left EQUAL 0)
      set(group ${CMAKE_CURRENT_BINARY_DIR}/unity/${name}_${index}.cpp)
      # Written only when it changes, so an unchanged group is not compiled again.
      file(CONFIGURE OUTPUT ${group} CONTENT "${content}")
      list(APPEND groups ${group})
      set(content "")
      set(count 0)
      math(EXPR index "${index} + 1")
    endif()
  endforeach()
  if(groups AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC takes an included .cpp for a header and warns that a class using a type of
    # its file's anonymous namespace (a test deriving from its fixture) uses one
    # "from another file".
    set_source_files_properties(${groups} PROPERTIES COMPILE_OPTIONS -Wno-subobject-linkage)
  endif()
  set(${out} ${groups} ${alone} PARENT_SCOPE)
endfunction()
