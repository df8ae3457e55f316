#pragma once
// The operation shown in the tool window (CurrentOp) as the chain, tab and label tools of the
// editing part ask for it: the machining services the program installs at start.
#include "MachiningHook.h"

// The services over CurrentOp; one for the program, installed and removed by its owner.
TMachiningServices& CurrentOperationServices();
