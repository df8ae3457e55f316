/*
 * Implements the node tree's behaviour: colour conversion, weak handles, parent links, group
 * ownership and the setters of every leaf. Each setter stores its value and then calls Changed.
 * Changed marks the parent group dirty, but only for kinds whose vertices sit in group buffers. It
 * also asks the owning scene to notify its viewer, which happens at most once per frame. Groups
 * own their children and set or clear each child's Parent_. A node finds its scene by walking up
 * to a root group, and only the root carries OwnerScene, so a detached subtree notifies nobody.
 */
#include "SceneNodes.h"

#include "Bitmap32.h"
#include "CADExceptions.h"

#include <algorithm>

TSceneColor SceneColorFromTColor(uint32_t Color, float Alpha)
{
    // Red is the low byte, then green, then blue; for example, 0x0000FF80 gives R = 128/255 ≈
    // 0.502, G = 1, B = 0.
    return {float(Color & 0xFF) / 255.0f, float((Color >> 8) & 0xFF) / 255.0f,
            float((Color >> 16) & 0xFF) / 255.0f, Alpha};
}

TSceneNode::~TSceneNode()
{
    // The slot outlives the node while any handle still holds it; emptying Node makes every such
    // handle's Get answer nullptr.
    if (Self.Slot)
        Self.Slot->Node = nullptr;
}

TSceneNodeHandle TSceneNode::Handle()
{
    // The slot is made on first use, and Self counts as one of its holders, so it is freed only
    // after both the node and its last handle are gone.
    if (!Self.Slot)
        Self = TSceneNodeHandle(new TSceneNodeHandle::TSlot{this});
    return Self;
}

TScene* TSceneNode::Scene() const
{
    const TSceneNode* n = this;
    while (n->Parent_)
        n = n->Parent_;
    // Only a root group made by TScene has OwnerScene set, so a node outside a scene's tree gets
    // nullptr.
    return n->Kind_ == TSceneNodeKind::Group ? static_cast<const TSceneGroup*>(n)->OwnerScene : nullptr;
}

bool TSceneNode::InBuffers() const
{
    switch (Kind_) {
    case TSceneNodeKind::LineStrip:
    case TSceneNodeKind::PointCloud:
    case TSceneNodeKind::Polygon:
    case TSceneNodeKind::TexturedPlane:
    case TSceneNodeKind::Box:
    case TSceneNodeKind::Extrusion:
    case TSceneNodeKind::Mesh:
        return true;
    default:
        return false;
    }
}

void TSceneNode::Changed()
{
    // Groups, cameras, lights, callbacks and texts are not in their group's buffers: moving the
    // camera rig for a pan must not cost a rebuild.
    if (Parent_ && InBuffers())
        Parent_->SetDirty();
    if (TScene* s = Scene())
        s->NotifyChange();
}

void TSceneNode::SetVisible(bool V)
{
    if (V == Visible_)
        return;
    Visible_ = V;
    Changed();
}

void TSceneNode::SetMatrix(const TMatrix4& M)
{
    Matrix_.Assign(&M);
    Changed();
}

void TSceneNode::SetPosition(double X, double Y, double Z)
{
    Matrix_.SetTranslation(X, Y, Z);
    Changed();
}

TMatrix4 TSceneNode::AbsoluteMatrix() const
{
    TMatrix4 m = Matrix_;
    // Folds in each ancestor's matrix in turn, walking from the direct parent up to the root.
    for (const TSceneGroup* p = Parent_; p; p = p->Parent_)
        m.Multiply(m, p->Matrix_);
    return m;
}

// ---- groups

TSceneNode* TSceneGroup::Adopt(std::unique_ptr<TSceneNode> Child)
{
    // A child must be non-null and not yet in any group; a node belongs to at most one group.
    RASTREL_ASSERT(Child && !Child->Parent_);
    Child->Parent_ = this;
    Children.push_back(std::move(Child));
    // The group's own SetDirty is what forces its rebuild; Changed on a group dirties no parent,
    // since groups are not in buffers, so here it only notifies.
    SetDirty();
    Changed();
    return Children.back().get();
}

std::unique_ptr<TSceneNode> TSceneGroup::Release(TSceneNode* Child)
{
    const int i = IndexOf(Child);
    if (i < 0)
        return nullptr;
    std::unique_ptr<TSceneNode> out = std::move(Children[size_t(i)]);
    // Erasing keeps the remaining children in their order, which is their drawing order.
    Children.erase(Children.begin() + i);
    SetDirty();
    Changed();
    // Parent_ is cleared so that the returned node can pass Adopt's check in another group.
    out->Parent_ = nullptr;
    return out;
}

void TSceneGroup::DeleteChildren()
{
    if (Children.empty())
        return;
    // Children may hold links into siblings (a camera's target), so clear before freeing.
    std::vector<std::unique_ptr<TSceneNode>> old;
    old.swap(Children);
    SetDirty();
    Changed();
}

int TSceneGroup::IndexOf(const TSceneNode* Child) const
{
    // Linear search by address; -1 when absent, which Release turns into nullptr.
    for (size_t i = 0; i < Children.size(); ++i)
        if (Children[i].get() == Child)
            return int(i);
    return -1;
}

// ---- leaves

namespace {
TVector3f F3(double X, double Y, double Z)
{
    return {float(X), float(Y), float(Z)};
}

template <class T> void SetIndexed(std::vector<T>& V, int I, const T& Value)
{
    // An index out of range throws before any write, so the calling setter leaves the node
    // unchanged and never reaches Changed.
    if (I < 0 || size_t(I) >= V.size())
        throw ECADOutOfBound("Scene node index out of range: " + std::to_string(I));
    V[size_t(I)] = Value;
}
} // namespace

void TLineStrip::AddNode(double X, double Y, double Z)
{
    Nodes_.push_back(F3(X, Y, Z));
    Changed();
}

void TLineStrip::AddNodes(const std::vector<TVector3f>& More)
{
    Nodes_.insert(Nodes_.end(), More.begin(), More.end());
    Changed();
}

void TLineStrip::SetNode(int I, double X, double Y, double Z)
{
    SetIndexed(Nodes_, I, F3(X, Y, Z));
    Changed();
}

void TLineStrip::ClearNodes()
{
    Nodes_.clear();
    Changed();
}

void TLineStrip::SetColor(const TSceneColor& C)
{
    Color_ = C;
    Changed();
}

void TLineStrip::SetLineWidth(float W)
{
    LineWidth_ = W;
    Changed();
}

void TLineStrip::SetNodesShown(bool S)
{
    NodesShown_ = S;
    Changed();
}

void TLineStrip::SetNodeSize(float S)
{
    NodeSize_ = S;
    Changed();
}

void TPointCloud::AddPoint(double X, double Y, double Z)
{
    Points_.push_back(F3(X, Y, Z));
    Changed();
}

void TPointCloud::SetPoint(int I, double X, double Y, double Z)
{
    SetIndexed(Points_, I, F3(X, Y, Z));
    Changed();
}

void TPointCloud::SetColor(const TSceneColor& C)
{
    Color_ = C;
    Changed();
}

void TPointCloud::SetPointSize(float S)
{
    PointSize_ = S;
    Changed();
}

void TPointCloud::SetSmooth(bool S)
{
    Smooth_ = S;
    Changed();
}

void TPolygonNode::AddNode(double X, double Y, double Z)
{
    Nodes_.push_back(F3(X, Y, Z));
    Changed();
}

void TPolygonNode::SetNode(int I, double X, double Y, double Z)
{
    SetIndexed(Nodes_, I, F3(X, Y, Z));
    Changed();
}

void TPolygonNode::ClearNodes()
{
    Nodes_.clear();
    Changed();
}

void TPolygonNode::SetColor(const TSceneColor& C)
{
    Color_ = C;
    Changed();
}

void TPolygonNode::SetBlended(bool B)
{
    Blended_ = B;
    Changed();
}

void TTexturedPlane::SetRect(double CentreX, double CentreY, double CentreZ, double W, double H)
{
    Centre_ = {CentreX, CentreY, CentreZ};
    Width_ = W;
    Height_ = H;
    Changed();
}

void TTexturedPlane::SetTexture(std::shared_ptr<const TBitmap32> Image)
{
    Texture_ = std::move(Image);
    // SetTexture does not dirty the group: the geometry stays and only the revision moves on.
    TextureChanged();
}

void TTexturedPlane::TextureChanged()
{
    // Unique across planes, so that a renderer never mistakes a new plane for an old one.
    static uint64_t counter = 0;
    // The counter is shared by all planes and starts at 1, so a plane that has had a texture never
    // reports the initial revision 0.
    TextureRevision_ = ++counter;
    // The buffers stay; only the texture is uploaded again.
    if (TScene* s = Scene())
        s->NotifyChange();
}

void TTexturedPlane::SetColor(const TSceneColor& C)
{
    Color_ = C;
    Changed();
}

void TSolidNode::SetColor(const TSceneColor& C)
{
    Color_ = C;
    Changed();
}

void TSolidNode::SetBlended(bool B)
{
    Blended_ = B;
    Changed();
}

void TSolidNode::SetDepthTest(bool D)
{
    DepthTest_ = D;
    Changed();
}

void TBoxNode::SetSize(double X, double Y, double Z)
{
    Size_ = {X, Y, Z};
    Changed();
}

void TExtrusionNode::SetContour(std::vector<TVector2D> Nodes)
{
    Contour_ = std::move(Nodes);
    Changed();
}

void TExtrusionNode::SetHeight(double H)
{
    Height_ = H;
    Changed();
}

void TMesh::SetTriangles(std::vector<TMeshTriangle> T)
{
    Triangles_ = std::move(T);
    Changed();
}

void TMesh::AddTriangle(const TMeshTriangle& T)
{
    Triangles_.push_back(T);
    Changed();
}

bool TMesh::Extents(TVector3D& Min, TVector3D& Max) const
{
    // For an empty mesh, Min and Max are left as the caller passed them.
    if (Triangles_.empty())
        return false;
    const TVector3f& f = Triangles_[0].V[0];
    // Seeding from the first vertex avoids sentinel values; the loop then revisits that vertex
    // harmlessly.
    Min = Max = {f.X, f.Y, f.Z};
    for (const auto& t : Triangles_)
        for (const auto& v : t.V) {
            Min = {std::min<double>(Min.X, v.X), std::min<double>(Min.Y, v.Y), std::min<double>(Min.Z, v.Z)};
            Max = {std::max<double>(Max.X, v.X), std::max<double>(Max.Y, v.Y), std::max<double>(Max.Z, v.Z)};
        }
    return true;
}

void THudText::SetText(const std::string& T)
{
    // An unchanged text returns early, so a HUD refreshed with the same string every frame does
    // not ask for another repaint.
    if (T == Text_)
        return;
    Text_ = T;
    Changed();
}

void THudText::SetPlace(int X, int Y)
{
    X_ = X;
    Y_ = Y;
    Changed();
}

void THudText::SetColor(const TSceneColor& C)
{
    Color_ = C;
    Changed();
}

// ---- scene

TScene::TScene() : Root_(std::make_unique<TSceneGroup>())
{
    // Setting OwnerScene on the root is what lets Scene() in every descendant find this scene.
    Root_->OwnerScene = this;
    Root_->Name = "Root";
}

TScene::~TScene() = default;

void TScene::SetBackgroundColor(const TSceneColor& C)
{
    Background_ = C;
    // Frame settings dirty no group; they only ask the viewer to repaint.
    NotifyChange();
}

void TScene::SetDepthTest(bool D)
{
    DepthTest_ = D;
    NotifyChange();
}
