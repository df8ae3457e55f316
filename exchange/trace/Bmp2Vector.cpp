#include "Bmp2Vector.h"

#include "Bitmap32.h"
#include "OwnFolder.h"
#include "QVBitmap2D.h"
#include "QVCmp.h"
#include "QVContainer.h"
#include "QVDXFImport.h"
#include "QVEntity.h"
#include "QVFiltraArchi.h"
#include "QVFormat.h"
#include "QVLanguage.h"
#include "QVScene.h"
#include "QVScenePreview.h"
#include "QVServices.h"
#include "TracePixels.h"
#include "UndoRecord.h"
#include "UndoRedo.h"

#include <cmath>
#include <ctime>
#include <filesystem>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {

// Each "%d" of the text in turn takes the next number.
std::string WithNumbers(std::string Text, std::initializer_list<long long> Numbers)
{
    size_t at = 0;
    for (long long n : Numbers) {
        at = Text.find("%d", at);
        if (at == std::string::npos)
            break;
        const std::string digits = std::to_string(n);
        Text.replace(at, 2, digits);
        at += digits.size();
    }
    return Text;
}

std::string WithText(std::string Text, const std::string& Insert)
{
    if (const size_t at = Text.find("%s"); at != std::string::npos)
        Text.replace(at, 2, Insert);
    else
        Text += " " + Insert;
    return Text;
}

// A failure of the tracing, for the tracing page to show (caption text 450).
TUserReport TraceWarning(const std::string& Text)
{
    return {Text, GetLangString(450), TMsgIcon::Warning};
}

std::string TimeNow()
{
    char buffer[64];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(buffer, sizeof buffer, "%X", &local);
    return buffer;
}

uint8_t Byte(int Value)
{
    return uint8_t(std::clamp(Value, 0, 255));
}

} // namespace

TBmp2Vector::TBmp2Vector(TQV_01Cmp2D& Drawing, TBitmap2D& Image, const TBitmap32& Source, std::string Folder,
                         std::string TracerProgram, TQVScene* View)
    : Drawing(Drawing), Image(&Image), Source(Source), Folder(std::move(Folder)),
      TracerProgram(std::move(TracerProgram)), View(View)
{
    // From the corners the picture is shown between, not from its box: a mirrored or turned
    // image shows its picture flipped, and the trace must lie over what the user sees.
    const auto [bottomLeft, topRight] = Image.ShownCorners();
    if (Source.Width() > 0 && Source.Height() > 0) {
        PixelWidth = (topRight.X - bottomLeft.X) / Source.Width();
        PixelHeight = (topRight.Y - bottomLeft.Y) / Source.Height();
    }
    OriginX = bottomLeft.X;
    OriginY = bottomLeft.Y;
    OffColour = InkPixel;
    OnColour = PaperPixel;
    FreeListener = Drawing.AddFreeListener([this](TGraphicObject& Obj) {
        if (&Obj == this->Image)
            this->Image = nullptr;
    });
    if (View)
        FitPreview = std::make_unique<TViewPreview>(*View);
}

TBmp2Vector::~TBmp2Vector()
{
    Drawing.RemoveFreeListener(FreeListener);
    DropTraced();
}

void TBmp2Vector::ApplyThreshold(const TTraceSettings& Settings, bool Markers)
{
    // The untouched picture holds no marker colours, and resolving them would blank it.
    MarkersOn = Markers && !ViewOriginal;
    OffColour = Markers ? MarkerInkPixel : InkPixel;
    OnColour = Markers ? MarkerPaperPixel : PaperPixel;
    if (!Image)
        return;
    if (ViewOriginal)
        Image->BitmapToOverwrite().Assign(Source);
    else
        ThresholdBitmap(Source, Image->BitmapToOverwrite(), Byte(Settings.Red), Byte(Settings.Green),
                        Byte(Settings.Blue), OffColour, OnColour);
    Image->UpdateTexture();
}

void TBmp2Vector::ShowUntouched()
{
    MarkersOn = false;
    if (!Image)
        return;
    Image->BitmapToOverwrite().Assign(Source);
    Image->UpdateTexture();
}

void TBmp2Vector::FadeTraced()
{
    // Faded from the picture just written, not thresholded again from the source: a trace after
    // this one reads back the same picture, its specks still removed. The untouched picture stays
    // as it shows.
    if (ViewOriginal || !Image)
        return;
    FadeToMarkerPixels(Image->Bitmap());
    MarkersOn = true;
    Image->UpdateTexture();
}

void TBmp2Vector::UnfadeTraced()
{
    if (!MarkersOn)
        return;
    ResolveMarkers();
    if (Image)
        Image->UpdateTexture();
}

void TBmp2Vector::ResolveMarkers()
{
    if (MarkersOn && Image)
        ResolveMarkerPixels(Image->Bitmap());
    MarkersOn = false;
}

bool TBmp2Vector::RemoveSpots(const TTraceSettings& Settings)
{
    ResolveMarkers();
    if (!Image)
        return false;
    RemoveSpecks(Image->Bitmap(), Settings.BlackSpots, false);
    RemoveSpecks(Image->Bitmap(), Settings.WhiteSpots, true);
    Image->UpdateTexture();
    return true;
}

void TBmp2Vector::Report(const std::string& Text)
{
    if (OnReport)
        OnReport(TimeNow() + " " + Text);
}

void TBmp2Vector::DropTraced()
{
    if (View)
        View->ResetOverlay();
    if (FitPreview)
        FitPreview->Clear();
    FTraced.reset();
}

bool TBmp2Vector::Vectorize(const TTraceSettings& Settings, TTracerRunner& Runner, TUserReports& Reports)
{
    ResolveMarkers();
    if (!Image)
        return false;
    const std::optional<double> removeBelow = ParseNumberOrReport(Settings.RemoveSmaller, Reports);
    if (!removeBelow)
        return false;

    // A cleaner of the temporary folder may have removed it since the page opened: it is made
    // again, and what stands in its place otherwise is told.
    const std::string folderFault = Folder.empty() ? std::string() : MakeOwnFolder(Folder);
    const std::string folderWarning = GetLangString(454) + "\n\n" + Folder +
                                      (folderFault.empty() ? "" : "\n" + folderFault) + "\n\n" +
                                      GetLangString(455);
    if (Folder.empty() || !folderFault.empty()) { // no private temporary folder could be made
        Reports.push_back(TraceWarning(folderWarning));
        return false;
    }
    const std::string bmpName = Folder + "csq.bmp", outName = Folder + "csq.tmp";
    if (std::string why = SaveMonoBmp(bmpName, std::as_const(*Image).Bitmap()); !why.empty()) {
        Reports.push_back(TraceWarning(WithText(GetLangString("TracerPictureFailed"), why)));
        return false;
    }

    // A result left by an earlier run must never pass for this run's.
    std::error_code gone;
    std::filesystem::remove(outName, gone);
    if (gone || std::filesystem::exists(outName)) {
        Reports.push_back(TraceWarning(folderWarning));
        return false;
    }

    FadeTraced();
    Report(GetLangToolWin("strVec1"));
    ShowStatusMessage(GetLangString(410));
    DropTraced();
    std::unique_ptr<TContainer2D> traced = RunTracer(Settings.Tracer, Runner, Reports);
    if (!traced) {
        // Faded only while the tracer runs and while its result is on show: a run that was
        // stopped or failed leaves the picture as it was before.
        UnfadeTraced();
        return false;
    }

    // Pieces below the removal size, measured in the tracer's pixels. A point has no size to
    // measure: it is a dot the tracer found in place of a round blob, which would otherwise be
    // dropped whatever its size.
    int32_t count = 0, vertices = 0;
    std::vector<int32_t> tiny;
    {
        TGraphicObjIterator it = traced->Objects.GetIterator();
        for (TGraphicObject* obj = it.First(); obj; obj = it.Next()) {
            ++count;
            if (auto* polyline = dynamic_cast<TPolyline2D*>(obj))
                vertices += polyline->GetProfileCount();
            if (auto* o2d = dynamic_cast<TObject2D*>(obj); o2d && !dynamic_cast<TPunto2D*>(obj)) {
                const TRect2D& b = o2d->Box;
                if (std::hypot(b.Second.X - b.First.X, b.Second.Y - b.First.Y) < *removeBelow)
                    tiny.push_back(obj->ID);
            }
        }
    }
    for (int32_t id : tiny)
        traced->Objects.Delete(id);
    Report(WithNumbers(GetLangToolWin("strVec2"), {count, vertices, static_cast<long long>(tiny.size())}));

    TMatrix4 placement;
    placement.Multiply(TMatrix4::CreateScale(PixelWidth, PixelHeight, 1),
                       TMatrix4::CreateTranslation(OriginX, OriginY, 0));
    traced->SetModelTransform(placement);
    traced->Layer = uint8_t(Drawing.CurrentLayer);
    FTraced = std::move(traced);
    if (View) {
        View->ResetOverlay();
        View->SetRubberBandObject(FTraced.get());
        View->Repaint();
    }
    FitArcs(Settings, true, true, Reports);
    return true;
}

std::unique_ptr<TContainer2D> TBmp2Vector::RunTracer(const TTraceParams& Params, TTracerRunner& Runner,
                                                     TUserReports& Reports)
{
    const std::string outName = Folder + "csq.tmp";
    const TTracerRun run = Runner.Run(TracerProgram, TracerArguments(Params, Folder));
    switch (run.End) {
    case TTracerRun::TEnd::NotStarted:
        // Named where it was looked for: the system's reason alone does not say which file.
        Reports.push_back(TraceWarning("DORU DLL " + GetLangString(453) + "\n\n" + TracerProgram +
                                       (run.Error.empty() ? "" : "\n" + run.Error)));
        return nullptr;
    case TTracerRun::TEnd::Cancelled:
        Report(GetLangString("TracerCancelled"));
        return nullptr;
    case TTracerRun::TEnd::Crashed:
        Reports.push_back(TraceWarning(WithText(GetLangString("TracerFailed"), run.Error)));
        return nullptr;
    case TTracerRun::TEnd::Exited:
        break;
    }
    if (run.ExitCode != 0) {
        Reports.push_back(TraceWarning(WithText(GetLangString("TracerFailed"), TracerExitText(run.ExitCode)) +
                                       (run.Error.empty() ? "" : "\n\n" + run.Error)));
        return nullptr;
    }
    if (!std::filesystem::exists(outName)) {
        Reports.push_back(TraceWarning(GetLangString("TracerNoResult")));
        return nullptr;
    }

    std::unique_ptr<TContainer2D> traced;
    std::string readError;
    {
        // Why the result cannot be read is told below, with the tracer's words.
        TDXF2DImport import(outName, &Drawing);
        if (!import.Failed)
            traced = import.ImportAsContainer();
        readError = import.ErrorMessage;
    }
    if (!traced)
        Reports.push_back(TraceWarning(WithText(GetLangString("TracerUnreadable"), readError)));
    return traced;
}

bool TBmp2Vector::FitArcs(const TTraceSettings& Settings, bool Preview, bool Report, TUserReports& Reports)
{
    if (!Settings.FitArcs || !FTraced)
        return true;
    TFiltraInArchi filter(Drawing, Preview, FitPreview.get());
    if (!filter.SetParams(Settings.FitTolerance, Settings.FitMinimum, Settings.FitMaximum, Reports))
        return false;
    if (Preview && FitPreview)
        FitPreview->Clear();
    // The pieces come on the tracer's layer, which need not be shown: they lie on the one they go
    // to, which the filter asks about as of any object of the drawing.
    {
        TGraphicObjIterator it = FTraced->Objects.GetIterator();
        for (TGraphicObject* obj = it.First(); obj; obj = it.Next())
            obj->Layer = uint8_t(Drawing.CurrentLayer);
    }
    filter.Matrix = FTraced->ModelTransform();
    filter.Execute(FTraced->Objects.GetIterator());
    if (Report)
        this->Report(WithNumbers(GetLangToolWin("strFilter1"), {filter.ArcCount, filter.LineCount}));
    return true;
}

TAcceptReport TBmp2Vector::Accept(const TTraceSettings& Settings)
{
    // The fitting values first: when one is wrong the trace stays on show for another try.
    if (Settings.FitArcs && FTraced)
        for (const std::string& value : {Settings.FitTolerance, Settings.FitMinimum, Settings.FitMaximum})
            if (!NumeroValido(value))
                return {false, value};
    if (View)
        View->ResetOverlay();
    if (FitPreview)
        FitPreview->Clear();
    if (!FTraced)
        return {};
    // Everything the trace adds takes the IDs from here on; one record takes it all back.
    const int32_t firstNew = Drawing.NextObjectID;
    if (!Settings.FitArcs) {
        CommitVectors(false);
    } else {
        TUserReports none; // the values were checked above
        FitArcs(Settings, false, false, none);
        CommitVectors(true); // fitting makes lines and arcs of polylines: the dots stay as they are
    }
    FTraced.reset();
    if (UndoRedo) {
        TUndoRecord record(TUndoKind::NewObjects);
        bool any = false;
        {
            TGraphicObjIterator it = Drawing.ObjectsIterator();
            for (TGraphicObject* obj = it.First(); obj; obj = it.Next())
                if (obj->ID >= firstNew && obj->ToBeSaved) {
                    record.Added(*obj);
                    any = true;
                }
        }
        if (any)
            record.Push(*UndoRedo);
    }
    Drawing.RepaintViews();
    return {};
}

void TBmp2Vector::CommitVectors(bool PointsOnly)
{
    const TMatrix4 placement = FTraced->GetModelTransform();
    std::vector<std::unique_ptr<TGraphicObject>> children;
    {
        TExclusiveGraphicObjIterator it = FTraced->Objects.GetExclusiveIterator();
        for (it.First(); it.Current();) {
            if (PointsOnly && !dynamic_cast<TPunto2D*>(it.Current()))
                it.Next();
            else
                children.push_back(it.RemoveCurrent());
        }
    }
    for (std::unique_ptr<TGraphicObject>& child : children) {
        if (auto* o2d = dynamic_cast<TObject2D*>(child.get()))
            o2d->TransformBy(placement);
        Drawing.AddObject(-1, std::move(child));
    }
}
