// The frame time of the material-removal grid at its finest level, 500 x 500 cells, drawn in the
// drawing's view: a frame after a cut (the arrays rebuilt and uploaded) and a frame of the same
// grid again (drawn from the vertex buffer alone), beside a frame of the empty view in the same
// run. Needs a display: run it through bench/scene.sh bench_solidgl (Mesa's software renderer).
#include "BenchGL.h"
#include "QVSceneWidget.h"
#include "SimViewScene.h"
#include "SolidSimRenderer.h"
#include "UnitNcVisu.h"

#include <QApplication>
#include <QWidget>

#include <cstdio>

int main(int argc, char** argv)
{
    if (!HaveDisplay("bench_solidgl"))
        return 0;
    QApplication app(argc, argv);
    TQVScene view;
    QWidget window;
    window.resize(1000, 800);
    TSceneWidget* viewer = CreateViewWidget(view, &window);
    window.show();
    QApplication::processEvents();
    viewer->RenderNow();

    TViewSimScene scene(view);
    scene.RenderSolid = RenderSolidGrid;
    TRect3D box;
    box.First = {0, 0, -20, 1};
    box.Second = {200, 200, 0, 1};
    TNcVisu grid(box, 10);
    grid.SetTool(0, 6, 0, 0, 0);
    view.ZoomToBox(box);

    std::vector<double> empty, rebuilt, again;
    for (int f = 0; f < Frames; ++f) {
        auto t = std::chrono::steady_clock::now();
        viewer->RenderNow();
        empty.push_back(Seconds(t));
    }
    scene.SetSolidShown(&grid);
    for (int f = 0; f < Frames; ++f) {
        grid.CutMove({10.0 + f * 20, 10, 0}, {10.0 + f * 20, 190, -5}, false);
        auto t = std::chrono::steady_clock::now();
        viewer->RenderNow();
        rebuilt.push_back(Seconds(t));
        t = std::chrono::steady_clock::now();
        viewer->RenderNow();
        again.push_back(Seconds(t));
    }
    scene.SetSolidShown(nullptr);
    const double e = Median(empty), r = Median(rebuilt), a = Median(again);
    std::printf("bench_solidgl: grid %d x %d cells\n", grid.CountX, grid.CountY);
    std::printf("  empty view frame        %8.2f ms\n", e * 1e3);
    std::printf("  frame after a cut       %8.2f ms  (%.1fx the empty frame)\n", r * 1e3, r / e);
    std::printf("  frame of the same grid  %8.2f ms  (%.1fx the empty frame)\n", a * 1e3, a / e);
    return 0;
}
