// Holding tabs: the width of N tabs changed in the tab dialog as the user types it, N from 1,000
// to 10,000, four tabs on each of N / 4 closed chains:
//   TabWidth/N   every marker built again on its chain, the dialog's list filled again and the
//                view rebuilt (the dialog's own handler, offscreen).
// Printed after the runs: the time per tab at each N (flat when the change is linear).
#include "KeepingReporter.h"
#include "QVCmp.h"
#include "QVContainer.h"
#include "QVScene.h"
#include "QVVariabili.h"
#include "UnitCatena.h"
#include "UnitCncTab.h"
#include "UnitOpManager.h"
#include "UnitTab.h"
#include "UnitTabOps.h"

#include <QApplication>
#include <QLineEdit>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr int32_t TabsPerChain = 4;
constexpr int32_t Sizes[] = {1000, 2500, 5000, 10000};

// The operation's chains, squares of side 8 side by side, and a tab in the middle of each side,
// standing on it.
void FillOperation(TOpManagerField& Op, int32_t Tabs)
{
    for (int32_t c = 0; c < Tabs / TabsPerChain; ++c) {
        const double x = c * 10.0;
        auto chain = std::make_unique<TCatena>();
        for (const auto& [dx, dy] : {std::pair{0, 0}, {8, 0}, {8, 8}, {0, 8}, {0, 0}})
            chain->AddVertex(TAVertice::CreatePoint({x + dx, double(dy)}, 0));
        chain->Closed = true;
        chain->ID = c + 1;
        Op.Chains.AddChain(std::move(chain));
        for (const auto& [dx, dy] : {std::pair{4, 0}, {8, 4}, {4, 8}, {0, 4}}) {
            auto t = std::make_unique<TDatiTab>();
            t->PickPoint = t->ChainPoint = {x + dx, double(dy)};
            t->ChainID = c + 1;
            Op.Params->Tabs.AddTab(std::move(t));
        }
    }
}

void TabWidth(benchmark::State& State)
{
    const int32_t count = int32_t(State.range(0));
    TQV_01Cmp2D drawing;
    TQVScene view;
    view.AttachDrawing(&drawing);
    TContainer2D preview(-1);
    ::Drawing = &drawing;
    DrawingView = &view;
    TabPreviewContainer = &preview;
    {
        TOpManagerField op(otContour);
        FillOperation(op, count);
        TListaTab& tabs = op.Params->Tabs;
        SetTabWidth(drawing, op.Chains, tabs, 1);
        TfrmCncTab dialog;
        dialog.ShowFor(op);
        auto& width = *dialog.findChild<QLineEdit*>("txtTabWidth");
        width.setText("1");
        bool wide = false;
        for (auto _ : State) {
            wide = !wide;
            width.setText(wide ? "2" : "1");
        }
        if (tabs.Count() != count || tabs.TabWidth != (wide ? 2 : 1) || drawing.ObjectsCount() != count)
            State.SkipWithError("the tabs did not all take the width");
        dialog.hide();
    }
    TabPreviewContainer = nullptr;
    DrawingView = nullptr;
    ::Drawing = nullptr;
    State.SetComplexityN(count);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::internal::Benchmark* run = benchmark::RegisterBenchmark("TabWidth", TabWidth);
    for (int32_t n : Sizes)
        run->Arg(n);
    run->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
    TKeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    for (int32_t n : Sizes) {
        const std::string name = "TabWidth/" + std::to_string(n);
        if (reporter.Seconds.count(name))
            std::printf("tab width, %5d tabs on %4d chains: %.2f us per tab\n", n, n / TabsPerChain,
                        reporter.Seconds[name] * 1e6 / n);
    }
    return 0;
}
