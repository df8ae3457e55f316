#pragma once
// The machining operations of the drawing: each one a type, a parameter block with its tool
// record, the chains it works on and its toolpath; the manager keeps them in output order,
// writes them into the drawing file and reads them back, shows them in the CNC tree, computes
// the depth passes and sends them to the G-code writer.
//
// Operations block of the drawing file (after the byte 4): Int32 count minus one, then each
// operation: Int32 type (before the parameters from tag "QV-004" on, after the toolpath up to
// "QV-003"), the parameter block, Int32 chain count minus one and the chains (curves), Int32
// toolpath curve count minus one and the curves (2D curves read and dropped up to "QV-002"),
// from "QV-002" on the description (Int32 byte count and the bytes).
#include "GCodeOutput.h"
#include "QVServices.h"
#include "UnitCatena.h"
#include "UnitCurva3d.h"
#include "UnitParametri.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TCncTree;
class TQV_01Cmp2D;
class TStreamReader;
class TStreamWriter;

class TOpManagerField {
public:
    // A new operation of the type, not yet opened for editing. A lathe operation takes its home
    // position and moves from Previous when given, else from the post (or 0) and the moves of a
    // new operation in the configured unit.
    explicit TOpManagerField(uint8_t Type, const TOpManagerField* Previous = nullptr);
    ~TOpManagerField();
    TOpManagerField(const TOpManagerField&) = delete;
    TOpManagerField& operator=(const TOpManagerField&) = delete;

    // The step-down passes from the texts of the depth fields into the parameters' NumPasses,
    // PassDepth, LastPass and LastPassDepth, and the summary into PassText1 and PassText2. An
    // empty step or "." changes nothing; a text that is no number raises ECADCoreException.
    void DepthPasses(const std::string& ZRapid, const std::string& TopStock, const std::string& ZDepthTot,
                     const std::string& IncPassZ);

    // The first vertex of the first toolpath curve that has one, and the last of the last; null
    // when the toolpath has no vertex.
    const TAVertice3d* FirstToolpathVertex() const;
    const TAVertice3d* LastToolpathVertex() const;
    int64_t ToolpathVertexCount() const;
    // Every toolpath curve into Drawing as lines and arcs.
    void ToolpathToGeometry(TQV_01Cmp2D& Drawing) const;

    void SaveToStream(TStreamWriter& Stream);
    // Reads one operation record of a file with FileTag into this new operation. Any failure
    // raises ECADFileNotValid InvalidStream; the caller frees the operation.
    void LoadFromStream(TStreamReader& Stream, const std::string& FileTag);

    std::unique_ptr<TParametriOperazione> Params;
    TListaCatene Chains;
    std::vector<std::unique_ptr<TCurvaNci3d>> Curves;
    uint8_t OpType = 0;
    uint8_t InEdit = 0;
    uint8_t IsNew = 1;
    // The operation's node in the CNC tree; 0 for none.
    TTreeNodeId TreeNode = 0;
    uint8_t Disabled = 0;
    std::string PassText1, PassText2;
    std::string Description;
    uint8_t PathShown = 0;
    // The file was old: its 2D toolpath was read and dropped.
    uint8_t LegacyCurvesDropped = 0;
};

// The tree caption of an operation: its type's text, the tool number (milling), the diameter
// and the tool's name.
std::string OperationCaption(const TOpManagerField& Op);
// The caption, then the description when there is one.
std::string OperationTitle(const TOpManagerField& Op);
// The operation's node under the tree's root with its two child nodes (chains, toolpath); nothing
// when the tree has no root.
void AddOperationNode(TCncTree& Tree, TOpManagerField& Op);

class TOpManager {
public:
    TOpManager() = default;
    ~TOpManager();
    TOpManager(const TOpManager&) = delete;
    TOpManager& operator=(const TOpManager&) = delete;

    int32_t Count() const { return static_cast<int32_t>(Operations.size()); }
    // Appends Op (the manager owns it from now on).
    TOpManagerField& AddOperation(std::unique_ptr<TOpManagerField> Op);
    // Frees Op and removes it with its tree node; false (nothing happens) when Op is not in the
    // list.
    bool DeleteOperation(const TOpManagerField* Op);
    // Frees every operation and its tree node.
    void Clear();
    // The place of Op in the list; -1 when it is not there.
    int32_t IndexOf(const TOpManagerField* Op) const;
    TOpManagerField* NextOp(const TOpManagerField* Op) const;
    TOpManagerField* PrevOp(const TOpManagerField* Op) const;
    // The last operation while it is new, else the one before it; null for an empty list.
    TOpManagerField* LastOp() const;
    // No enabled operations of two families (milling, lathe, laser) are mixed.
    bool SameFamily() const;
    // Switches Op off or on: a disabled operation's node shows image 5 and is collapsed.
    void SetDisabled(TOpManagerField& Op, bool Disabled);

    // The output of all operations, or of CurrentOp alone, through GCodeWriter. True when a file
    // was written. Every refusal is added to Reports for the command to show, the writer's own
    // (EGCodeError) included; a refused program, or one the user breaks off (EUserBreak), writes
    // no file.
    bool WriteAllGCode(bool Open, TUserReports& Reports);
    bool WriteCurrentGCode(bool Open, TUserReports& Reports);

    // The operations block.
    void SaveOperations(TStreamWriter& Stream);
    // Reads the block of a file with FileTag. An open (not Merge) replaces the operations by the
    // file's, a merge appends them; either way only after the whole block was read: a failure
    // raises ECADFileNotValid InvalidStream and leaves the list as it was.
    void LoadFromStream(TStreamReader& Stream, const std::string& FileTag, bool Merge);
    // Makes this manager the drawing file's operations writer and reader.
    void InstallFileHooks();

    // Binds the CNC tree (not owned; null unbinds), gives it its root when it has none and the
    // operations held their nodes. The tree stays disabled while the machining part is switched
    // off.
    void InitTree(TCncTree* CncTree);
    TCncTree* Tree() const { return FTree; }
    // Sets a node's text: the post page names the chosen post on the root.
    void SetNodeText(TTreeNodeId Node, const std::string& Text);
    // The root's text for the post Name.
    static std::string RootText(const std::string& PostName);

    // Opens a written G-code file for editing; set by the main window.
    std::function<void(const std::string& FileName)> OnEditNcFile;
    // The busy cursor on and off during an output.
    std::function<void(bool Busy)> OnBusy;

    std::vector<std::unique_ptr<TOpManagerField>> Operations;
    // Incremented by every AddOperation, never decremented.
    int32_t Counter = -1;
    uint8_t PathsToggle = 1;

private:
    bool WriteOperation(TGCodeOutput& Writer, TOpManagerField& Op, int32_t Index, TUserReports& Reports);
    bool WriteAll(TGCodeOutput& Writer, bool Open, TUserReports& Reports);
    TCncTree* FTree = nullptr;
};

// The program's operations manager, and the operation shown in the tool window (null when none).
extern TOpManager OpManager;
extern TOpManagerField* CurrentOp;
