# The program-wide variables of our libraries, read off the built libraries by scripts/globals
# (objects of external linkage with writable storage). The run-time hooks and state of the
# document that are our own live in one document context (model/settings DocumentContext), made
# by the program's start and handed down; what else a unit needs of the program its owner hands
# to it. A program-wide variable that is not listed here fails, and so does a listed one that no
# longer occurs, so the list can only shrink.
cmake_minimum_required(VERSION 3.25)

# The names the design gives the program: its configuration, drawing, view and interaction
# program, the tolerance pointers, the language texts, the undo log, the values the tools keep
# between runs, the operations and their writer, the hooks to the subsystems above the model and
# the windows.
set(known
  ACIPalette AppConfig AppTitle ArcTolerance AutoUpdateDue CADProgram ChainIDs ChainTolRef
  ControlsReady CopyObjects CurrentBitmap CurrentFile CurrentOp CurrentVersionTag DlgOpenGeo Drawing
  DrawingLabel DrawingView FilletRadius FormatCoordFunc GCodeWriter Grezzo HoleFilter
  HoleSelectKinds InfoEdit InputPanelUserEvent LanguageFileName LanguageIni LayerOpDone
  LayerOpPending MaxCurveSegRef OffsetParam OpCommentBinding OpManager OpsStreamReader
  OpsStreamWriter PickPoints PtAlongChains SelectChainPoints SortBackupChains
  StatePrompts StatusMessages SystemTolRef TabPreviewContainer TempPath
  Testo2Container Tlp2DXF TransformTask TranslationCredit UndoIdList UndoRedo UniformScale
  UserBreak frmMain frmToolWin ncPadFrmMain)
# Constant texts and tables that need code to make them (std::string), so their storage is
# writable though nothing writes it.
list(APPEND known MsgClassNotFound MsgNot2DObject MsgSourceBlockNotFound PstLineSections)
# Our own that remain, each with its reason:
# - the simulation's tolerance is read through a pointer at every arc the kernel flattens, as the
#   other tolerances are, and the configuration points it at its own value with them;
list(APPEND known SimulTolRef)
# - a block of repetition parameters tells the one repetition panel that it goes;
list(APPEND known TParamTrasforma::OnGone)
# - what a test sets before the program exists: the folder of the block library, and how the
#   G-code editor asks for a printer.
list(APPEND known TfrmMain::BlockLibraryFolder TncPadFrmMain::AskPrinter)

execute_process(COMMAND bash "${ROOT}/scripts/globals" "${BUILD}" OUTPUT_VARIABLE out
                ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "scripts/globals failed: ${err}")
endif()
string(REPLACE "\n" ";" lines "${out}")
set(bad "")
set(seen "")
foreach(line IN LISTS lines)
  if(line STREQUAL "" OR line MATCHES "^count: ")
    continue()
  endif()
  string(REGEX REPLACE "^.* " "" name "${line}")
  list(APPEND seen "${name}")
  if(NOT name IN_LIST known)
    string(APPEND bad "\n  ${line}: a new program-wide variable; put the document's state into its context, or hand it to its user")
  endif()
endforeach()
foreach(name IN LISTS known)
  if(NOT name IN_LIST seen)
    string(APPEND bad "\n  ${name} is listed as a program-wide variable but no longer is one: strike it")
  endif()
endforeach()
if(bad)
  message(FATAL_ERROR "Program-wide variables:${bad}")
endif()
list(LENGTH seen count)
message(STATUS "globals: ${count} program-wide variables, each listed")
