// Which control shows which field: one table for each operation type and one for each tool kind.
// The copy into the controls, the copy back and the live copy of one changed control all walk the
// same table, so a field shown is a field read.
#include "ParamControls.h"
#include "MachiningPages.h"

#include "Cp1252.h"
#include "QVFormat.h"
#include "QVLanguage.h"
#include "QVServices.h"
#include "QVVariabili.h"
#include "UnitOpManager.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include <cmath>
#include <limits>

namespace {

using TParams = TParametriOperazione;

template <class T> using TGet = std::function<double(T&)>;
template <class T> using TSet = std::function<void(T&, double)>;

// A number field of the parameters, shown with FormatCoord.
template <class F> TBinding<TOpManagerField> Num(const char* Control, F TParams::*Field)
{
    // The getter reads the field through the member pointer as a double. The setter casts back to
    // the field's type, so an integer field given 2.7 stores 2.
    return {Control, TBindKind::Number,
            [Field](TOpManagerField& Op) { return static_cast<double>(Op.Params.get()->*Field); },
            [Field](TOpManagerField& Op, double V) { Op.Params.get()->*Field = static_cast<F>(V); }};
}

template <class F> TBinding<TOpManagerField> Spin(const char* Control, F TParams::*Field)
{
    // Same accessors as Num; only the kind of control changes.
    auto b = Num(Control, Field);
    b.Kind = TBindKind::Spin;
    return b;
}

template <class F> TBinding<TOpManagerField> Combo(const char* Control, F TParams::*Field)
{
    auto b = Num(Control, Field);
    b.Kind = TBindKind::Combo;
    return b;
}

template <class F> TBinding<TOpManagerField> Check(const char* Control, F TParams::*Field)
{
    // Any non-zero field reads as 1.0, and the setter writes V != 0 converted to the field's type.
    return {Control, TBindKind::Check,
            [Field](TOpManagerField& Op) { return (Op.Params.get()->*Field) ? 1.0 : 0.0; },
            [Field](TOpManagerField& Op, double V) { Op.Params.get()->*Field = static_cast<F>(V != 0); }};
}

// A pair of radio buttons for a switch: the first checked when it is on, else the second.
template <class F> TBinding<TOpManagerField> Radio(const char* On, const char* Off, F TParams::*Field)
{
    // On is the binding's control and Off is kept in Other; WriteControl sets both buttons.
    auto b = Check(On, Field);
    b.Kind = TBindKind::Radio;
    b.Other = Off;
    return b;
}

// The repetition switch on its page's button.
TBinding<TOpManagerField> Repeat(const char* Control)
{
    // The switch is the Enabled field of the parameters, not a member chosen by pointer.
    return {Control, TBindKind::Check, [](TOpManagerField& Op) { return Op.Params->Enabled ? 1.0 : 0.0; },
            [](TOpManagerField& Op, double V) { Op.Params->Enabled = V != 0; }};
}

TBinding<TOpManagerField> After(TBinding<TOpManagerField> B, void (TMachiningPages::*Handler)())
{
    // Returns the binding with the page handler attached, all else unchanged. Tables below order
    // such bindings before fields the handler changes.
    B.After = Handler;
    return B;
}

// The compensation side in the combo: off item 0, outside (-1) item 1, inside (1) item 2.
TBinding<TOpManagerField> CompSide()
{
    return {"cboCCDir", TBindKind::Combo,
            [](TOpManagerField& Op) {
                // Maps CompSide to the item index: -1 gives 1, 1 gives 2, and every other value, 0
                // included, gives 0. The setter maps 1 back to -1, 2 to 1, and anything else to 0.
                return Op.Params->CompSide == -1 ? 1.0 : Op.Params->CompSide == 1 ? 2.0 : 0.0;
            },
            [](TOpManagerField& Op, double V) { Op.Params->CompSide = V == 1   ? -1
                                                                      : V == 2 ? 1
                                                                               : 0; }};
}

using TOpTable = std::vector<TBinding<TOpManagerField>>;

// What every type shows on the chain and points pages.
void Common(TOpTable& t, uint8_t Type)
{
    // Every table starts with these bindings, before the type's own.
    t.push_back(Num("txtCCOffset", &TParams::CompOffset));
    t.push_back(CompSide());
    // Laser engraving leaves these two out because its own controls below bind the InOutMid and
    // LayerPriority fields, so each field there keeps one control.
    if (Type != otLaserEngrave) {
        t.push_back(Check("chkInOutMid", &TParams::InOutMid));
        t.push_back(Check("chkLayerPriority", &TParams::LayerPriority));
    }
    t.push_back(Check("chkG41G42", &TParams::G41G42));
    t.push_back(Check("chkMaskArcs", &TParams::MaskArcs));
    t.push_back(Num("txtMaskTol", &TParams::MaskTol));
    t.push_back(Num("txtMaskDia", &TParams::MaskDia));
}

void Retract(TOpTable& t, const char* Check_, const char* Edit)
{
    // Every page stores retraction in the same two fields; only the control names differ.
    t.push_back(Check(Check_, &TParams::RetractOn));
    t.push_back(Num(Edit, &TParams::ZRetract));
}

TOpTable MakeOpTable(uint8_t Type)
{
    TOpTable t;
    // A type with no case here, such as the default branch, gets a table with only the common
    // bindings.
    Common(t, Type);
    using P = TMachiningPages;
    switch (Type) {
    case otContour:
        t.push_back(Num("txtConZRapid", &TParams::ZRapid));
        t.push_back(Num("txtConTopStock", &TParams::TopStock));
        t.push_back(Num("txtConZDepthTot", &TParams::ZDepthTot));
        t.push_back(Num("txtConIncPassZ", &TParams::IncPassZ));
        t.push_back(Num("txtConStockXY", &TParams::StockXY));
        // The counts before their sizes: a count's handler clears its size.
        t.push_back(After(Spin("speConNRoughCuts", &TParams::NRoughCuts), &P::speConNRoughCutsChange));
        t.push_back(Num("txtConRoughSize", &TParams::RoughSize));
        t.push_back(After(Spin("speConNFinishCuts", &TParams::NFinishCuts), &P::speConNFinishCutsChange));
        t.push_back(Num("txtConFinishSize", &TParams::FinishSize));
        // The depth order is kept before the method's handler brings it back (or forces it for
        // method 1), and the rules follow the items that handler gives.
        t.push_back(After(Combo("cboDepthCutOrder", &TParams::DepthCutOrder), &P::RecordDepthOrder));
        t.push_back(After(Combo("cboMethod", &TParams::CutMethod), &P::cboMethodChange));
        t.push_back(Combo("cboCutRules", &TParams::CutRules));
        t.push_back(Check("chkMakeTab", &TParams::MakeTab));
        t.push_back(Repeat("sbtConXform"));
        Retract(t, "chkConRetr", "txtConZRetr");
        break;
    case otPocket:
        t.push_back(Num("txtPocZRapid", &TParams::ZRapid));
        t.push_back(Num("txtPocTopStock", &TParams::TopStock));
        t.push_back(Num("txtPocZDepthTot", &TParams::ZDepthTot));
        t.push_back(Num("txtPocIncPassZ", &TParams::IncPassZ));
        t.push_back(Num("txtPocStockXY", &TParams::StockXY));
        // The type before the finish count that its handler may set.
        t.push_back(After(Combo("cboPocType", &TParams::PocType), &P::cboPocTypeChange));
        t.push_back(Spin("spePocNFinishCuts", &TParams::NFinishCuts));
        t.push_back(Num("txtPocFinishSize", &TParams::FinishSize));
        t.push_back(Num("txtAngZigZag", &TParams::ZigZagAngle));
        t.push_back(Check("chkPocSpiralInOut", &TParams::SpiralInOut));
        t.push_back(Check("chkKeepToolDown", &TParams::KeepToolDown));
        t.push_back(Combo("cboPocketEntry", &TParams::PocketEntry));
        t.push_back(Num("txtPocStepOverPer", &TParams::StepOver));
        t.push_back(Repeat("sbtPocXform"));
        Retract(t, "chkPocRetr", "txtPocZRetr");
        break;
    case otDrill:
        t.push_back(Num("txtDriZRapid", &TParams::ZRapid));
        t.push_back(Num("txtDriTopStock", &TParams::TopStock));
        t.push_back(Num("txtDriZDepthTot", &TParams::ZDepthTot));
        t.push_back(After(Combo("cboCycle", &TParams::DrillCycle), &P::cboCycleChange));
        t.push_back(Num("txtDriIncPassZ", &TParams::IncPassZ));
        // The drilling page shows StockXY in this control.
        t.push_back(Num("dri_txtPasso", &TParams::StockXY));
        Retract(t, "chkDriRetr", "txtDriZRetr");
        break;
    case otParallel:
        t.push_back(Num("txt3DParZRapid", &TParams::ZRapid));
        t.push_back(Num("txt3DParZTop", &TParams::TopStock));
        t.push_back(Num("txt3DParZBottom", &TParams::ZBottom));
        t.push_back(Num("txt3DMarginX", &TParams::MarginX));
        t.push_back(Num("txt3DMarginY", &TParams::MarginY));
        t.push_back(Num("txtParStepOver", &TParams::StepOver));
        t.push_back(Num("txtParAngle", &TParams::ZigZagAngle));
        t.push_back(Num("txtParResol", &TParams::Resolution));
        t.push_back(Num("txtParStock", &TParams::StockXY));
        t.push_back(Check("chkParRough", &TParams::ParRough));
        t.push_back(Num("txtParRoughInc", &TParams::IncPassZ));
        break;
    case otLatheFinish:
        t.push_back(Num("txtLatFinStock", &TParams::StockXY));
        t.push_back(Spin("speLFinNFinishCuts", &TParams::NFinishCuts));
        t.push_back(Num("txtLatFinDimFin", &TParams::FinishSize));
        t.push_back(Check("chkFinFace", &TParams::FinFace));
        t.push_back(Check("chkLatFinHP", &TParams::LatheHome));
        t.push_back(Check("chkLatFinEntry", &TParams::LatheEntryOn));
        t.push_back(Check("chkLatFinExit", &TParams::LatheExitOn));
        break;
    case otLatheRough:
        t.push_back(Num("txtLatRouStock", &TParams::StockXY));
        t.push_back(Spin("speLRouNFinishCuts", &TParams::NFinishCuts));
        t.push_back(Num("txtLatRouDimFin", &TParams::FinishSize));
        t.push_back(Num("txtLatRouStepOver", &TParams::StepOver));
        t.push_back(Check("chkLatRouHP", &TParams::LatheHome));
        t.push_back(Check("chkLatRouEntry", &TParams::LatheEntryOn));
        t.push_back(Check("chkLatRouExit", &TParams::LatheExitOn));
        break;
    case otLaserEngrave:
        // Laser engraving keeps its choices in fields named for milling: the combo in SpiralInOut,
        // the radio pairs in KeepToolDown, InOutMid and DepthCutOrder, the step along in
        // RoughSize, and greyscale in LayerPriority.
        t.push_back(Combo("cboLaserCM", &TParams::SpiralInOut));
        t.push_back(Radio("rbtLaserDot", "rbtLaserJoin", &TParams::KeepToolDown));
        t.push_back(Radio("rbtLasVecMet", "rbtLasRasMet", &TParams::InOutMid));
        t.push_back(Radio("rbtLasVer", "rbtLasHor", &TParams::DepthCutOrder));
        t.push_back(Num("txtLasStepOv", &TParams::StepOver));
        t.push_back(Num("txtLasStepAl", &TParams::RoughSize));
        t.push_back(Check("chkLasGrey", &TParams::LayerPriority));
        break;
    case otLaserCut:
        // For laser cutting the feed plane is stored in ZDepthTot and the safe Z in ZRapid.
        t.push_back(Num("txtLasCutFeedPlane", &TParams::ZDepthTot));
        t.push_back(Num("txtLasCutZSafe", &TParams::ZRapid));
        t.push_back(Spin("sedLaserCutNPasses", &TParams::NumPasses));
        t.push_back(After(Combo("cboLasCutMethod", &TParams::CutMethod), &P::cboLasCutMethodChange));
        t.push_back(Check("chkLasMakeTab", &TParams::MakeTab));
        t.push_back(Repeat("sbtLasCutXform"));
        break;
    case otLaserPocket:
        // For laser pockets the feed plane is stored in TopStock instead.
        t.push_back(Num("txtLasPocFeedPlane", &TParams::TopStock));
        t.push_back(Num("txtLasPocZSafe", &TParams::ZRapid));
        t.push_back(Num("txtLasPocStockXY", &TParams::StockXY));
        t.push_back(After(Combo("cboLasPocType", &TParams::PocType), &P::cboLasPocTypeChange));
        t.push_back(Spin("speLasPocNFinishCuts", &TParams::NFinishCuts));
        t.push_back(Num("txtLasPocFinishSize", &TParams::FinishSize));
        t.push_back(Num("txtLasAngZigZag", &TParams::ZigZagAngle));
        t.push_back(Check("chkLasPocSpiralInOut", &TParams::SpiralInOut));
        t.push_back(Check("chkLasKeepToolDown", &TParams::KeepToolDown));
        t.push_back(Num("txtLasPocStepOverPer", &TParams::StepOver));
        t.push_back(Repeat("sbtLasPocXform"));
        break;
    default:
        break;
    }
    return t;
}

// ---- tool records

template <class R, class F>
TBinding<TDatiUtBase> ToolNum(const char* Control, F R::*Field, TBindKind Kind = TBindKind::Number)
{
    // The static_cast to R& assumes the record really is an R. ToolBindings picks the table by the
    // record's dynamic type, which keeps that true.
    return {Control, Kind, [Field](TDatiUtBase& T) { return static_cast<double>(static_cast<R&>(T).*Field); },
            [Field](TDatiUtBase& T, double V) { static_cast<R&>(T).*Field = static_cast<F>(V); }};
}

TBinding<TDatiUtBase> ToolName(const char* Control)
{
    // A text binding has no number accessors; it goes through GetText and SetText.
    TBinding<TDatiUtBase> b{Control, TBindKind::Text, nullptr, nullptr};
    b.GetText = [](TDatiUtBase& T) { return T.Name; };
    b.SetText = [](TDatiUtBase& T, const std::string& S) {
        // A typed name longer than NameLength is stored shortened by Utf8Prefix.
        T.Name = std::string(Utf8Prefix(S, TDatiUtBase::NameLength));
    };
    return b;
}

using TToolTable = std::vector<TBinding<TDatiUtBase>>;

TToolTable MillTable()
{
    using M = TDatiUtFresa;
    TToolTable t = {
        ToolNum("sedToolNum", &M::ToolNumber, TBindKind::Spin),
        ToolNum("txtGiri", &M::Speed, TBindKind::Integer),
        ToolNum("cboSpindle", &M::Spindle, TBindKind::Combo),
        ToolNum("txtFeedrate", &M::Feed),
        ToolNum("txtPlungeRate", &M::Feed2),
        ToolNum("chkCoolant", &M::Coolant, TBindKind::Check),
        ToolName("txtUtName"),
        ToolNum("cboToolType", &M::ToolType, TBindKind::Combo),
        ToolNum("txtDiametro", &M::Diameter, TBindKind::Number2),
        ToolNum("txtC_Raggio", &M::CornerRadius),
        ToolNum("txtAngolo", &M::Angle),
        ToolNum("txtDiamFlat", &M::FlatDiameter),
        ToolNum("txtTLength", &M::Length),
        ToolNum("txtPassZ", &M::PassZ),
    };
    // Index 7 is cboToolType. Inserting an entry above it must move this index, or the handler
    // lands on another control.
    t[7].After = &TMachiningPages::cboToolTypeChange;
    return t;
}

TToolTable LatheTable()
{
    using T = TDatiUtTornio;
    // The unit radio is bit 0 of Flags: on sets it and off clears it, leaving the other bits.
    // Flags 6 turned on becomes 7; Flags 7 turned off becomes 6.
    TBinding<TDatiUtBase> unit{"rbtLatheUMin", TBindKind::Radio,
                               [](TDatiUtBase& R) { return (static_cast<T&>(R).Flags & 1) ? 1.0 : 0.0; },
                               [](TDatiUtBase& R, double V) {
                                   auto& t = static_cast<T&>(R);
                                   t.Flags = V != 0 ? (t.Flags | 1) : (t.Flags & ~1);
                               }};
    // The second button of the pair, checked when the bit is clear.
    unit.Other = "rbtLatheURev";
    return {
        ToolNum("sedLatheToolNum", &T::ToolNumber, TBindKind::Spin),
        ToolNum("txtLatheGiri", &T::Speed, TBindKind::Integer),
        ToolNum("cboLatheSpindle", &T::Spindle, TBindKind::Combo),
        ToolNum("txtLatheFeedrate", &T::Feed),
        unit,
        ToolNum("chkLCoolant", &T::Coolant, TBindKind::Check),
    };
}

TToolTable LaserTable()
{
    using L = TDatiLaser;
    TToolTable t = {
        ToolNum("txtLasFeedrate", &L::Feed),
        ToolNum("txtLasFeedrate2", &L::Feed2),
        ToolNum("txtLasDwell1", &L::Dwell1),
        ToolNum("txtLasDwell2", &L::Dwell2),
        ToolName("txtLasName"),
        ToolNum("txtLasDiametro", &L::Diameter, TBindKind::Number2),
        ToolNum("txtLasPower", &L::Speed, TBindKind::Integer),
        ToolNum("txtLasPowerMin", &L::Spindle, TBindKind::Integer),
        ToolNum("chkLaserGas", &L::Gas, TBindKind::Check),
        ToolNum("txtLasGasValue", &L::GasValue),
        ToolNum("txtLasGasDelay", &L::GasDelay),
    };
    // Index 8 is chkLaserGas; the same rule on indexes holds as for the mill table.
    t[8].After = &TMachiningPages::chkLaserGasClick;
    return t;
}

} // namespace

const std::vector<TBinding<TOpManagerField>>& OpBindings(uint8_t OpType)
{
    // Built once, on the first call, with one table per type from 0 through otLaserPocket, so a
    // type's value is its index.
    static const std::vector<TOpTable> tables = [] {
        std::vector<TOpTable> all;
        for (int type = 0; type <= otLaserPocket; ++type)
            all.push_back(MakeOpTable(static_cast<uint8_t>(type)));
        return all;
    }();
    // A type past otLaserPocket reads the table in otNone's slot.
    return tables.at(OpType <= otLaserPocket ? OpType : uint8_t{otNone});
}

const std::vector<TBinding<TDatiUtBase>>& ToolBindings(const TDatiUtBase& Tool)
{
    // Each table is built once, on the first call.
    static const TToolTable mill = MillTable(), lathe = LatheTable(), laser = LaserTable();
    static const TToolTable none;
    // The first cast that succeeds decides the table. A record of none of the three kinds gets the
    // empty table, so no control is filled or read for it.
    if (dynamic_cast<const TDatiUtTornio*>(&Tool))
        return lathe;
    if (dynamic_cast<const TDatiLaser*>(&Tool))
        return laser;
    if (dynamic_cast<const TDatiUtFresa*>(&Tool))
        return mill;
    return none;
}

// ---- the controls

void WriteControl(const std::vector<QWidget*>& Roots, const TBindingValue& Value, TBindKind Kind,
                  const std::string& Name, const std::string& Other)
{
    switch (Kind) {
    case TBindKind::Number:
        // Number uses FormatCoord and Number2 uses FormatCoord2; both read the same Value.Number.
        Control<QLineEdit>(Roots, Name).setText(QString::fromStdString(FormatCoord(Value.Number)));
        break;
    case TBindKind::Number2:
        Control<QLineEdit>(Roots, Name).setText(QString::fromStdString(FormatCoord2(Value.Number)));
        break;
    case TBindKind::Integer:
        Control<QLineEdit>(Roots, Name)
            .setText(QString::number(static_cast<qlonglong>(std::llround(Value.Number))));
        break;
    case TBindKind::Spin:
        // The cast truncates toward zero, so 3.9 sets the spin box to 3.
        Control<QSpinBox>(Roots, Name).setValue(static_cast<int>(Value.Number));
        break;
    case TBindKind::Combo:
        Control<QComboBox>(Roots, Name).setCurrentIndex(static_cast<int>(Value.Number));
        break;
    case TBindKind::Check:
        Control<QAbstractButton>(Roots, Name).setChecked(Value.Number != 0);
        break;
    case TBindKind::Radio:
        // Both buttons are set, On checked for a non-zero value and Other for zero, so the pair
        // never shows both checked.
        Control<QAbstractButton>(Roots, Name).setChecked(Value.Number != 0);
        Control<QAbstractButton>(Roots, Other).setChecked(Value.Number == 0);
        break;
    case TBindKind::Text:
        Control<QLineEdit>(Roots, Name).setText(QString::fromStdString(Value.Text));
        break;
    }
}

// Answers false only when a number field's text does not parse or breaks the Integer rule; Value
// is then left as it was.
bool ReadControl(const std::vector<QWidget*>& Roots, TBindKind Kind, const std::string& Name,
                 TBindingValue& Value)
{
    switch (Kind) {
    case TBindKind::Number:
    case TBindKind::Number2:
    case TBindKind::Integer: {
        const std::optional<double> v = ParseUserNumber(Control<QLineEdit>(Roots, Name).text().toStdString());
        if (!v)
            return false;
        // A speed or a power is a whole number: "50.5" is refused, not rounded.
        if (Kind == TBindKind::Integer &&
            (*v != std::trunc(*v) || std::fabs(*v) > std::numeric_limits<int32_t>::max()))
            return false;
        Value.Number = *v;
        return true;
    }
    case TBindKind::Spin:
        Value.Number = Control<QSpinBox>(Roots, Name).value();
        return true;
    case TBindKind::Combo:
        // No selection reads as the first item.
        Value.Number = std::max(0, Control<QComboBox>(Roots, Name).currentIndex());
        return true;
    case TBindKind::Check:
    case TBindKind::Radio:
        Value.Number = Control<QAbstractButton>(Roots, Name).isChecked() ? 1 : 0;
        return true;
    case TBindKind::Text:
        Value.Text = Control<QLineEdit>(Roots, Name).text().toStdString();
        return true;
    }
    // Reached only for a Kind outside the enumeration.
    return false;
}

// Applies the states in a fixed order: visibility, enabling, combo items, numbers, checks, then
// texts.
void ShowFieldStates(const std::vector<QWidget*>& Roots, const TFieldStates& States)
{
    for (const auto& [field, shown] : States.Shown)
        Control<QWidget>(Roots, field).setVisible(shown);
    for (const auto& [field, on] : States.Enabled)
        Control<QWidget>(Roots, field).setEnabled(on);
    // Items are refilled before the Numbers loop. clear() drops the current index, so an index
    // given in Numbers is set on the new items.
    for (const auto& [field, items] : States.Items) {
        auto& combo = Control<QComboBox>(Roots, field);
        combo.clear();
        for (const std::string& item : items)
            combo.addItem(QString::fromStdString(item));
    }
    // A spin box of that name takes the number; otherwise the name is taken to be a combo and the
    // number becomes its index.
    for (const auto& [field, value] : States.Numbers)
        if (auto* spin = FindControl<QSpinBox>(Roots, field))
            spin->setValue(value);
        else
            Control<QComboBox>(Roots, field).setCurrentIndex(value);
    for (const auto& [field, on] : States.Checked)
        Control<QAbstractButton>(Roots, field).setChecked(on);
    // A text goes to the first control found under the name, tried in order: a combo's edit text,
    // a line edit, a button's caption, and finally a label.
    for (const auto& [field, text] : States.Texts)
        if (auto* combo = FindControl<QComboBox>(Roots, field))
            combo->setEditText(QString::fromStdString(text));
        else if (auto* edit = FindControl<QLineEdit>(Roots, field))
            edit->setText(QString::fromStdString(text));
        else if (auto* button = FindControl<QAbstractButton>(Roots, field))
            button->setText(QString::fromStdString(text));
        else
            Control<QLabel>(Roots, field).setText(QString::fromStdString(text));
}
