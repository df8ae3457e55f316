#pragma once
// The run-time hooks and state of the open document that the libraries below the shell reach,
// in one place instead of a program-wide variable each. The program's start makes it (the
// composition root's TProgramObjects holds it) and hands it down once, before anything is made
// that fills or reads it; a program or test that makes none reaches an empty context of the
// model's own. Each hook may be empty and each pointer null: what needs one then does nothing.
#include <functional>

class TGraphicObject;
class TLiveInfoPanel;

struct TDocumentContext {
    // The property panel's live values while a shape is drawn or dragged (model/entities
    // QVCurves); not owned, null while there is no panel.
    TLiveInfoPanel* LiveInfoPanel = nullptr;
    // True while the interaction program is suspended; frames then show no box info. Filled by
    // the editing subsystem; empty means never suspended.
    std::function<bool()> InteractionSuspended;
    // A drawing file's reader met the drawing's label object (the label subsystem takes it).
    std::function<void(TGraphicObject& Label)> OnDrawingLabelRead;
};

// The context handed down, or the model's own empty one.
TDocumentContext& DocumentContext();
// Hands Context down (not owned; it must outlive its use); null gives the model's own back.
void UseDocumentContext(TDocumentContext* Context);
// The context's InteractionSuspended, false when it is empty.
bool InteractionIsSuspended();
