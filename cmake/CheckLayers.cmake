# Checks that every include points the way the layers allow:
#   platform (src/platform)  includes nothing of core, the shell or the screens;
#   core (src/core)          includes neither the UI layer nor the map view nor
#                            the shell nor a screen folder, and (like the
#                            services) declares no type of those floors, not
#                            even by a forward declaration;
#   services (src/services)  includes neither the UI layer nor the map view nor
#                            the shell nor a screen folder (a service shows
#                            nothing: it tells through signals);
#   screens (search, details, trips, flightmaps, airport, settings) include neither the
#                            shell nor the SQLite helpers, the fetch, the
#                            network module or the trip store: they reach the
#                            database, the network and the trips through the
#                            services they are handed; and no area includes
#                            another: the areas stand side by side, and a screen
#                            of another area is opened through its maker
#                            (screenkit/screenmakers.h);
#   screen kit (screenkit)   what every screen area may include (shared view
#                            pieces, what screens ask of the tablet shell):
#                            the screens' limits, and no screen area;
#   jetlore-inspect          includes core, the services and the platform only
#                            (no UI layer).
# The shell may include everything. The build enforces the floors too: each
# library sees only the include roots of what it links (src/CMakeLists.txt), so
# the core cannot name a screen or the UI layer and a service cannot name the UI
# layer or a screen at all; this scan also covers what the roots cannot tell
# apart.
#
#   cmake -DROOT=<source folder> -P cmake/CheckLayers.cmake
# Prints every include that points the wrong way and fails when there is one.

cmake_policy(SET CMP0057 NEW)
if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<source folder> -P CheckLayers.cmake")
endif()

get_filename_component(ROOT "${ROOT}" ABSOLUTE)
set(SCREEN_FOLDERS shell/ screenkit/ search/ details/ trips/ flightmaps/ airport/ settings/)
set(SCREEN_AREAS search/ details/ trips/ flightmaps/ airport/ settings/)
set(violations 0)

# check(<folder> <layer name> <forbidden prefix>...)
function(check folder layer)
  set(forbidden ${ARGN})
  file(GLOB_RECURSE files ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.cpp)
  set(count 0)
  foreach(f IN LISTS files)
    file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" target "${line}")
      set(bad "")
      if(target MATCHES "\\.\\./")
        set(bad "..")
      endif()
      foreach(prefix IN LISTS forbidden)
        string(LENGTH "${prefix}" n)
        string(SUBSTRING "${target}" 0 ${n} head)
        if(head STREQUAL prefix)
          set(bad "${prefix}")
        endif()
      endforeach()
      if(bad)
        file(RELATIVE_PATH rel ${ROOT} ${f})
        message("layers: ${rel}: ${layer} may not include \"${target}\"")
        math(EXPR count "${count} + 1")
      endif()
    endforeach()
  endforeach()
  set(found ${count} PARENT_SCOPE)
endfunction()

check(src/platform platform core/ services/ ${SCREEN_FOLDERS})
math(EXPR violations "${violations} + ${found}")
check(src/core core platform/ui/ platform/mapview/ services/ ${SCREEN_FOLDERS})
math(EXPR violations "${violations} + ${found}")
check(src/services services platform/ui/ platform/mapview/ ${SCREEN_FOLDERS})
math(EXPR violations "${violations} + ${found}")
set(SCREEN_LIMITS shell/ platform/sqlite/ platform/foundation/fetch.h platform/netmodule/
    core/tripstore.h)
foreach(area search details trips flightmaps airport settings)
  check(src/${area} screens ${SCREEN_LIMITS})
  math(EXPR violations "${violations} + ${found}")
  # No area includes another: what one area opens of another goes through the
  # makers the screen kit declares (screenkit/screenmakers.h) and the area that
  # holds the screen defines; what areas share besides is in the screen kit.
  set(other_areas ${SCREEN_AREAS})
  list(REMOVE_ITEM other_areas ${area}/)
  check(src/${area} "the ${area} area" ${other_areas})
  math(EXPR violations "${violations} + ${found}")
endforeach()
check(src/screenkit "the screen kit" ${SCREEN_LIMITS} ${SCREEN_AREAS})
math(EXPR violations "${violations} + ${found}")

# The core and the services name no type of the floors above them, not even by
# a forward declaration (which no include root can catch): no class or struct
# defined in the UI layer, the map view, the shell, the screen kit or a screen
# area is declared there.
set(upper_types "")
foreach(folder platform/ui platform/mapview shell screenkit search details trips flightmaps airport settings)
  file(GLOB_RECURSE files ${ROOT}/src/${folder}/*.h)
  foreach(f IN LISTS files)
    file(STRINGS ${f} lines REGEX "^[ \t]*(class|struct)[ \t]+[A-Za-z_0-9]+[ \t]*(final[ \t]*)?[:{]")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*(class|struct)[ \t]+([A-Za-z_0-9]+).*$" "\\2" name "${line}")
      list(APPEND upper_types ${name})
    endforeach()
  endforeach()
endforeach()
foreach(folder core services)
  file(GLOB_RECURSE files ${ROOT}/src/${folder}/*.h ${ROOT}/src/${folder}/*.cpp)
  foreach(f IN LISTS files)
    file(STRINGS ${f} lines REGEX "^[ \t]*(class|struct)[ \t]+[A-Za-z_0-9]+[ \t]*;")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*(class|struct)[ \t]+([A-Za-z_0-9]+).*$" "\\2" name "${line}")
      if(name IN_LIST upper_types)
        file(RELATIVE_PATH rel ${ROOT} ${f})
        message("layers: ${rel}: ${folder} may not declare \"${name}\", a type of a floor above")
        math(EXPR violations "${violations} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

check(tools/inspect jetlore-inspect platform/ui/ platform/mapview/ ${SCREEN_FOLDERS})
math(EXPR violations "${violations} + ${found}")

if(violations GREATER 0)
  message(FATAL_ERROR "layers: ${violations} include(s) or declaration(s) point the wrong way")
endif()
message("layers: every include points the way the layers allow")
