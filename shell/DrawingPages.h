#pragma once
// The tool window's drawing-command pages: translate, rotate, scale, mirror, explode and the
// move/copy-to-layer page. Each page is built on its sheet with its controls named (txtTransDx,
// gprMirrorAxis, cboLayerTo ...); the pages read them into the tools' typed records and show the
// tools' reports; their handlers turn edits into user events of the running task, or start the
// layer tools.
class TfrmMain;
class TfrmToolWin;

class TTransformPage;

// Builds the pages on the tool window's sheets and connects their handlers.
void BuildDrawingPages(TfrmToolWin& ToolWin, TfrmMain& Main);
// The transform pages as a running transform reads and fills them; the transform commands hand
// it over with their selection.
TTransformPage& TransformPages();
