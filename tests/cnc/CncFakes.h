/*
 * Test doubles for the CNC tree view and the G-code writer, so that code driving them can be
 * checked without a window or a file. TRecordingCncTree keeps every node in a flat vector whose
 * index plus one is the node's id, leaving id 0 to mean no parent or no node. Deleting only flags
 * nodes, so ids already handed out stay valid. TRecordingWriter appends one text per call to Calls
 * and counts lines from -1 after Clear. TInstalledWriter puts a writer into the global GCodeWriter
 * for one scope.
 */
#pragma once
// Recording stand-ins of the machining part's neighbours: a CNC tree that keeps its nodes in
// memory, and a G-code writer that records the calls it gets.
#include "CncTree.h"
#include "GCodeOutput.h"
#include "UnitOpManager.h"

#include <memory>
#include <string>
#include <vector>

class TRecordingCncTree : public TCncTree {
public:
    // One tree node. Parent 0 marks a root, and Deleted keeps the slot so later ids do not shift.
    struct TNode {
        TTreeNodeId Parent = 0;
        std::string Text;
        int32_t Image = -1;
        TOpManagerField* Operation = nullptr;
        bool Expanded = false;
        bool Deleted = false;
    };

    // Returns the first live node without a parent, in the order they were added, or 0 when no
    // such node exists.
    TTreeNodeId Root() const override
    {
        for (size_t i = 0; i < Nodes.size(); ++i)
            if (!Nodes[i].Parent && !Nodes[i].Deleted)
                return Id(i);
        return 0;
    }
    // Each call adds another root. An earlier root stays and keeps winning in Root while it is
    // live.
    TTreeNodeId AddRoot(const std::string& Text) override
    {
        Nodes.push_back({0, Text, -1, nullptr, false, false});
        return Id(Nodes.size() - 1);
    }
    TTreeNodeId AddChild(TTreeNodeId Parent, const std::string& Text, int32_t Image,
                         TOpManagerField* Op) override
    {
        Nodes.push_back({Parent, Text, Image, Op, false, false});
        return Id(Nodes.size() - 1);
    }
    // Flags Node and, recursively, every node whose Parent is Node, including those already
    // deleted. Nothing leaves the vector.
    void DeleteNode(TTreeNodeId Node) override
    {
        At(Node).Deleted = true;
        for (size_t i = 0; i < Nodes.size(); ++i)
            if (Nodes[i].Parent == Node)
                DeleteNode(Id(i));
    }
    void SetText(TTreeNodeId Node, const std::string& Text) override { At(Node).Text = Text; }
    void SetImage(TTreeNodeId Node, int32_t Image) override { At(Node).Image = Image; }
    // With Recursive set, every descendant gets the same flag, deleted ones included.
    void SetExpanded(TTreeNodeId Node, bool Expanded, bool Recursive) override
    {
        At(Node).Expanded = Expanded;
        if (Recursive)
            for (size_t i = 0; i < Nodes.size(); ++i)
                if (Nodes[i].Parent == Node)
                    SetExpanded(Id(i), Expanded, true);
    }
    void SetEnabled(bool On) override { Enabled = On; }
    void ShowCncTab() override { ++TabShown; }

    // Ids start at 1, so id 1 is Nodes[0].
    TNode& At(TTreeNodeId Node) { return Nodes[size_t(Node) - 1]; }
    // The live children of Node, in order.
    std::vector<TTreeNodeId> Children(TTreeNodeId Node) const
    {
        std::vector<TTreeNodeId> out;
        for (size_t i = 0; i < Nodes.size(); ++i)
            if (Nodes[i].Parent == Node && !Nodes[i].Deleted)
                out.push_back(Id(i));
        return out;
    }

    std::vector<TNode> Nodes;
    bool Enabled = true;
    int TabShown = 0;

private:
    static TTreeNodeId Id(size_t Index) { return TTreeNodeId(Index + 1); }
};

class TRecordingWriter : public TGCodeOutput {
public:
    // Lines goes back to -1 so that the first BeginProgram brings it to 0.
    void Clear() override
    {
        Calls.push_back("Clear");
        Lines = -1;
    }
    // Always accepts and counts as one line. After Clear, a Begin followed by two writes gives
    // LineCount 2.
    bool BeginProgram(TOpManagerField& Op) override
    {
        Calls.push_back("Begin " + Name(Op));
        ++Lines;
        return true;
    }
    void EndProgram(TOpManagerField& Op) override { Record("End", Op); }
    void WriteContour(TOpManagerField& Op) override { Record("Contour", Op); }
    void WriteDrill(TOpManagerField& Op) override { Record("Drill", Op); }
    void WriteRotary(TOpManagerField& Op) override { Record("Rotary", Op); }
    void WriteLathe(TOpManagerField& Op) override { Record("Lathe", Op); }
    void WriteLaserEngraving(TOpManagerField& Op) override { Record("Engrave", Op); }
    // The index joins the word, so cut 2 of "op" is recorded as "LaserCut2 op".
    void WriteLaserCut(TOpManagerField& Op, int32_t Index) override
    {
        Record("LaserCut" + std::to_string(Index), Op);
    }
    int32_t LineCount() const override { return Lines; }
    void SaveToFile() override { Calls.push_back("Save"); }
    std::string OutputFileName() const override { return "out.nc"; }
    // Dialect and OneDepthPass follow the public fields, so a test can switch them. The home
    // position is fixed at X 50, Z 20.
    TPostDialect Dialect() const override { return PostDialect; }
    bool OneDepthPass() const override { return OmitZ; }
    double HomeX() const override { return 50; }
    double HomeZ() const override { return 20; }

    std::vector<std::string> Calls;
    int32_t Lines = -1;
    TPostDialect PostDialect = pdISO;
    bool OmitZ = false;

private:
    // Operations are told apart by their descriptions.
    static std::string Name(const TOpManagerField& Op) { return Op.Description; }
    void Record(const std::string& What, TOpManagerField& Op)
    {
        Calls.push_back(What + " " + Name(Op));
        ++Lines;
    }
};

// Installs a writer as the program's for the length of one test.
class TInstalledWriter {
public:
    explicit TInstalledWriter(TGCodeOutput* W) { GCodeWriter = W; }
    // Sets the global to nullptr rather than to whatever it held before. Copying is deleted, so
    // one scope does this only once.
    ~TInstalledWriter() { GCodeWriter = nullptr; }
    TInstalledWriter(const TInstalledWriter&) = delete;
    TInstalledWriter& operator=(const TInstalledWriter&) = delete;
};
