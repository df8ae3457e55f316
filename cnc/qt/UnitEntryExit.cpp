/*
 * Builds three small edit dialogs in code over a common frame whose close button accepts. The
 * milling dialog pairs a kind box and a length edit for the lead-in and the lead-out, and writes
 * them into the parameters only when Store is called. The lathe move dialog splits a vector into a
 * length and an angle, offers eight direction buttons set around a rose, and rebuilds the vector
 * in GetMove. The insert dialog writes each edit into the tool as it changes and repaints a sketch
 * built from the insert's outline.
 */
#include "UnitEntryExit.h"

#include "Cp1252.h"
#include "QVFormat.h"
#include "QVKeyFilters.h"
#include "QVLanguage.h"
#include "UnitConfig.h"
#include "UnitLibrerie.h"
#include "UnitParametri.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

#include <cmath>
#include <numbers>

namespace {

QString Text(int Key)
{
    return QString::fromStdString(GetLangString(Key));
}

// A 16 px high label whose text ends at the right edge of its box, placed with absolute geometry.
QLabel* RightLabel(QWidget* Parent, const QString& Caption, int Left, int Top, int Width)
{
    auto* l = new QLabel(Caption, Parent);
    l->setGeometry(Left, Top, Width, 16);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// A 21 px high edit filtered by SoloNumeriPos, holding the trimmed text it is given.
QLineEdit* NumberEdit(QWidget* Parent, int Left, int Top, int Width, const std::string& Text_)
{
    auto* e = new QLineEdit(QString::fromStdString(Text_).trimmed(), Parent);
    e->setGeometry(Left, Top, Width, 21);
    InstallKeyFilter(e, SoloNumeriPos);
    return e;
}

constexpr double DegToRad = std::numbers::pi / 180;

} // namespace

// Opens 10 px right of and below the parent's corner. Each subclass places the close button
// itself.
TBaseEntryExit::TBaseEntryExit(QWidget* Parent, int Width, int Height, int CaptionKey)
    : QDialog(Parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(Text(CaptionKey));
    setFixedSize(Width, Height);
    if (Parent)
        move(Parent->x() + 10, Parent->y() + 10);
    auto* close = new QPushButton(Text(3050), this);
    close->setObjectName("sbtClose");
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    CloseButton = close;
}

// ---- milling lead-in and lead-out

TFresaEntryExit::TFresaEntryExit(QWidget* Parent, const TParametriOperazione& Params)
    : TBaseEntryExit(Parent, 380, 180, 2830)
{
    setObjectName("FresaEntryExit");
    // Group i sits at x 8 for the lead-in and at x 206 for the lead-out. Each is 160 wide, which
    // leaves the gap at 175 for the copy button.
    for (int i = 0; i < 2; ++i) {
        auto* group = new QGroupBox(Text(2831 + i), this);
        group->setGeometry(8 + 198 * i, 16, 160, 80);
        RightLabel(group, Text(2831 + i), 8, 16, 60);
        FKind[i] = new QComboBox(group);
        FKind[i]->setObjectName(i == 0 ? "cboEntryKind" : "cboExitKind");
        FKind[i]->setGeometry(72, 12, 80, 21);
        for (int k = 0; k < 3; ++k)
            FKind[i]->addItem(Text(2833 + k));
        RightLabel(group, Text(2836), 36, 40, 60);
        FValue[i] =
            NumberEdit(group, 100, 36, 52, FormatCoord(i == 0 ? Params.EntryValue : Params.ExitValue));
        FValue[i]->setObjectName(i == 0 ? "txtEntryValue" : "txtExitValue");
    }
    // A stored kind outside 0 to 2 is shown as the nearer end of that range.
    FKind[0]->setCurrentIndex(std::clamp(Params.EntryKind, 0, 2));
    FKind[1]->setCurrentIndex(std::clamp(Params.ExitKind, 0, 2));
    auto* copy = new QPushButton("->", this);
    copy->setObjectName("sbtCopyEntry");
    copy->setGeometry(175, 40, 25, 25);
    connect(copy, &QPushButton::clicked, this, [this] { CopyEntryToExit(); });
    CloseButton->setGeometry(width() - 100, height() - 40, 75, 25);
}

int32_t TFresaEntryExit::GetKind(int Index) const
{
    // at() throws std::out_of_range for any index other than 0 or 1.
    return FKind.at(static_cast<size_t>(Index))->currentIndex();
}

double TFresaEntryExit::GetValue(int Index, double Old) const
{
    const std::optional<double> v =
        ParseUserNumber(FValue.at(static_cast<size_t>(Index))->text().toStdString());
    return v ? *v : Old;
}

void TFresaEntryExit::CopyEntryToExit()
{
    FValue[1]->setText(FValue[0]->text());
    FKind[1]->setCurrentIndex(FKind[0]->currentIndex());
}

void TFresaEntryExit::Store(TParametriOperazione& Params) const
{
    Params.EntryKind = GetKind(0);
    // Each length falls back to the value already in Params when its text is no number.
    Params.EntryValue = GetValue(0, Params.EntryValue);
    Params.ExitKind = GetKind(1);
    Params.ExitValue = GetValue(1, Params.ExitValue);
}

// ---- lathe entry and exit moves

namespace {
constexpr int RoseWidth = 250, RoseHeight = 250;
// RoseX is 105 and RoseY is 125, so the rose centre sits 20 px left of the window's middle.
constexpr int RoseX = RoseWidth / 2 - 20, RoseY = RoseHeight / 2;
} // namespace

TLatEntryExit::TLatEntryExit(QWidget* Parent, bool Exit, const TVector2D& Move)
    : TBaseEntryExit(Parent, RoseWidth, RoseHeight, Exit ? 3020 : 3010), FMove(Move)
{
    setObjectName(Exit ? "LatExit" : "LatEntry");
    const double length = std::hypot(Move.X, Move.Y);
    double angle = std::atan2(Move.Y, Move.X) / DegToRad;
    // Below the X axis the angle is negative: counted from 0 to 360 it names one of the eight
    // buttons.
    if (angle < 0)
        angle += 360;
    // The angle is rounded, then divided by 45 with truncation: 100 degrees gives button 2. An
    // angle of 359.6 rounds to 360 and gives 8, which % 8 turns into 0. A move of (-1, -1) gives
    // -135 degrees, made 225 above, and so button 5.
    FDirection = static_cast<int>(std::lround(angle)) / 45 % 8;
    // The move's own angle is kept here, not the button's, until the user picks a direction.
    FAngleDegrees = angle;
    RightLabel(this, Text(Exit ? 3021 : 3011), 16, 16, 112);
    FLength = NumberEdit(this, 140, 12, 57, FormatCoordSpTrim(length));
    // The length as first formatted, kept so GetMove can tell whether the user changed it.
    FShownLength = FLength->text();
    FLength->setObjectName("txtMoveLength");
    RightLabel(this, Text(3015), 16, 40, 112);
    FAngle = NumberEdit(this, 140, 36, 57, FormatCoordSpTrim(angle));
    FAngle->setObjectName("txtMoveAngle");
    // The angle edit only shows the angle; it changes through the buttons.
    FAngle->setEnabled(false);
    for (int k = 0; k < 8; ++k) {
        auto* b = new QRadioButton(this);
        b->setObjectName(QString("rbtDirection%1").arg(k));
        // Button k sits 50 px from the rose centre at k x 45 degrees. The sine is subtracted
        // because screen Y runs down, so the buttons go counter-clockwise: k 0 at (155, 125), k 2
        // at (105, 75).
        b->setGeometry(static_cast<int>(std::lround(RoseX + 50 * std::cos(k * 45 * DegToRad))),
                       static_cast<int>(std::lround(RoseY - 50 * std::sin(k * 45 * DegToRad))), 16, 16);
        connect(b, &QRadioButton::clicked, this, [this, k] { DirectionClicked(k); });
        FButtons[static_cast<size_t>(k)] = b;
    }
    CloseButton->setGeometry(RoseX + 52, 2 * RoseY - 60, 75, 25);
}

void TLatEntryExit::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    // The button nearest to the move's direction; the angle shown stays the move's own.
    FButtons.at(static_cast<size_t>(FDirection))->setChecked(true);
}

void TLatEntryExit::DirectionClicked(int K)
{
    // A pick replaces the move's own angle with exactly k x 45. From then on GetMove rebuilds the
    // vector even if the length is unchanged.
    FPicked = true;
    FDirection = K;
    FAngleDegrees = K * 45;
    FButtons.at(static_cast<size_t>(K))->setChecked(true);
    FAngle->setText(QString::number(K * 45));
    update();
}

TVector2D TLatEntryExit::GetMove() const
{
    const std::optional<double> length = ParseUserNumber(FLength->text().toStdString());
    // Handing back the stored vector keeps formatting and parsing from ever nudging a move the
    // user did not touch.
    if (!length || (!FPicked && FLength->text() == FShownLength))
        return FMove;
    const double a = FAngleDegrees * DegToRad;
    // For example, length 5 with direction 2 picked gives (5 cos 90, 5 sin 90), about (0, 5).
    return {*length * std::cos(a), *length * std::sin(a)};
}

void TLatEntryExit::paintEvent(QPaintEvent* Event)
{
    QDialog::paintEvent(Event);
    QPainter painter(this);
    // The arrow points where the move goes.
    const double a = FAngleDegrees * DegToRad;
    const QPointF c(RoseX + 6, RoseY + 8);
    const auto p = [&](double Len, double D) {
        return QPointF(std::round(c.x() + Len * std::cos(a + D)), std::round(c.y() - Len * std::sin(a + D)));
    };
    // The polyline goes from the centre to the tip 40 px out, then to points 30 px out at 0.1 rad
    // on either side and back to the tip, which draws the head.
    const QPointF arrow[] = {c, p(40, 0), p(30, 0.1), p(30, -0.1), p(40, 0)};
    painter.drawPolyline(arrow, 5);
}

// ---- lathe insert

TLatToolGeoDef::TLatToolGeoDef(QWidget* Parent, TDatiUtTornio& Tool)
    : TBaseEntryExit(Parent, 300, 400, 3100), FTool(Tool)
{
    setObjectName("LatToolGeoDef");
    const auto label = [this](int Key, int Left, int Top) {
        auto* l = new QLabel(Text(Key), this);
        l->move(Left, Top);
    };
    label(3103, 34, 12);
    auto* name = new QLineEdit(QString::fromStdString(Tool.Name), this);
    name->setObjectName("txtInsertName");
    name->setGeometry(135, 8, 155, 21);
    // Tag 6 is the name, tag 5 the edit beside the nose-radius label, and tags 0 to 3 the edge
    // edits.
    connect(name, &QLineEdit::textChanged, this, [this](const QString& T) { FieldChanged(6, T); });
    label(3109, 34, 36);
    auto* shape = new QComboBox(this);
    shape->setObjectName("cboInsertShape");
    shape->setGeometry(135, 32, 155, 21);
    shape->addItem(Text(3104));
    shape->addItem(Text(3105));
    shape->setCurrentIndex(std::clamp(Tool.ToolType, 0, 1));
    // The shape and the side write into the tool at once and only repaint; they do not go through
    // FieldChanged.
    connect(shape, &QComboBox::currentIndexChanged, this, [this](int I) {
        FTool.ToolType = I;
        update();
    });
    label(3110, 133, 60);
    auto* radius = NumberEdit(this, 235, 56, 55, FormatCoord2(Tool.Diameter));
    radius->setObjectName("txtNoseRadius");
    connect(radius, &QLineEdit::textChanged, this, [this](const QString& T) { FieldChanged(5, T); });
    // tag = 2c + r matches values[]: column 0 holds W1 (tag 0) and A1 (tag 1), column 1 holds W2
    // (tag 2) and A2 (tag 3).
    const int keys[2][2] = {{3111, 3113}, {3112, 3114}};
    const double values[4] = {Tool.W1, Tool.A1, Tool.W2, Tool.A2};
    for (int c = 0; c < 2; ++c)
        for (int r = 0; r < 2; ++r) {
            RightLabel(this, Text(keys[c][r]), 8 + 145 * c, 84 + 24 * r, 80);
            const int tag = 2 * c + r;
            auto* e = NumberEdit(this, 90 + 145 * c, 80 + 24 * r, 55, FormatCoordSpTrim(values[tag]));
            e->setObjectName(QString("txtInsertGeo%1").arg(tag));
            connect(e, &QLineEdit::textChanged, this,
                    [this, tag](const QString& T) { FieldChanged(tag, T); });
        }
    label(3115, 65, 148);
    for (int k = 0; k < 2; ++k) {
        auto* b = new QRadioButton(k == 0 ? Text(3116) : Text(3117), this);
        b->setObjectName(QString("rbtInsertSide%1").arg(k));
        // Button 0 lands at (140, 146) and button 1 at (240, 170).
        b->move(180 + 60 * k - (k == 0 ? 40 : 0), 146 + 24 * k);
        // Bit 2 of Flags checks button 1 when set and button 0 when clear. A click sets or clears
        // only that bit.
        b->setChecked(((Tool.Flags & 2) != 0) == (k == 1));
        connect(b, &QRadioButton::clicked, this, [this, k] {
            FTool.Flags = k == 0 ? (FTool.Flags & ~2) : (FTool.Flags | 2);
            update();
        });
    }
    CloseButton->setGeometry(width() - 90, height() - 35, 75, 25);
    // Only from here on may FieldChanged write into the tool.
    FBuilt = true;
}

void TLatToolGeoDef::FieldChanged(int Tag, const QString& Text_)
{
    if (!FBuilt)
        return;
    if (Tag == 6) {
        // The name is cut with Utf8Prefix to TDatiUtBase::NameLength.
        FTool.Name = std::string(Utf8Prefix(Text_.toStdString(), TDatiUtBase::NameLength));
    } else {
        const std::optional<double> v = ParseUserNumber(Text_.toStdString());
        if (!v)
            return;
        // Tag 5 falls through to the default case and writes Diameter.
        switch (Tag) {
        case 0:
            FTool.W1 = *v;
            break;
        case 1:
            FTool.A1 = *v;
            break;
        case 2:
            // W2 and A2 are stored through a cast to float, so these values are narrowed.
            FTool.W2 = static_cast<float>(*v);
            break;
        case 3:
            FTool.A2 = static_cast<float>(*v);
            break;
        default:
            FTool.Diameter = *v;
            break;
        }
    }
    update();
}

void TLatToolGeoDef::paintEvent(QPaintEvent* Event)
{
    QDialog::paintEvent(Event);
    // The outline's tolerance is a twentieth of SimulTol, or 0.00125 when there is no
    // configuration.
    const double tol = (AppConfig ? AppConfig->SimulTol : 0.025) * 0.05;
    const std::vector<TVector2D> outline = InsertOutline(FTool, tol);
    // The box starts at 0 on both axes, so the origin always lies inside it.
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (const TVector2D& p : outline) {
        minX = std::min(minX, p.X);
        maxX = std::max(maxX, p.X);
        minY = std::min(minY, p.Y);
        maxY = std::max(maxY, p.Y);
    }
    const double size = std::max(maxX - minX, maxY - minY);
    // s maps the larger span to 120 px: a span of 12 gives s = 10. r, 0.3 of the span, is the
    // cross's half-length and places the labels. An outline of zero size gives s = 1.
    const double r = 0.3 * size, s = size > 0 ? 120 / size : 1;
    const bool turned = FTool.ToolType == 1;
    // Scale, turn by -90 degrees for shape 1, mirror Y (the screen's Y runs down), place.
    const auto map = [&](double X, double Y) {
        double x = X * s, y = Y * s;
        if (turned)
            std::tie(x, y) = std::pair(y, -x);
        // Unturned, the tool point (0, 0) lands at (40, 300). Turned, (x, y) becomes (y, -x) and
        // the origin lands at (40, 200).
        return QPointF(std::round(x + 40), std::round(-y + (turned ? 200 : 300)));
    };
    QPainter painter(this);
    QPolygonF polygon;
    for (const TVector2D& p : outline)
        polygon << map(p.X, p.Y);
    painter.setBrush(QColor(0, 0, 255));
    painter.drawPolygon(polygon);
    // The cross is drawn at the origin when bit 2 of Flags is set, and otherwise at (-Diameter,
    // -Diameter).
    const double o = (FTool.Flags & 2) ? 0 : FTool.Diameter;
    painter.drawLine(map(-r, -o), map(r, -o));
    painter.drawLine(map(-o, -r), map(-o, r));
    // The opaque background in the window colour keeps the labels readable where they cross the
    // outline.
    painter.setBackground(palette().window());
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.drawText(map(r, -0.3 * r), "(w1-a1)");
    painter.drawText(map(-0.5 * r, 1.5 * r), "(w2-a2)");
}
