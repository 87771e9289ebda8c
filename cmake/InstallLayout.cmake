# Where an installed tree puts each part (GNUInstallDirs under CMAKE_INSTALL_PREFIX), and the same
# places relative to each other, which the programs use to find their data from their own folder.
include(GNUInstallDirs)

set(KESTRUNE_INSTALL_GAMEDIR "games" CACHE STRING
    "Folder of the kestrune program under the prefix (Debian's games/, or ${CMAKE_INSTALL_BINDIR})")
set(KESTRUNE_INSTALL_DATADIR "${CMAKE_INSTALL_DATAROOTDIR}/games/kestrune" CACHE STRING
    "Folder of the game's data under the prefix (or ${CMAKE_INSTALL_DATAROOTDIR}/kestrune)")
set(KESTRUNE_INSTALL_DOCDIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/kestrune" CACHE STRING
    "Folder of the licence and notices under the prefix")
option(KESTRUNE_INSTALL_LOAD_TOOL "Install the server's load generator kestrune-load" OFF)

# The path from folder `from` to folder `to`, both under the prefix (or absolute).
function(kestrune_relative out from to)
  foreach(which from to)
    if(IS_ABSOLUTE "${${which}}")
      set(${which}_abs "${${which}}")
    else()
      set(${which}_abs "/prefix/${${which}}")
    endif()
  endforeach()
  file(RELATIVE_PATH rel "${from_abs}" "${to_abs}")
  if(rel STREQUAL "")
    set(rel ".")
  endif()
  set(${out} "${rel}" PARENT_SCOPE)
endfunction()

kestrune_relative(KESTRUNE_DATA_FROM_GAMEDIR "${KESTRUNE_INSTALL_GAMEDIR}" "${KESTRUNE_INSTALL_DATADIR}")
kestrune_relative(KESTRUNE_DATA_FROM_BINDIR "${CMAKE_INSTALL_BINDIR}" "${KESTRUNE_INSTALL_DATADIR}")
kestrune_relative(KESTRUNE_GAMEDIR_FROM_BINDIR "${CMAKE_INSTALL_BINDIR}" "${KESTRUNE_INSTALL_GAMEDIR}")
