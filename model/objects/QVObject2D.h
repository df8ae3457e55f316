#pragma once
// The base of every drawable object: two transforms that place it, the box that picking,
// selection and zooming use, the pick protocol, an optional own colour and a control-point
// handler that many objects share.
//
// Placement lives in the base transform. The model transform exists only while an interactive
// operation previews a change; committing it (ApplyTransform) or saving bakes it into the base.
#include "QVMatrix.h"
#include "QVSys.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

class TObject2D;

// Finds control points under the cursor for the objects it is attached to. One handler may serve
// many objects (every primitive uses the same one). Objects do not own it: whoever makes a
// handler keeps it alive while objects use it (the primitives' one lives for the whole run).
class TObject2DHandler {
public:
    TObject2DHandler() = default;
    virtual ~TObject2DHandler() = default;
    TObject2DHandler(const TObject2DHandler&) = delete;
    TObject2DHandler& operator=(const TObject2DHandler&) = delete;

    // Index of the control point of Obj within Aperture of Pt whose distance is at most Dist
    // (Dist is lowered to it), or HitMiss.
    virtual int32_t PickControlPoint(const TObject2D& Obj, const TPoint2D& Pt, double& Dist,
                                     double Aperture) const = 0;
};

class TObject2D : public TGraphicObject {
public:
    explicit TObject2D(int32_t id);
    // Drawn in its own colour and line width instead of its layer's pen, placed by Transform as
    // its model transform. For auxiliary objects in fixed colours.
    TObject2D(int32_t id, int32_t color, uint8_t lineWidth, const TMatrix4& transform);
    // The graphic-object record, then the placement: a 4x4 matrix for tags above "QV-002", a 3x3
    // one up to it.
    TObject2D(TStreamReader& stream, const std::string& versionTag);
    ~TObject2D() override;

    std::string_view ClassName() const override { return "TObject2D"; }
    std::unique_ptr<TGraphicObject> CreateSameClass(int32_t id) const override;

    // Bakes the model transform into the base first, so the object leaves without one.
    void SaveToStream(TStreamWriter& stream) override;
    void Assign(const TGraphicObject& source) override;

    // Base x model: the base acts first. The identity for an object without transforms.
    TMatrix4 GetModelTransform() const override;
    // The transform that takes this object's own points into the space of an enclosing object
    // (container or block) whose combined transform is Outer: this object's transform first,
    // then Outer. Display, overlay and picking of children all compose through here, so a child
    // is shown where it is picked.
    TMatrix4 GetModelTransformIn(const TMatrix4& outer) const;

    // The exact identity drops the model transform; then the box is recomputed.
    void SetModelTransform(const TMatrix4& m) override;
    bool HasTransform() const override { return FPlacement != nullptr; }
    // Visible and the box touches or overlaps R.
    bool IsVisibleIn(const TRect2D& r) const override;
    // Model transform := model transform x M.
    void TransformBy(const TMatrix4& m) override;
    // The combined transform becomes the base; the model transform is dropped.
    void ApplyTransform() override;
    // SetModelTransform(M) then ApplyTransform() in one step, as an edit commits its matrix:
    // the base followed by M becomes the base, there is no model transform, and the box is
    // recomputed.
    void CommitTransform(const TMatrix4& m);
    // CommitTransform(M) of each object, as an edit of many objects commits: objects that had
    // one placement come to share one again, made once for them all. The objects change a block
    // at a time, and BeforeBlock (when set) is told of each block right before it changes: an
    // undo record then takes them while they are in the cache. Where the box follows the
    // placement, it is not computed from the geometry again: it stays when the preview showed M,
    // and is mapped through M when the object had no placement.
    static void CommitTransform(std::span<TObject2D* const> objects, const TMatrix4& m,
                                const std::function<void(std::span<TObject2D* const>)>& beforeBlock = {});
    // HitMiss when disabled; HitInsideBox within the box grown by Aperture (edges included);
    // a control point picked by the handler ranks above that.
    int32_t HitTest(const TPoint2D& pt, double& dist, double aperture) override;
    // The overlay outline through M first and then the object's own transform: DrawOverlayAt
    // with that placement.
    void DrawOverlayTransformed(TCanvas2D& canvas, const TMatrix4& m) override;
    // The overlay outline (no control points) with Placement taking the object's own points to
    // the world in place of its own transform. Containers draw their children this way, so a
    // preview drawn every frame leaves the children, their boxes and their change events alone.
    // Nothing by default.
    virtual void DrawOverlayAt(TCanvas2D& /*canvas*/, const TMatrix4& /*placement*/) {}

    // The exact identity drops the base transform. The model transform is always dropped and
    // the box is not recomputed.
    void SetBaseTransform(const TMatrix4& m);
    void SetBaseTransform2D(const TTransform2D& t);
    // No transforms at all; the box is recomputed.
    void ResetTransform();
    // P through the inverse of the combined transform (a singular one gives P unchanged).
    TPoint2D WorldToObject(const TPoint2D& p) const;
    // Translates by Target - Origin (both made cartesian) through TransformBy.
    void MoveBy(const TPoint2D& target, const TPoint2D& origin);
    // Not owned: the handler must outlive the object, or be replaced first.
    void SetHandler(const TObject2DHandler* handler);
    void SetBox(const TRect2D& r) { Box = r; }

    // Null when the object has none (identity).
    const TMatrix4* BaseTransform() const;
    const TMatrix4* ModelTransform() const;
    const TObject2DHandler* Handler() const;

protected:
    // The handler every object of the class has unless another is set; none by default.
    virtual const TObject2DHandler* ClassHandler() const { return nullptr; }
    // True when the box, as things stand, is the object's own box (of its own points alone)
    // mapped through its combined transform with TransformRect2D: a committed transform then
    // finds the new box from the one it has instead of from the geometry. A class that overrides
    // ComputeBox says here whether its box is such. False by default: the box is computed again.
    virtual bool BoxFollowsPlacement() const { return false; }

private:
    // The object has a pick handler other than its class's. Few objects of a large drawing have
    // one, so it lives in a table beside the objects, keyed by the object. Before Color, so that
    // both fill the padding at the end of the graphic-object part.
    bool FOwnHandler = false;

public:
    // Own colour (0x00BBGGRR), used when UseLayerStyle is false. Not stored in files. In the
    // padding at the end of the graphic-object part.
    int32_t Color = 0;
    // Extent in world coordinates, kept by ComputeBox.
    TBox2D Box{};

    // The base and model transforms, never changed once made, and shared by every object placed
    // alike: an edit of half a million objects gives them one placement, not one each.
    struct TPlacement;

private:
    // P (already counted for this object) becomes the placement; the old one is let go.
    void TakePlacement(TPlacement* p);

    // Null for no transforms. Counted: the object holds one reference.
    TPlacement* FPlacement = nullptr;
};

// A 2D object that also knows its extent in 3D.
class TObject3D : public TObject2D {
public:
    explicit TObject3D(int32_t id) : TObject2D(id) {}
    TObject3D(TStreamReader& stream, const std::string& versionTag) : TObject2D(stream, versionTag) {}

    std::string_view ClassName() const override { return "TObject3D"; }
    std::unique_ptr<TGraphicObject> CreateSameClass(int32_t id) const override;

    // Box3D := B, and Box := its X-Y extent.
    void SetBox3D(const TRect3D& b);

    TRect3D Box3D{};
};

// True when the drawing's version tag is one of the old ones (up to "QV-002") whose objects store
// a 3x3 transform. Tags compare byte by byte.
bool IsOldTransformTag(const std::string& versionTag);
