# The layering rules, checked on the libraries' own definitions (RastrelLibraries.cmake, written
# at configure time by rastrel_check_libraries), so a new library is checked without a change here:
# - a Qt-free library holds no Qt header, in any of its folders and their subfolders;
# - includes are flat ("QVCmp.h"), so the include directories of the libraries a library links
#   decide what it can reach;
# - a library includes only its own headers and those of the libraries below it;
# - inside a library of several folders, given from the bottom up, a file includes headers of its
#   own folder and of the folders before it. The upward includes that remain are listed below,
#   each with its reason; an include not on the list fails, and so does an entry that no longer
#   occurs, so the list can only shrink.
# A file belongs to the library of the deepest library folder above it.
cmake_minimum_required(VERSION 3.25)
include(${LIBRARIES})

foreach(lib IN LISTS RASTREL_LIBRARIES)
  foreach(folder IN LISTS ${lib}_FOLDERS)
    string(MD5 key "${folder}")
    set(owner_${key} ${lib})
  endforeach()
endforeach()

function(owner_of file out)
  get_filename_component(dir "${file}" DIRECTORY)
  while(TRUE)
    string(MD5 key "${dir}")
    if(DEFINED owner_${key})
      set(${out} ${owner_${key}} PARENT_SCOPE)
      return()
    endif()
    get_filename_component(parent "${dir}" DIRECTORY)
    if(parent STREQUAL dir)
      set(${out} "" PARENT_SCOPE)
      return()
    endif()
    set(dir "${parent}")
  endwhile()
endfunction()

set(bad "")

# Upward includes inside the model's core, as "<file> -> <header>". Each group says why the
# include stays: untying it would need a hook through the middle of the geometry or display code.
# A point set tells the object it belongs to that its box must be computed again; an object tells
# the drawing that holds it (its Owner) the same.
set(known_upward
  "kernel/QVPointsSet.cpp -> QVSys.h"
  "objects/QVSys.cpp -> QVCmp.h")
# Entities build their own display nodes in the drawing's view and draw themselves on its overlay.
list(APPEND known_upward
  "entities/QVBitmap2D.cpp -> QVDisplay.h"
  "entities/QVBitmap2D.cpp -> QVScene.h"
  "entities/QVCurves.h -> QVDisplay.h"
  "entities/QVCurves_Display.cpp -> QVDisplay.h"
  "entities/QVCurves_Display.cpp -> QVScene.h"
  "entities/QVEntity_Display.cpp -> QVDisplay.h"
  "entities/QVSurf3D.cpp -> QVDisplay.h"
  "entities/QVSurf3D.cpp -> QVScene.h"
  "entities/UnitCurva_Drawing.cpp -> QVPreview.h")
# The STL surface joins the drawing and sizes the stock box to itself; a curve is written into the
# drawing as its lines and arcs.
list(APPEND known_upward
  "entities/QVSurf3D.cpp -> QVCmp.h"
  "entities/QVSurf3D.cpp -> QVStock.h"
  "entities/UnitCurva_Drawing.cpp -> QVCmp.h")
set(seen_upward "")

# Every library's files, which library holds each header name, and the place of each file's
# folder among its library's folders (level_, by file or header name).
foreach(lib IN LISTS RASTREL_LIBRARIES)
  set(files_${lib})
  set(level 0)
  foreach(folder IN LISTS ${lib}_FOLDERS)
    file(GLOB_RECURSE found "${folder}/*.h" "${folder}/*.hpp" "${folder}/*.cpp")
    foreach(f IN LISTS found)
      owner_of("${f}" owner)
      if(owner STREQUAL lib)
        list(APPEND files_${lib} "${f}")
        string(MD5 key "${f}")
        set(level_${key} ${level})
        get_filename_component(folder_name "${folder}" NAME)
        get_filename_component(name "${f}" NAME)
        set(short_${key} "${folder_name}/${name}")
        if(name MATCHES "\\.h(pp)?$")
          if(DEFINED header_${name} AND NOT header_${name} STREQUAL lib)
            string(APPEND bad "\n  ${name} is a header of both ${header_${name}} and ${lib}")
          endif()
          set(header_${name} ${lib})
          set(header_level_${name} ${level})
        endif()
      endif()
    endforeach()
    math(EXPR level "${level} + 1")
  endforeach()
endforeach()

foreach(lib IN LISTS RASTREL_LIBRARIES)
  foreach(f IN LISTS files_${lib})
    file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS lines)
      if(NOT ${lib}_QT AND line MATCHES "include[ \t]*<Q")
        string(APPEND bad "\n  ${f}: ${lib} is Qt-free: ${line}")
      elseif(line MATCHES "include[ \t]*\"([^\"]+)\"")
        set(name "${CMAKE_MATCH_1}")
        if(name MATCHES "/")
          string(APPEND bad "\n  ${f}: includes are flat, without a folder: ${line}")
        elseif(DEFINED header_${name} AND NOT header_${name} STREQUAL lib
               AND NOT header_${name} IN_LIST ${lib}_BELOW)
          string(APPEND bad "\n  ${f}: ${lib} may not include ${name} of ${header_${name}}")
        elseif(DEFINED header_${name} AND header_${name} STREQUAL lib)
          string(MD5 key "${f}")
          if(header_level_${name} GREATER level_${key})
            set(include "${short_${key}} -> ${name}")
            if(include IN_LIST known_upward)
              list(APPEND seen_upward "${include}")
            else()
              string(APPEND bad "\n  ${f}: ${name} lies in a folder above this one's")
            endif()
          endif()
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

# The programs, tests, benchmarks and fuzz targets include flat headers too.
file(GLOB_RECURSE others "${ROOT}/app/*.cpp" "${ROOT}/tests/*.h" "${ROOT}/tests/*.cpp" "${ROOT}/bench/*.h"
     "${ROOT}/bench/*.cpp" "${ROOT}/fuzz/*.h" "${ROOT}/fuzz/*.cpp" "${ROOT}/tools/*.cpp")
foreach(f IN LISTS others)
  file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]*/")
  foreach(line IN LISTS lines)
    string(APPEND bad "\n  ${f}: includes are flat, without a folder: ${line}")
  endforeach()
endforeach()

# ---- Headless editing: parameters in, reports out -------------------------------------------
# - No Qt-free library looks a tool-window control up by its name: a page reads its controls into
#   the tool's typed record and shows the tool's report. The tool window's interface is declared
#   (with its stand-in) in model/settings/QVServices.
# - The editing core shows no message box (the rule for every Qt-free library, below): a tool that
#   refuses tells the interaction program (TQV_00CADProg::Refuse), whose host shows it.
# - No library of exchange/ uses the editing core (the arc filter lies in the model).
set(control_lookup "(ControlText|ControlChecked|ControlItemIndex|SetControlText|SetControlItemIndex|ControlItems|SetControlVisible|FocusControl)[ \t]*\\(")
foreach(lib IN LISTS RASTREL_LIBRARIES)
  if(${lib}_QT)
    continue()
  endif()
  foreach(f IN LISTS files_${lib})
    get_filename_component(name "${f}" NAME)
    if(NOT name MATCHES "^QVServices\\.(h|cpp)$")
      file(STRINGS "${f}" lines REGEX "${control_lookup}")
      foreach(line IN LISTS lines)
        string(APPEND bad "\n  ${f}: ${lib} is Qt-free and looks a control up by name: ${line}")
      endforeach()
    endif()
  endforeach()
endforeach()
foreach(lib IN LISTS RASTREL_LIBRARIES)
  foreach(folder IN LISTS ${lib}_FOLDERS)
    if(folder MATCHES "/exchange(/|$)" AND "rastrel_editing_core" IN_LIST ${lib}_BELOW)
      string(APPEND bad "\n  ${lib} (${folder}) uses the editing core: exchange stands beside editing, not above it")
    endif()
  endforeach()
endforeach()
# ---- end of headless editing ---------------------------------------------------------------

foreach(include IN LISTS known_upward)
  if(NOT include IN_LIST seen_upward)
    string(APPEND bad "\n  ${include} is listed as a known upward include but no longer occurs: strike it")
  endif()
endforeach()

# ---- Machining core and message boxes ------------------------------------------------------
# The machining core is Qt-free: its operations, post-processors and simulator run headless.
# Below the shell (the Qt-free libraries) nothing shows a message box: a core that refuses, or
# meets what the user must hear of, hands a report (TUserReport) back to the command that called
# it, and that command shows it. A call of a box (".MessageBox(", "->MessageBox(", "ShowMessageBox",
# "QMessageBox")
# in a Qt-free library fails, but for the files listed here with their reason.
if(NOT DEFINED rastrel_cnc_core_QT OR rastrel_cnc_core_QT)
  string(APPEND bad "\n  rastrel_cnc_core must be a Qt-free library")
endif()
# Boxes still shown below the shell, each with its reason. This list fails on an entry that no
# longer occurs, so it can only shrink; it is empty now.
set(known_boxes "")
set(seen_boxes "")
foreach(lib IN LISTS RASTREL_LIBRARIES)
  if(${lib}_QT)
    continue()
  endif()
  foreach(f IN LISTS files_${lib})
    file(STRINGS "${f}" lines REGEX "(\\.|->|Show|Q)MessageBox[ \t]*[(:]")
    if(lines)
      file(RELATIVE_PATH short "${ROOT}" "${f}")
      if(short IN_LIST known_boxes)
        list(APPEND seen_boxes "${short}")
      else()
        list(GET lines 0 line)
        string(STRIP "${line}" line)
        string(APPEND bad "\n  ${f}: ${lib} is Qt-free and shows no message box: ${line}")
      endif()
    endif()
  endforeach()
endforeach()
foreach(short IN LISTS known_boxes)
  if(NOT short IN_LIST seen_boxes)
    string(APPEND bad "\n  ${short} is listed as showing a message box but no longer does: strike it")
  endif()
endforeach()
# ---- end of the machining core and message boxes ------------------------------------------

if(bad)
  message(FATAL_ERROR "Layering broken:${bad}")
endif()
list(LENGTH RASTREL_LIBRARIES count)
message(STATUS "layering: ${count} libraries checked")
