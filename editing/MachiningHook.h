#pragma once
// What the chain, tab and label tools ask of the machining part: the operation shown in the tool
// window, and the chain page that shows its chains. Machining and its pages lie above editing, so
// the program installs the answers at start; until then stand-ins say there is no operation and
// no page, and the tools and their tests run without machining.
#include <cstdint>
#include <string>

class TListaCatene;
class TListaTab;
class TEtichetta;

// Which holes a hole chain takes: with Enabled, only those of Diameter within Tolerance.
struct THoleFilter {
    bool Enabled = false;
    double Diameter = 0;
    double Tolerance = 0;
};

// The machining operation shown in the tool window, as the chain, tab and label tools read it.
class TCurrentOperation {
public:
    virtual ~TCurrentOperation() = default;
    virtual uint8_t OpType() const = 0; // 3 drilling, 12 label, ...
    virtual TListaCatene* Chains() = 0; // owned by the operation
    virtual bool LayerPriority() const = 0;
    virtual THoleFilter HoleFilter() const = 0;
    virtual TListaTab* Tabs() = 0;
    virtual TEtichetta* Label() = 0; // type 12 only, else null
    virtual double LatheToolSize() const = 0;
};

// What the editing tools ask of the machining part. What the view needs of it (the solid
// simulation, the tool marker, hiding the toolpaths) are the view's own hooks (TQVScene).
class TMachiningServices {
public:
    virtual ~TMachiningServices() = default;
    // The operation shown in the tool window, null when none.
    virtual TCurrentOperation* CurrentOp() = 0;
};

// The installed implementation, or the stand-in without an operation.
TMachiningServices& Machining();
// Installs an implementation (not owned); null brings the stand-in back.
void SetMachiningServices(TMachiningServices* Services);

// The chain page as the chain lists use it: the compensation side chosen there (0 none, 1 outside,
// 2 inside; -1 none chosen), the points' marker radius, and a list's count text shown on the label
// the list names (TListaCatene::InfoLabel).
class TChainPage {
public:
    virtual ~TChainPage() = default;
    virtual int32_t Side() const = 0;
    virtual double PointRadius() const = 0;
    virtual void ShowInfo(const std::string& Label, const std::string& Text) = 0;
};

// The installed chain page, or the stand-in: side -1, radius 0, no count shown.
TChainPage& ChainPage();
// Installs a chain page (not owned); null brings the stand-in back.
void SetChainPage(TChainPage* Page);
