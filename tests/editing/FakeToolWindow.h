#pragma once
// The tool window's pages without windows: texts, checks and item indexes by the controls' names
// as the test sets them, read into the tools' records and filled from their reports as the
// shell's pages do, and the pages the tools show.
#include "QVChainTasks.h"
#include "QVFormat.h"
#include "QVLayerTools.h"
#include "QVOffsetTask.h"
#include "QVServices.h"
#include "QVTasks.h"
#include "QVTransformTasks.h"
#include "QVVariabili.h"

#include <map>
#include <string>
#include <vector>

class TFakeToolWindow : public TToolWindowServices, public TTransformPage {
public:
    TFakeToolWindow() { SetToolWindowServices(this); }
    ~TFakeToolWindow() override { SetToolWindowServices(nullptr); }
    TFakeToolWindow(const TFakeToolWindow&) = delete;
    TFakeToolWindow& operator=(const TFakeToolWindow&) = delete;

    std::map<std::string, std::string> Texts;
    std::map<std::string, int32_t> Indexes;
    std::vector<std::string> Shown;

    void ShowPages(const std::vector<std::string>& Tabs, const std::string&, int32_t, int32_t) override
    {
        Shown.push_back(Tabs.empty() ? "" : Tabs.front());
    }
    void Hide() override {}
    bool IsShowing() const override { return !Shown.empty(); }
    std::string ControlText(const std::string& Name) const override
    {
        const auto it = Texts.find(Name);
        return it == Texts.end() ? "" : it->second;
    }
    void SetControlText(const std::string& Name, const std::string& Text) override { Texts[Name] = Text; }
    bool ControlChecked(const std::string& Name) const override { return ControlText(Name) == "checked"; }
    int32_t ControlItemIndex(const std::string& Name) const override
    {
        const auto it = Indexes.find(Name);
        return it == Indexes.end() ? -1 : it->second;
    }
    void SetControlItemIndex(const std::string& Name, int32_t Index) override { Indexes[Name] = Index; }
    std::vector<std::string> ControlItems(const std::string&) const override { return {}; }
    void SetControlVisible(const std::string&, bool) override {}
    void FocusControl(const std::string&) override {}

    // ---- the transform pages

    void Open(uint8_t Mode) override
    {
        static constexpr const char* tabs[] = {"tabTranslate", "tabRotate", "tabScale", "tabMirror"};
        Shown.push_back(tabs[Mode & 3]);
    }
    TTransformValues Values(uint8_t Mode) const override
    {
        static constexpr const char* repeats[] = {"txtTransRepeat", "txtRotateRepeat", "txtScaleRepeat"};
        TTransformValues v;
        v.Dx = ControlText("txtTransDx");
        v.Dy = ControlText("txtTransDy");
        v.Angle = ControlText("txtRotateAngle");
        v.ScaleX = ControlText("txtScaleX");
        v.ScaleY = ControlText("txtScaleY");
        if (Mode < 3)
            v.Repeat = ControlText(repeats[Mode]);
        v.MirrorAxis = ControlItemIndex("gprMirrorAxis");
        return v;
    }
    void Show(const TTransformReadout& R) override
    {
        if (R.Angle)
            Texts["txtRotateAngle"] = FormatCoord(*R.Angle);
        if (R.ScaleX)
            Texts["txtScaleX"] = FormatCoord(*R.ScaleX);
        if (R.ScaleY)
            Texts["txtScaleY"] = FormatCoord(*R.ScaleY);
        if (R.MirrorByPoints)
            Indexes["gprMirrorAxis"] = 0;
    }

    // ---- the records of the other pages, as they stand now

    TLayerToolParams* LayerValues()
    {
        const int32_t i = ControlItemIndex("cboLayerTo");
        Layer.Layer = static_cast<uint8_t>(i < 0 || i > 255 ? 0 : i);
        Layer.Report = [this](const std::string& Text) { Texts["lblMCLayer"] = Text; };
        return &Layer;
    }
    TExplodeParams* ExplodeValues()
    {
        Explode.Report = [this](const std::string& Text) {
            Texts["stxInfoEsplode"] = Text;
            ShowPages({"tabExplode"}, "twExplode", 224, 160);
        };
        return &Explode;
    }
    TOffsetPageValues* OffsetValues()
    {
        Offset = {ControlText("txtOffsetDist"), ControlChecked("rbtOffsetMove")};
        return &Offset;
    }
    // The page a tool started on a selection gets, as the commands hand it over; none for others.
    void* PageFor(TCADStateClass Tool)
    {
        if (Tool == StateClass<TQV2d_MuoveInLayer>() || Tool == StateClass<TQV2d_CopiaInLayer>())
            return LayerValues();
        if (Tool == StateClass<TQV2D_Esplode>())
            return ExplodeValues();
        if (Tool == StateClass<TQV_85OffsetSelObj>())
            return OffsetValues();
        if (Tool == StateClass<TQV_81TraslaSelectedObjects>() ||
            Tool == StateClass<TQV_82RuotaSelectedObjects>() ||
            Tool == StateClass<TQV_84ScalaSelectedObjects>() ||
            Tool == StateClass<TQV_83SpecchiaSelectedObjects>())
            return static_cast<TTransformPage*>(this);
        return nullptr;
    }

private:
    TLayerToolParams Layer;
    TExplodeParams Explode;
    TOffsetPageValues Offset;
};

// The points-along page's fields as the shell's page reads them from the installed tool window
// (txtNumPtAlong, txtHoleDia, chkAlHoles, chkAlPoints); false when the two numbers are not numbers.
inline bool PtAlongOptionsFromPage(TPtAlongOptions& Options)
{
    const TToolWindowServices& page = ToolWindow();
    return PtAlongOptionsFrom({page.ControlText("txtNumPtAlong"), page.ControlText("txtHoleDia"),
                               page.ControlChecked("chkAlHoles"), page.ControlChecked("chkAlPoints")},
                              Options);
}

// The points along by the page's fields, previewed into Preview (null for none), and the length
// and spacing shown in txtLength and txtBtPoints, as the shell's page does.
inline TPtAlong PointsAlongFromPage(bool Commit, TViewPreview* Preview = nullptr)
{
    TToolWindowServices& page = ToolWindow();
    const TPtAlong result =
        PointsAlong({page.ControlText("txtNumPtAlong"), page.ControlText("txtHoleDia"),
                     page.ControlChecked("chkAlHoles"), page.ControlChecked("chkAlPoints")},
                    Commit, Preview);
    if (result.Computed) {
        page.SetControlText("txtLength", FormatCoord(result.Length));
        page.SetControlText("txtBtPoints", FormatCoord(result.Spacing));
    }
    return result;
}
