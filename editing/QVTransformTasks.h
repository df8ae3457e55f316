#pragma once
// The transform tasks: translate, rotate, scale and mirror a selection. A starter (the after-state
// of the command's selection task) turns the selection into a transform parameter, shows its page
// in the tool window and hands over to TQV_80TrasformaOggetti, which takes a base point and a
// second point from the snapped cursor (or values typed in the page), previews the objects
// through their model transforms, and applies the transform to them or to cumulative copies, with
// one undo record. Cancel or a stop leaves every object as it was.
//
// And the two-point distance: click, move (the property panel shows length and angle), click.
#include "QVCADPrg.h"
#include "QVMatrix.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TFreeWatch;
class TLine2D;
class TObject2D;
class TQV_01Cmp2D;
class TQV_50SelectObjectsParam;

// The pages' choices: copy the objects (else move them), and scale uniformly. Both start true.
extern bool CopyObjects;
extern bool UniformScale;

class TQV_80TransformObjectsParam;
// The running transform's parameter while one runs, else null; the repeat edits set its count.
extern TQV_80TransformObjectsParam* TransformTask;

// What the page of a transform holds, as typed: the offset, the angle in degrees, the factors,
// the copies, and the mirror's axis (0 by two points, 1 X, 2 Y, 3 both; -1 none chosen).
struct TTransformValues {
    std::string Dx, Dy;
    std::string Angle;
    std::string ScaleX, ScaleY;
    std::string Repeat;
    int32_t MirrorAxis = -1;
};

// What the mouse means, for the page to show: the angle in degrees, the factors (ScaleY only
// when they differ), or the mirror's axis back to "by two points".
struct TTransformReadout {
    std::optional<double> Angle;
    std::optional<double> ScaleX, ScaleY;
    bool MirrorByPoints = false;
};

// The transform pages as a transform uses them; the command hands the page over as its
// selection's UserObject. Mode: 0 translate, 1 rotate, 2 scale, 3 mirror.
class TTransformPage {
public:
    virtual ~TTransformPage() = default;
    // The page of Mode shows.
    virtual void Open(uint8_t Mode) = 0;
    // What the page of Mode holds now.
    virtual TTransformValues Values(uint8_t Mode) const = 0;
    virtual void Show(const TTransformReadout& Readout) = 0;
};

// The most copies one transform makes of each object.
constexpr int32_t MaxRepeatCount = 1000;

class TQV_80TransformObjectsParam : public TQV_00CommonParam {
public:
    // Raises "TQV_80TOP: Invalid list" for an empty selection. Bakes each object's pending model
    // transform into its placement and allows the object snap.
    TQV_80TransformObjectsParam(TQV_50SelectObjectsParam& Selection, TCADStateClass AfterState, uint8_t Mode,
                                TQV_00CADProg& CADPrg);
    ~TQV_80TransformObjectsParam() override;

    // Matrix := the step from Base to P.
    virtual void BuildMatrix(TMatrix4& M, const TPoint2D& Base, const TPoint2D& P) = 0;
    // What the step from Base to P means, for the page, while the mouse gives P.
    virtual TTransformReadout Readout(const TPoint2D& /*Base*/, const TPoint2D& /*P*/) { return {}; }
    // RepeatCount from the page's repeat edit: a text that is no count, or one below 1, counts
    // as 1; at most MaxRepeatCount.
    virtual void ReadRepeatCount();
    // The count from a repeat edit's text, by that rule.
    void SetRepeatCount(const std::string& Text);

    TPoint2D BasePoint{0, 0, 1};
    TPoint2D MovePoint{0, 0, 1};
    int32_t ClickCount = 0;
    TRect2D SelectionBox{};
    // Not owned; an object the drawing frees meanwhile leaves the list.
    std::vector<TObject2D*> Objects;
    TMatrix4 Matrix;
    uint8_t Mode;
    std::unique_ptr<TLine2D> RubberLine;
    int32_t RepeatCount = 1;
    // A value typed on the page holds until a new base point is clicked: the mouse neither
    // replaces it nor writes over it, and the second click applies it.
    bool ValueTyped = false;
    // The page the command handed over; not owned, null for none.
    TTransformPage* Page = nullptr;

private:
    std::unique_ptr<TFreeWatch> ObjectsWatch;
};

class TQV_81TraslaObjectsParam : public TQV_80TransformObjectsParam {
public:
    TQV_81TraslaObjectsParam(TQV_50SelectObjectsParam& Selection, TQV_00CADProg& CADPrg);
    void BuildMatrix(TMatrix4& M, const TPoint2D& Base, const TPoint2D& P) override;
};

class TQV_82RuotaObjectsParam : public TQV_80TransformObjectsParam {
public:
    TQV_82RuotaObjectsParam(TQV_50SelectObjectsParam& Selection, TQV_00CADProg& CADPrg);
    // The rotation about Base by the direction of P; the page shows the angle in degrees.
    void BuildMatrix(TMatrix4& M, const TPoint2D& Base, const TPoint2D& P) override;
    TTransformReadout Readout(const TPoint2D& Base, const TPoint2D& P) override;
};

class TQV_84ScalaObjectsParam : public TQV_80TransformObjectsParam {
public:
    TQV_84ScalaObjectsParam(TQV_50SelectObjectsParam& Selection, TQV_00CADProg& CADPrg);
    // Uniform: the world distance of P from Base / 10; else the pixel offsets / 25 sqrt 2 in x
    // and y. The page shows the factors.
    void BuildMatrix(TMatrix4& M, const TPoint2D& Base, const TPoint2D& P) override;
    TTransformReadout Readout(const TPoint2D& Base, const TPoint2D& P) override;
    static void Factors(const TPoint2D& Base, const TPoint2D& P, double& SX, double& SY);
};

class TQV_83SpecchiaObjectsParam : public TQV_80TransformObjectsParam {
public:
    TQV_83SpecchiaObjectsParam(TQV_50SelectObjectsParam& Selection, TQV_00CADProg& CADPrg);
    // The reflection in the line through Base and P.
    void BuildMatrix(TMatrix4& M, const TPoint2D& Base, const TPoint2D& P) override;
    void ReadRepeatCount() override {}
};

// The starters: one-shot states after the selection. An empty selection ends the operation.
class TQV_81TraslaSelectedObjects : public TQV_00State {
public:
    TQV_81TraslaSelectedObjects(TQV_00CADProg& CADPrg, TQV_00CADPrgParam* StateParam,
                                TCADStateClass& NextState);
};
class TQV_82RuotaSelectedObjects : public TQV_00State {
public:
    TQV_82RuotaSelectedObjects(TQV_00CADProg& CADPrg, TQV_00CADPrgParam* StateParam,
                               TCADStateClass& NextState);
};
class TQV_84ScalaSelectedObjects : public TQV_00State {
public:
    TQV_84ScalaSelectedObjects(TQV_00CADProg& CADPrg, TQV_00CADPrgParam* StateParam,
                               TCADStateClass& NextState);
};
class TQV_83SpecchiaSelectedObjects : public TQV_00State {
public:
    TQV_83SpecchiaSelectedObjects(TQV_00CADProg& CADPrg, TQV_00CADPrgParam* StateParam,
                                  TCADStateClass& NextState);
};

// The transform itself: base point, preview, apply.
class TQV_80TrasformaOggetti : public TQV_00State {
public:
    TQV_80TrasformaOggetti(TQV_00CADProg& CADPrg, TQV_00CADPrgParam* StateParam, TCADStateClass& NextState);
    bool OnEvent(TCADPrgEvent Event, TCADMouseButton MouseButton, TShiftState Shift, int32_t Key,
                 TCADStateClass& NextState) override;
    // The objects as they were, the overlay cleared, the parameter freed.
    void OnStop() override;

private:
    TQV_80TransformObjectsParam& P() const { return *static_cast<TQV_80TransformObjectsParam*>(Param); }
    // With the orthogonal mode on, P keeps its larger offset from the base point.
    // The matrix for a second point Pt, squared to Base when the orthogonal switch is on; answers
    // the point taken.
    TPoint2D UpdateMatrix(TPoint2D Pt);
    void ShowPreview();
    // Every object back to its placement, no preview.
    void TakePreviewBack();
    // The objects transformed, or their copies made, with one undo record.
    void ApplyToObjects();
    // The task is done: to the parameter's AfterState, or the end.
    bool Done(TCADStateClass& NextState);
    // A scale by 0 would flatten the objects, and a factor shown that is no number is none the
    // user chose: either is said and the task ends with nothing changed.
    bool Flattens() const;
    bool RefuseFlattening(TCADStateClass& NextState);
};

// Applies the parameter's Matrix to its objects as the task's Done does (copies with CopyObjects,
// a non-uniform scale replacing them, else in place), with one undo record. False when nothing
// changed: no object had a copy to make.
bool ApplyTransformToObjects(TQV_80TransformObjectsParam& P, TQV_01Cmp2D& Drawing);

// The two-point distance.
class TQV_70Sel2PuntiParam : public TQV_00CommonParam {
public:
    explicit TQV_70Sel2PuntiParam(TCADStateClass AfterState);
    ~TQV_70Sel2PuntiParam() override;
    TPoint2D FirstPoint{0, 0, 1};
    TPoint2D SecondPoint{0, 0, 1};
    std::unique_ptr<TLine2D> RubberLine;
    bool FirstPicked = false;
};

class TQV_70Sel2Punti : public TQV_00State {
public:
    TQV_70Sel2Punti(TQV_00CADProg& CADPrg, TQV_00CADPrgParam* StateParam, TCADStateClass& NextState);
    bool OnEvent(TCADPrgEvent Event, TCADMouseButton MouseButton, TShiftState Shift, int32_t Key,
                 TCADStateClass& NextState) override;
    void OnStop() override;

private:
    TQV_70Sel2PuntiParam& P() const { return *static_cast<TQV_70Sel2PuntiParam*>(Param); }
    void HideRubberLine();
};
