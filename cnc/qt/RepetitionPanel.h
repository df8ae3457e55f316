#pragma once
// The repetition panel of an operation's page (contour, pocket, laser cut, laser pocket): the
// copies along X and the distance between them, the same along Y, in four edits of a group box
// at the page's right; the tool window is 160 wider while it shows. The operation's flag
// (TParamTrasforma::Enabled) says that the repetition is on. The edits write into the operation
// as they change; a text that is no count or distance leaves the value it had.
//
// One panel at most exists: it belongs to the operation being edited. Showing it again does not
// stack a second one, and hiding what is not shown changes nothing (an operation read from a
// file may have its flag set before any panel is built: its page builds the panel when shown).
class QGroupBox;
class QWidget;
class TParamTrasforma;

// The pages' repetition buttons (after toggling) and the pages' own clicks: the panel of Params
// on Sheet when Down, else none.
void ShowOrHideRepetitionPanel(TParamTrasforma& Params, bool Down, QWidget* Sheet);
// Builds the panel on Sheet, widens the window by 160 and switches the repetition on. A panel of
// another sheet or operation goes first; the same one is kept as it is.
void ShowRepetitionPanel(TParamTrasforma& Params, QWidget* Sheet);
// Frees the panel, narrows its window again and switches the repetition off; nothing when no
// panel is shown.
void HideRepetitionPanel(TParamTrasforma& Params);
// Frees the panel and narrows its window again, the repetition left as it is (its pages go);
// nothing when no panel is shown.
void CloseRepetitionPanel();
// The panel shown; null when none.
QGroupBox* RepetitionPanel();
