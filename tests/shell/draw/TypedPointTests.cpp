// A point typed in the coordinate dialog (the view's pop-up, "Coordinates...", OK) stands for
// the click it replaces in every drawing task, whichever point of the object it is, in the drawing
// and on the property panel; the right-click that opened the pop-up and the mouse's moves before
// it leave no trace.
#include "DrawViewFixture.h"

#include "QVCurves.h"
#include "QVEntity.h"
#include "QVPrg2D.h"
#include "QVScene.h"
#include "SceneWidget.h"

#include <QDialog>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

struct TypedPoints : TDrawViewFixture {
    // The mouse moved to (X, Y) on the view and right-clicked there; "Coordinates..." chosen from
    // the pop-up and the point typed into the dialog, then OK.
    void TypePoint(double AtX, double AtY, const std::string& X, const std::string& Y)
    {
        Main().activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == &Main(); }));
        TSceneWidget* viewer = Main().Viewer();
        const TPoint s = DrawingView->WorldToScreen({AtX, AtY, 1});
        const QPoint at = viewer->mapTo(&Main(), QPoint(s.X, s.Y));
        QTest::mouseMove(Main().windowHandle(), at);
        QTest::mouseClick(Main().windowHandle(), Qt::RightButton, Qt::NoModifier, at);
        auto* popup = Main().findChild<QMenu*>("PopupDestro");
        ASSERT_NE(popup, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([popup] { return popup->isVisible(); }));
        bool answered = false;
        QTimer::singleShot(0, [&] {
            QDialog* d = nullptr;
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return (d = qobject_cast<QDialog*>(QApplication::activeModalWidget())); }));
            for (const auto& [name, text] : {std::pair{"txtCoordX", X}, std::pair{"txtCoordY", Y}}) {
                auto* edit = d->findChild<QLineEdit*>(name);
                ASSERT_NE(edit, nullptr);
                edit->setFocus();
                edit->selectAll();
                QTest::keyClick(edit, Qt::Key_Backspace);
                QTest::keyClicks(edit, QString::fromStdString(text));
            }
            QTest::mouseClick(d->findChild<QPushButton*>("btnOk"), Qt::LeftButton);
            answered = true;
        });
        QAction* coord = Main().Command("mnuCoord");
        ASSERT_TRUE(coord->isEnabled());
        QTest::mouseClick(popup, Qt::LeftButton, Qt::NoModifier, popup->actionGeometry(coord).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }));
        QApplication::processEvents();
    }
};

// The drawing's one object's control points where the drawing shows them.
std::vector<TPoint2D> PointsOfTheObject()
{
    if (::Drawing->ObjectsCount() != 1)
        return {};
    auto it = ::Drawing->ObjectsIterator();
    auto* prim = dynamic_cast<TPrimitive2D*>(it.First());
    if (!prim)
        return {};
    std::vector<TPoint2D> out;
    for (int32_t i = 0; i < prim->Points().Count(); ++i)
        out.push_back(prim->GetModelTransform().TransformPoint2D(prim->Points().Get(i)));
    return out;
}

struct TTypedCase {
    const char* Command;
    // The typed points, each typed with the mouse somewhere else.
    std::vector<std::pair<std::string, std::string>> Typed;
    // Enter after the points: the polyline ends so (its floating point, on the last, adds none).
    bool Enter;
    // The control points of what was drawn.
    std::vector<TPoint2D> Want;
    // The property panel's rows as the drawing ends: row, its X and Y cells.
    std::vector<std::tuple<int, const char*, const char*>> Panel = {};
};

TEST_F(TypedPoints, ATypedPointIsTheClickItReplacesInEveryDrawingTask)
{
    const auto p = [](double X, double Y) { return TPoint2D{X, Y, 1}; };
    const TTypedCase cases[] = {
        {"mnuPointPosition", {{"10", "10"}}, false, {p(10, 10)}},
        {"mnuLineEndPt",
         {{"10", "10"}, {"40", "20"}},
         false,
         {p(10, 10), p(40, 20)},
         {{0, "10", "10"}, {1, "40", "20"}, {2, "30", "10"}}},
        {"sbtRectangle",
         {{"-10", "-5"}, {"30", "25"}},
         false,
         {p(-10, -5), p(30, 25)},
         {{0, "-10", "-5"}, {1, "30", "25"}}},
        {"mnuCircleCtPt",
         {{"0", "0"}, {"20", "0"}},
         false,
         {p(0, 0), p(20, 0)},
         {{0, "0", "0"}, {1, "20", "0"}}},
        {"mnuEllipseClose", {{"-20", "-10"}, {"20", "10"}}, false, {p(-20, -10), p(20, 10)}},
        {"sbtPoly", {{"-30", "0"}, {"0", "30"}, {"30", "0"}}, true, {p(-30, 0), p(0, 30), p(30, 0)}},
        {"mnuCircle3Pt",
         {{"-20", "0"}, {"0", "20"}, {"20", "0"}},
         false,
         {p(0, 0), p(20, 0), p(20, 0), p(20, 0)},
         {{0, "0", "0"}, {1, "20", ""}}},
        {"mnuArc3Pt",
         {{"20", "0"}, {"0", "20"}, {"-20", "0"}},
         false,
         {p(0, 0), p(20, 0), p(20, 0), p(-20, 0)},
         {{0, "0", "0"}, {1, "20", ""}, {2, "0", ""}, {3, "180", ""}}},
        {"mnuArcCtPtSaEa",
         {{"0", "0"}, {"20", "0"}, {"0", "20"}, {"-20", "0"}},
         false,
         {p(0, 0), p(20, 0), p(0, 20), p(-20, 0)},
         {{0, "0", "0"}, {1, "20", ""}, {2, "90", ""}, {3, "180", ""}}},
        {"mnuEllipseOpen",
         {{"-20", "-10"}, {"20", "10"}, {"0", "10"}, {"-20", "0"}},
         false,
         {p(-20, -10), p(20, 10), p(0, 10), p(-20, 0)}},
    };
    for (const TTypedCase& c : cases) {
        SCOPED_TRACE(c.Command);
        ::Drawing->DeleteAllObjects();
        Show();
        Main().Command(c.Command)->trigger();
        ASSERT_TRUE(CADProgram->OperationRunning);
        // The mouse wanders elsewhere before each pop-up, as a user's does.
        double wander = -40;
        for (const auto& [x, y] : c.Typed) {
            TypePoint(wander, -35, x, y);
            wander += 11;
        }
        if (c.Enter)
            Key(Qt::Key_Return);
        EXPECT_FALSE(CADProgram->OperationRunning);
        const std::vector<TPoint2D> got = PointsOfTheObject();
        ASSERT_EQ(got.size(), c.Want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].X, c.Want[i].X, 1e-6) << i;
            EXPECT_NEAR(got[i].Y, c.Want[i].Y, 1e-6) << i;
        }
        auto* grid = Main().findChild<QTableWidget*>("SGInfoEdit");
        ASSERT_NE(grid, nullptr);
        for (const auto& [row, x, y] : c.Panel) {
            ASSERT_LT(row, grid->rowCount());
            const auto cell = [&](int Column) {
                const QTableWidgetItem* item = grid->item(row, Column);
                return item ? item->text().toStdString() : std::string();
            };
            EXPECT_EQ(cell(0), x) << "row " << row;
            EXPECT_EQ(cell(1), y) << "row " << row;
        }
        Key(Qt::Key_Escape);
    }
}

} // namespace
