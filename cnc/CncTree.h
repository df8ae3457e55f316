#pragma once
// The CNC tree of the main window as the operations manager sees it: nodes with a text, an
// image and the operation they stand for. The Qt tree in cnc/qt implements it; the manager and
// its tests work with any implementation.
#include "QVServices.h"

#include <string>

class TOpManagerField;

class TCncTree {
public:
    virtual ~TCncTree() = default;
    // The first top-level node; 0 when the tree has none.
    virtual TTreeNodeId Root() const = 0;
    // A top-level node.
    virtual TTreeNodeId AddRoot(const std::string& Text) = 0;
    // The last child of Parent, with the image as its image and selected image.
    virtual TTreeNodeId AddChild(TTreeNodeId Parent, const std::string& Text, int32_t Image,
                                 TOpManagerField* Operation) = 0;
    // Removes the node with its children.
    virtual void DeleteNode(TTreeNodeId Node) = 0;
    virtual void SetText(TTreeNodeId Node, const std::string& Text) = 0;
    virtual void SetImage(TTreeNodeId Node, int32_t Image) = 0;
    // Recursive also opens or closes every node below.
    virtual void SetExpanded(TTreeNodeId Node, bool Expanded, bool Recursive) = 0;
    virtual void SetEnabled(bool Enabled) = 0;
    // Makes the side panel show the CNC tab.
    virtual void ShowCncTab() = 0;
};
