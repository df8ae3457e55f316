// An operation's toolpath turned into geometry: lines and arcs on the current layer where the
// toolpath runs, or a DXF file that another reader (ezdxf) finds the same entities in; and the
// dialog that chooses between them.
#include "EnglishTexts.h"
#include "FakeServices.h"
#include "QVCmp.h"
#include "QVCurves.h"
#include "QVEntity.h"
#include "QVFileDialog.h"
#include "QVVariabili.h"
#include "TempFolder.h"
#include "UnitConfig.h"
#include "UnitOpManager.h"
#include "UnitTLP2Geo.h"

#include <QApplication>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>

namespace {

// What a toolpath becomes, in world coordinates: "LINE" with its start and end (x, y, z each),
// "ARC" with its centre (x, y, z), radius, and counter-clockwise start and end points. A piece
// lies flat at the height of the vertex it starts from.
struct TEntity {
    std::string Kind;
    std::vector<double> Values;
};

// A contour with lines, a counter-clockwise and a clockwise arc, at three heights, one of them 0.
std::unique_ptr<TOpManagerField> ToolpathOperation()
{
    auto op = std::make_unique<TOpManagerField>(otContour);
    auto c = std::make_unique<TCurvaNci3d>();
    c->AddVertex(TAVertice3d::CreatePoint({0, 0, 0}));
    c->AddVertex(TAVertice3d::CreatePoint({10, 0, -1}));
    c->AddVertex(TAVertice3d::CreateFull(1, {10, 10, -1}, {10, 5, -1}, 0));
    c->AddVertex(TAVertice3d::CreateFull(-1, {4, 10, -2.375}, {7, 10, -1}, 0));
    c->AddVertex(TAVertice3d::CreatePoint({0.125, 3.5, -2.375}));
    op->Curves.push_back(std::move(c));
    return op;
}

// WithZ false: the points' X and Y alone.
std::vector<TEntity> Expected(const TOpManagerField& Op, bool WithZ)
{
    std::vector<TEntity> out;
    for (const auto& c : Op.Curves)
        for (size_t i = 1; i < c->Vertices.size(); ++i) {
            const TAVertice3d &p = c->Vertices[i - 1], &v = c->Vertices[i];
            std::vector<double> values;
            const auto point = [&](double X, double Y) {
                values.insert(values.end(), {X, Y});
                if (WithZ)
                    values.push_back(p.Point.Z);
            };
            if (v.Kind == 0) {
                point(p.Point.X, p.Point.Y);
                point(v.Point.X, v.Point.Y);
                out.push_back({"LINE", values});
                continue;
            }
            const TAVertice3d &from = v.Kind == 1 ? p : v, &to = v.Kind == 1 ? v : p;
            point(v.Centre.X, v.Centre.Y);
            values.push_back(std::hypot(v.Point.X - v.Centre.X, v.Point.Y - v.Centre.Y));
            point(from.Point.X, from.Point.Y);
            point(to.Point.X, to.Point.Y);
            out.push_back({"ARC", values});
        }
    return out;
}

void ExpectSame(const std::vector<TEntity>& Got, const std::vector<TEntity>& Want, double Tolerance)
{
    ASSERT_EQ(Got.size(), Want.size());
    for (size_t i = 0; i < Want.size(); ++i) {
        SCOPED_TRACE("entity " + std::to_string(i));
        EXPECT_EQ(Got[i].Kind, Want[i].Kind);
        ASSERT_EQ(Got[i].Values.size(), Want[i].Values.size());
        for (size_t k = 0; k < Want[i].Values.size(); ++k)
            EXPECT_LE(std::fabs(Got[i].Values[k] - Want[i].Values[k]), Tolerance) << "value " << k;
    }
}

TEST(ToolpathToGeometry, LinesAndArcsOnTheCurrentLayerWhereTheToolpathRuns)
{
    TQV_01Cmp2D drawing;
    drawing.CurrentLayer = 7;
    auto op = ToolpathOperation();
    op->ToolpathToGeometry(drawing);
    std::vector<TEntity> got;
    auto it = drawing.ObjectsIterator();
    for (TGraphicObject* o = it.First(); o; o = it.Next()) {
        auto* obj = dynamic_cast<TObject2D*>(o);
        ASSERT_NE(obj, nullptr);
        EXPECT_EQ(obj->Layer, 7);
        // The box the drawing took as it stood is, to the bit, the one its geometry gives.
        const TBox2D added = obj->Box;
        obj->UpdateBox();
        EXPECT_EQ(std::memcmp(&added, &obj->Box, sizeof added), 0);
        // The entity's own points through its placement: where it lies in the world.
        const TMatrix4 placement = obj->GetModelTransform();
        std::vector<double> values;
        const auto world = [&](const TPoint2D& P) {
            const TPoint3D w = placement.TransformPoint3D({P.X, P.Y, 0});
            values.insert(values.end(), {w.X, w.Y, w.Z});
        };
        if (auto* line = dynamic_cast<TLine2D*>(o)) {
            world(line->Points().Get(0));
            world(line->Points().Get(1));
            got.push_back({"LINE", values});
        } else if (auto* arc = dynamic_cast<TArco2D*>(o)) {
            TArcInfo2D info;
            arc->GetArcInfo2D(info);
            world(info.Center);
            values.push_back(info.Radius);
            world(info.StartPt);
            world(info.EndPt);
            got.push_back({"ARC", values});
        }
    }
    ExpectSame(got, Expected(*op, true), 1e-9);
}

TEST(ToolpathToGeometry, TheDxfFileHoldsTheSameEntitiesForEzdxf)
{
    TTempFolder dir;
    TQV_01Cmp2D drawing;
    drawing.CurrentLayer = 3;
    drawing.Layers.GetLayer(3).SetName("Path");
    auto op = ToolpathOperation();
    const std::string file = dir.Path() + "/path.dxf";
    ToolpathToDxf(*op, file, drawing);

    const QString site = QString(RASTREL_PEERS_DIR) + "/python/usr/lib/python3/dist-packages";
    ASSERT_TRUE(QFileInfo::exists(site + "/ezdxf/__init__.py"))
        << "ezdxf is missing: run scripts/install-peers " << RASTREL_BUILD_DIR;
    QProcess python;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PYTHONPATH", site);
    python.setProcessEnvironment(env);
    python.start("python3",
                 {"-c",
                  "import sys, ezdxf\n"
                  "doc = ezdxf.readfile(sys.argv[1])\n"
                  "for e in doc.modelspace():\n"
                  "    t = e.dxftype()\n"
                  "    if t == 'LINE':\n"
                  "        p = [e.dxf.start, e.dxf.end]\n"
                  "    elif t == 'ARC':\n"
                  "        p = [e.dxf.center, e.dxf.radius, e.start_point, e.end_point]\n"
                  "    if t in ('LINE', 'ARC'):\n"
                  "        v = [repr(c) for q in p for c in ((q,) if isinstance(q, float) else (q.x, q.y))]\n"
                  "        print(t, e.dxf.layer, *v)\n"
                  "    else:\n"
                  "        print(t, e.dxf.layer)\n",
                  QString::fromStdString(file)});
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    std::istringstream out(python.readAllStandardOutput().toStdString());
    std::vector<TEntity> got;
    for (std::string kind, layer; out >> kind >> layer;) {
        EXPECT_EQ(layer, "Path");
        TEntity e{kind, {}};
        const int n = kind == "LINE" ? 4 : kind == "ARC" ? 7 : 0;
        for (int i = 0; i < n; ++i) {
            double v = 0;
            out >> v;
            e.Values.push_back(v);
        }
        got.push_back(e);
    }
    // The file holds its numbers as text: what a reader gets back is within the text's precision.
    // Its heights are the export's own (a plunge stays a sloping line there): X and Y are compared.
    ExpectSame(got, Expected(*op, false), 1e-6);
}

class Tlp2GeoDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        Config.FilePath_T2Dxf = Dir.Path() + "/gcode/";
        AppConfig = &Config;
        Tlp2DXF = false;
    }
    void TearDown() override
    {
        AppConfig = nullptr;
        Tlp2DXF = false;
        SetFileDialogAnswerer(nullptr);
    }
    TTempFolder Dir;
    TAppConfig Config;
    TEnglishTexts Texts;
    TQV_01Cmp2D Drawing;
};

TEST_F(Tlp2GeoDialog, StartsFromTheLastChoiceAndCancelWritesNothing)
{
    int layerDialogs = 0;
    {
        TTLP2Geo dialog(nullptr, Drawing, [&] {
            ++layerDialogs;
            Drawing.CurrentLayer = 9;
        });
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        auto* file = dialog.findChild<QPushButton*>("sbtTlpFile");
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(Config.FilePath_T2Dxf, Dir.Path() + "/gcode/t.dxf");
        EXPECT_TRUE(file->toolTip().endsWith("/gcode/t.dxf"));
        EXPECT_TRUE(dialog.findChild<QRadioButton*>("rbtTlpLayer")->isChecked());
        EXPECT_FALSE(file->isEnabled());
        // On its round mark: a radio button stretched across its group takes clicks on its text only.
        auto* dxf = dialog.findChild<QRadioButton*>("rbtTlpDxf");
        QTest::mouseClick(dxf, Qt::LeftButton, {}, QPoint(6, dxf->height() / 2));
        EXPECT_TRUE(Tlp2DXF);
        EXPECT_TRUE(file->isEnabled());
        SetFileDialogAnswerer([&](const TFileDialogRequest&) { return Dir.Path() + "/mine.dxf"; });
        QTest::mouseClick(file, Qt::LeftButton);
        EXPECT_EQ(Config.FilePath_T2Dxf, Dir.Path() + "/mine.dxf");
        auto* layer = dialog.findChild<QPushButton*>("sbtTlpLayer");
        QTest::mouseClick(layer, Qt::LeftButton);
        EXPECT_EQ(layerDialogs, 1);
        EXPECT_TRUE(layer->text().endsWith(" 9"));
        QTest::mouseClick(dialog.findChild<QPushButton*>("sbtTlpCancel"), Qt::LeftButton);
        EXPECT_FALSE(dialog.OK);
    }
    // The file and the choice stay for the next time, which opens on the DXF target.
    TTLP2Geo again(nullptr, Drawing, nullptr);
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
    EXPECT_TRUE(again.findChild<QRadioButton*>("rbtTlpDxf")->isChecked());
    EXPECT_TRUE(again.findChild<QPushButton*>("sbtTlpFile")->isEnabled());
    EXPECT_EQ(Config.FilePath_T2Dxf, Dir.Path() + "/mine.dxf");
}

TEST_F(Tlp2GeoDialog, ConfirmingPutsTheToolpathIntoTheChosenTarget)
{
    auto op = ToolpathOperation();
    for (bool dxf : {false, true}) {
        SCOPED_TRACE(dxf ? "file" : "drawing");
        Tlp2DXF = dxf;
        Config.FilePath_T2Dxf = Dir.Path() + "/out.dxf";
        // The modal dialog is answered by its OK button once it shows.
        QTimer::singleShot(0, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* ok = w->findChild<QPushButton*>("sbtTlpOk"); ok && w->isVisible())
                    QTest::mouseClick(ok, Qt::LeftButton);
        });
        const int32_t before = Drawing.ObjectsCount();
        EXPECT_TRUE(RunToolpathToGeometry(nullptr, *op, Drawing, nullptr));
        EXPECT_EQ(Drawing.ObjectsCount() - before, dxf ? 0 : 4);
        EXPECT_EQ(QFileInfo::exists(QString::fromStdString(Config.FilePath_T2Dxf)), dxf);
    }
    // Laser engraving has no such command.
    TOpManagerField engraving(otLaserEngrave);
    EXPECT_FALSE(RunToolpathToGeometry(nullptr, engraving, Drawing, nullptr));
}

} // namespace
