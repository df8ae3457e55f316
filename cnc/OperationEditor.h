#pragma once
// The operation editor: the rules of an operation's pages, apart from any widget. For an operation
// type it gives the pages and how they are set up; for a field the user changed, which fields show,
// which are on and which values follow; for a contour or a pocket, the check of its depths.
//
// Fields go by the names of their controls, which are the pages' interface: the machining pages
// (cnc/qt MachiningPages) read the values, hand them here and show what comes back through their
// typed lookup. Nothing here reads or shows a control.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TOpManagerField;
class TParametriOperazione;

// What the pages show for an operation type.
struct TOpPageSetup {
    std::vector<std::string> Tabs; // none: the type has no pages
    const char* Caption;           // the caption's key in the "frmToolWin" section
    int32_t Width, Height;         // the client size
    int32_t ChainHelp;             // the chain page's help context; 0: no chain page
    int8_t CCDirEnabled;           // the compensation side's combo on (1) or off (0); -1: unchanged
    const char* EntExi;            // the lead-in/out button, or null
    const char* LatheSuffix;       // "Fin" or "Rou" in the lathe buttons' names, or null
};

// What a rule does to the fields, shown in this order: shown, on, a combo's items, the numbers, the
// switches, the texts. Within each, in the order given.
struct TFieldStates {
    std::vector<std::pair<std::string, bool>> Shown;
    std::vector<std::pair<std::string, bool>> Enabled;
    // A combo's items anew, as shown.
    std::vector<std::pair<std::string, std::vector<std::string>>> Items;
    // A spin edit's value or a combo's item (-1: none chosen).
    std::vector<std::pair<std::string, int32_t>> Numbers;
    std::vector<std::pair<std::string, bool>> Checked;
    // An edit's or a label's text, or the text of a combo whose text is typed.
    std::vector<std::pair<std::string, std::string>> Texts;

    // Another rule's states after these.
    TFieldStates& Then(const TFieldStates& More);
};

// The fields of the depth check of a contour or a pocket, and the labels of its summary.
struct TDepthFields {
    std::string Rapid, Top, Depth, Inc, Retract;
    std::string Line1, Line2;
};

// The depths as typed.
struct TDepthTexts {
    std::string Rapid, Top, Depth, Inc, Retract;
};

// What the depth check found: whether the summary shows (the operation's PassText1 and PassText2),
// and the key of the language text that refuses the depths (702: the rapid or the retract plane is
// not above the top of the stock; 703: the depth is above the top), 0 for none.
struct TDepthReport {
    bool Show = true;
    int32_t RefusedKey = 0;
};

class TOperationEditor {
public:
    // ---- an operation type
    static const TOpPageSetup& PagesOf(uint8_t OpType);
    static bool HasChainPage(uint8_t OpType) { return PagesOf(OpType).ChainHelp != 0; }
    // Contour and pocket, lathe finishing and roughing, laser cut alone: an operation may take the
    // chains of another of its family.
    static bool MayTakeChainsOf(uint8_t OpType, uint8_t From);
    // A drilling takes the points of another drilling only.
    static bool MayTakePointsOf(uint8_t OpType, uint8_t From);
    // The fields the type sets up as its pages open: the compensation side's items and choice, the
    // offset's fields (none on the lathe), the chain information cleared.
    static TFieldStates TypeFields(uint8_t OpType);
    // Before an operation's values are shown: a pocket's method of the contour page.
    static TFieldStates TypeDefaults(uint8_t OpType);
    // The lathe buttons on as the parameters' switches say.
    static TFieldStates LatheSwitches(uint8_t OpType, const TParametriOperazione& Params);
    // The combos' items and first choices, at creation and after a change of language.
    static TFieldStates ComboDefaults();
    // The compensation side and the pocket's entry as the pages are made.
    static TFieldStates FirstChoices();

    // ---- a field the user changed
    // The compensation side (0 none): without one, a single roughing pass and no finishing.
    static TFieldStates Compensation(int32_t Side, int32_t RoughCuts, int32_t FinishCuts);
    // The roughing passes of a contour: their size only for more than one.
    static TFieldStates RoughCuts(int32_t Count);
    // The finishing passes of a contour: their size only for some.
    static TFieldStates FinishCuts(int32_t Count);
    // The contour's cutting method: method 1 has no tabs, no lead-in/out and its own depth order,
    // which goes back to what it was when another method is chosen; it offers three cutting rules.
    TFieldStates ContourMethod(int32_t Method, int32_t DepthOrder);
    // The laser cut's method: method 1 has no tabs and offers three cutting rules.
    static TFieldStates LaserCutMethod(int32_t Method);
    // The pocket's type (0 zig-zag: its angle; others: the spiral switch). A zig-zag pocket needs
    // its finishing pass round the walls.
    static TFieldStates PocketType(bool Laser, int32_t Type, int32_t FinishCuts);
    // The drilling cycle: the step of a pecking cycle (1), the pitch of a tapping one (2).
    static TFieldStates DrillCycle(int32_t Cycle);
    // The fields a mill tool's geometry uses: the corner radius (torus, ball; typed for a torus
    // only), the cone's angle and flat diameter.
    static TFieldStates MillToolFields(int32_t ToolType);
    // A tool type chosen: its fields, and a ball's corner radius from the diameter when that is a
    // number.
    static TFieldStates MillToolType(int32_t ToolType, std::optional<double> Diameter);
    // The diameter typed: the compensation offset is its half, and so is a ball's corner radius.
    static TFieldStates MillDiameter(double Diameter, int32_t ToolType);
    static TFieldStates LaserDiameter(double Diameter);
    // The laser engraving's method: the raster group or the vector group.
    static TFieldStates EngravingMethod(bool Raster);
    // The laser's gas switch: its value and delay.
    static TFieldStates LaserGas(bool On);
    // A switch and the fields it turns on (the retract planes, the tabs' buttons ...).
    static TFieldStates Switch(std::string_view Check, bool On);
    // The switches whose fields Switch turns on.
    static const std::vector<std::pair<std::string, std::vector<std::string>>>& Switches();
    // The switches whose fields follow an operation's values as they are shown (the lathe buttons
    // follow LatheSwitches).
    static const std::vector<const char*>& ValueSwitches();

    // One of the drilling points' four sort buttons (Corner 0 to 3) pressed (Down) or let up: with
    // points, one order at a time, the other buttons come up; without, the button stays as it was.
    static TFieldStates DrillSort(int32_t Corner, bool Down, bool HasPoints);

    // The holding tabs' kind: a full tab stands the stock's whole height and has no thickness.
    static TFieldStates TabKind(bool Full);
    // The holding tabs placed by hand (their place picked) or by count.
    static TFieldStates TabPlacing(bool Manual);

    // ---- the depth check of a contour or a pocket
    // The fields whose change runs the check: the five depths of each page.
    static std::vector<std::string> DepthCheckedFields();
    // The fields of the check that Field belongs to; none when Field's page is not the operation's
    // (the check is of contours and pockets only).
    static std::optional<TDepthFields> DepthFieldsOf(uint8_t OpType, std::string_view Field);
    // Field changed: the passes and the summary computed into Op when the depths hold numbers, or
    // the summary refused. Partial input waits.
    static TDepthReport CheckDepths(TOpManagerField& Op, std::string_view Field, const TDepthTexts& Texts);

    // The contour's depth order before method 1 forced its own.
    int32_t SavedDepthOrder = 0;
    void RecordDepthOrder(int32_t DepthOrder);
};
