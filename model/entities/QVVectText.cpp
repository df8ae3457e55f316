/*
 * A text in a stroke font is fitted into the box of its two control points, with its
 * justification, height, spacing and interline held as plain fields. Layout is left to the
 * justified-text helpers: Params gathers the layout fields, and GetTextBox and BuildTextGL pass
 * them on together with the control-point box. ComputeBox and HitTest both start from GetTextBox.
 * The reading constructor and SaveToStream use the same field order, with the text held as UTF-8
 * in memory and as Windows-1252 bytes in the stream, and the font found through its registry slot.
 */
#include "QVVectText.h"

#include "CADExceptions.h"
#include "Cp1252.h"
#include "QVGeom2D.h"
#include "QVGeometry.h"
#include "QVStream.h"
#include "QVVariabili.h"

#include <algorithm>
#include <array>

namespace {

constexpr int TextCorners = 2;

} // namespace

TJustifiedVectText2D::TJustifiedVectText2D(int32_t id) : TPrimitive2D(id, TextCorners) {}

TJustifiedVectText2D::TJustifiedVectText2D(int32_t id, TVectFont* font, const TPoint2D& corner1,
                                           const TPoint2D& corner2, double height, std::string text)
    : TPrimitive2D(id, TextCorners), Font(font), Text(std::move(text)), Height(height)
{
    const std::array<TPoint2D, TextCorners> corners{corner1, corner2};
    // The two corners become the control points whose box places the text.
    FillPoints(corners, false);
}

TJustifiedVectText2D::TJustifiedVectText2D(TStreamReader& stream, const std::string& versionTag)
    : TPrimitive2D(stream, versionTag, TextCorners, "TJustifiedVectText2D")
{
    const uint32_t length = stream.ReadCount(1, "text bytes");
    Text = Windows1252ToUtf8(stream.ReadChars(length));
    // The slot is stored as 32 bits but kept in 16, so a stored 65537 is read as slot 1.
    FontSlot = static_cast<uint16_t>(stream.ReadInt32());
    // When no font is registered for the slot, a report is made and reading goes on, so the rest
    // of the record is still read and the slot is kept for saving.
    try {
        Font = CADCoreFindFontByIndex(FontSlot);
    } catch (const ECADObjClassNotFound&) {
        stream.Report({"Font class not found. Font not assigned", AppTitle, TMsgIcon::None});
        Font = nullptr;
    }
    HJustification = stream.ReadByte();
    VJustification = stream.ReadByte();
    DrawBox = stream.ReadBool();
    Height = stream.ReadDouble();
    Interline = stream.ReadDouble();
    CharSpacing = stream.ReadDouble();
    // The box is computed only after every layout field has been read.
    UpdateBox();
}

std::unique_ptr<TGraphicObject> TJustifiedVectText2D::CreateSameClass(int32_t id) const
{
    return std::make_unique<TJustifiedVectText2D>(id);
}

TVectTextParams TJustifiedVectText2D::Params() const
{
    TVectTextParams p;
    p.HJustification = HJustification;
    p.VJustification = VJustification;
    p.Height = Height;
    p.CharSpacing = CharSpacing;
    p.Interline = Interline;
    return p;
}

TRect2D TJustifiedVectText2D::GetTextBox() const
{
    return GetJustifiedTextBox(Font, Text, Points().GetBox(), Params());
}

void TJustifiedVectText2D::BuildTextGL(const TStrokeSink& sink) const
{
    BuildJustifiedText(Font, Text, Points().GetBox(), Params(), GetModelTransform(), sink);
}

void TJustifiedVectText2D::ComputeBox()
{
    SetBox(TransformRect2D(GetTextBox(), GetModelTransform()));
}

int32_t TJustifiedVectText2D::HitTest(const TPoint2D& pt, double& dist, double aperture)
{
    // The base test comes first; only a hit inside the box goes on to the finer outline test, and
    // any other result is returned as it is.
    const int32_t r = TObject2D::HitTest(pt, dist, aperture);
    if (r != HitInsideBox)
        return r;
    const TRect2D t = GetTextBox();
    // The corners stay in object space with W = 1; PointInPolygonHitTest maps them through the
    // model transform.
    const std::array<TPoint2D, 4> outline{
        TPoint2D{t.First.X, t.First.Y, 1}, TPoint2D{t.First.X, t.Second.Y, 1},
        TPoint2D{t.Second.X, t.Second.Y, 1}, TPoint2D{t.Second.X, t.First.Y, 1}};
    double d;
    const int32_t code = PointInPolygonHitTest(outline, pt, GetModelTransform(), aperture, d);
    // Capped so that the reported distance never exceeds the aperture, even when the polygon test
    // reports a miss.
    dist = std::min(aperture, d);
    // The larger of the two codes is returned, so a hit inside the box is never reported as less
    // than HitInsideBox.
    return std::max(HitInsideBox, code);
}

void TJustifiedVectText2D::Assign(const TGraphicObject& source)
{
    if (&source == this)
        return;
    TPrimitive2D::Assign(source);
    const auto* other = dynamic_cast<const TJustifiedVectText2D*>(&source);
    // A source of another class copies only its primitive part.
    if (!other)
        return;
    Text = other->Text;
    Height = other->Height;
    Interline = other->Interline;
    CharSpacing = other->CharSpacing;
    DrawBox = other->DrawBox;
    Font = other->Font;
    FontSlot = other->FontSlot;
    HJustification = other->HJustification;
    VJustification = other->VJustification;
    CopyPointsFrom(*other, TextCorners, false);
}

void TJustifiedVectText2D::SaveToStream(TStreamWriter& stream)
{
    TPrimitive2D::SaveToStream(stream);
    const std::string bytes = Utf8ToWindows1252(Text);
    stream.WriteInt32(static_cast<int32_t>(bytes.size()));
    stream.WriteChars(bytes);
    // Without a font, or when the registry lookup throws, the slot read from the stream is written
    // back.
    int32_t slot = FontSlot;
    if (Font) {
        try {
            slot = CADCoreFindFontIndex(Font);
        } catch (const ECADObjClassNotFound&) {
            // A font outside the registry has no slot to store: keep the one we know.
        }
    }
    stream.WriteInt32(slot);
    stream.WriteByte(HJustification);
    stream.WriteByte(VJustification);
    stream.WriteBool(DrawBox);
    stream.WriteDouble(Height);
    stream.WriteDouble(Interline);
    stream.WriteDouble(CharSpacing);
}

void TJustifiedVectText2D::SetCharSpacing(double value)
{
    CharSpacing = value;
    // The text box depends on the spacing, so the box is recomputed at once.
    UpdateBox();
}

void TJustifiedVectText2D::SetInterline(double value)
{
    Interline = value;
    // As with the spacing, the interline changes the text box.
    UpdateBox();
}
