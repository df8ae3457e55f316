#pragma once
// The toolpath simulator: replays one machining operation's toolpath, or the lines of an NC text,
// move by move in the view. It draws the path into the operation's scene group, moves the tool
// marker, keeps the Z gauge's heights, echoes the NC block of each move, counts the moves, adds
// up the machining time and the NC limits, and cuts the material-removal grid when one exists.
//
// Qt-free. What it drives lives behind three small interfaces, so the same code runs in the
// program and in tests:
// - TSimScene: the view (the operation's scene group, the status line, the tool marker);
// - TSimPanel: the simulation page (the echo memo, the status field, the Z gauge, the play button);
// - TSimPacing: how a play goes on in time (SimPacing.h).
//
// A play runs in slices of a bounded number of moves, which the host's timer calls after the call
// that started the play has returned; the play's last slice tells its end (TSimPanel::PlayEnded,
// TNcTextSource::PlayEnded). The events between the slices may stop the play or end the
// simulation, nothing more. While a play runs (Playing), nothing may free or swap what it uses:
// the page disables those controls, Finish only stops the play (whose last slice ends the
// simulation), and the main window closes only after the play has ended.
#include "QVVertice.h"
#include "SceneNodes.h"
#include "SimLimits.h"
#include "SimMachineView.h"
#include "SimMaterialRemoval.h"
#include "SimOperationPlay.h"
#include "SimPacing.h"
#include "SimPathDrawing.h"
#include "SimReadouts.h"
#include "SimTextPlay.h"
#include "SimToolpath.h"
#include "UnitCurva3d.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TDatiUtBase;
class TLeggeGCode;
class TNcVisu;
class TOpManager;
class TOpManagerField;
class TScriveGCode;

// The view as the simulator draws into it.
class TSimScene {
public:
    virtual ~TSimScene() = default;
    // The scene group of an operation's path, made on first use.
    virtual TSceneGroup& OpGroup(const TOpManagerField& Op) = 0;
    // Empties the group; also clears the view's status text and the laser points' resizing.
    virtual void ClearGroup(TSceneGroup& Group) = 0;
    virtual void ShowStatusText(const std::string& Text) = 0;
    // World units per pixel.
    virtual double PixelSize() const = 0;
    // Asks for a frame now (the solid play's redraw every 100 moves).
    virtual void Redraw() = 0;
    // The laser point cloud is shown: the view keeps its point size in step with the zoom.
    virtual void SetLaserPoints(TPointCloud* Cloud, double SpotDiameter) = 0;

    // The tool marker: the tool's model made for the tool record, moved along the path.
    virtual void CreateToolMarker(const TDatiUtBase& Tool) = 0;
    virtual void MoveToolMarker(double X, double Y, double Z) = 0;
    virtual void ShowToolMarker(bool Show) = 0;
    virtual void FreeToolMarker() = 0;

    // The material-removal grid is shown on every frame while set.
    virtual void SetSolidShown(TNcVisu* Grid) = 0;
};

// The simulation page as the simulator drives it. Every method may do nothing.
class TSimPanel {
public:
    virtual ~TSimPanel() = default;
    // A set-up: lathe operations hide the Z gauge; true width and solid simulation are offered
    // for contours, pockets and drilling only.
    virtual void SetupShown(bool /*Lathe*/, bool /*WidthAndSolidAllowed*/) {}
    // MemoLines changed; the newest line is the last.
    virtual void MemoChanged() {}
    // StatusText changed (the move counter).
    virtual void StatusChanged() {}
    // CurrentZ changed; MinRapidZ or MinFeedZ changed with it when so told.
    virtual void ZChanged(bool /*Rapid*/, bool /*NewMinRapid*/, bool /*NewMinFeed*/) {}
    // A play ended (finished or stopped): the play button becomes a play button again.
    virtual void PlayEnded() {}
    // The material-removal grid was made or freed.
    virtual void SolidChanged() {}
};

// The lines of the NC text being played, as the G-code editor offers them.
class TNcTextSource {
public:
    virtual ~TNcTextSource() = default;
    virtual int32_t LineCount() const = 0;
    virtual std::string Line(int32_t Index) const = 0;
    // The line that holds the caret.
    virtual int32_t CaretLine() const = 0;
    // Selects the whole line (the one executing next).
    virtual void SelectLine(int32_t /*Index*/) {}
    virtual void ScrollDown(int32_t /*Lines*/) {}
    // Caret to the top, scrolled up.
    virtual void ToTop() {}
    virtual void TakeFocus() {}
    // The editor's current-Z field.
    virtual void ShowCurrentZ(const std::string& /*Text*/) {}
    // The play ended: play button back, to-start and step enabled; LimitsValid may be set.
    virtual void PlayEnded() {}
};

// The simulator. Its NC limits and the page's readouts are the two structs it is made of; its
// sections, each a class of its own that it owns, are the operation played (TSimOperationPlay),
// the NC text (TSimTextPlay), the material-removal grid (TSimMaterialRemoval) and the GRBL
// machine view (TSimMachineView). Here are what they share: the state of a simulation, the moves
// (which draw, echo, time and cut), and a play's start and end.
class TSimulatore2D : public TSimLimits, public TSimReadouts {
public:
    // Scene, panel and pacing are not owned and must outlive the simulator; Panel may be null.
    TSimulatore2D(TSimScene& Scene, TSimPanel* Panel, TSimPacing Pacing, bool Inches = false);
    ~TSimulatore2D();
    TSimulatore2D(const TSimulatore2D&) = delete;
    TSimulatore2D& operator=(const TSimulatore2D&) = delete;

    // The writer whose lines the echo shows and whose rapid feed the times use (not owned; null:
    // no echo, rapid feed 2000).
    void SetWriter(TScriveGCode* Writer) { FWriter = Writer; }
    // The operations that next and previous operation walk (not owned).
    void SetManager(TOpManager* Manager) { FOperations.SetManager(Manager); }

    // A play has started and not ended: what it uses must stay as it is.
    bool Playing() const { return PlayDepth > 0; }
    // A simulation is set up or a play runs: no other may start.
    bool Busy() const { return Active || Playing(); }

    // ---- operation simulation (TSimOperationPlay)
    // Sets up Op; refused (false) while a simulation is active or the writer's post could not be
    // read (its PostFault).
    bool SetOperation(TOpManagerField& Op) { return FOperations.Set(Op); }
    void SetSpeed(int32_t Level);
    // Starts a play; it goes on in the host's timer after the call has returned.
    void Play() { FOperations.Play(); }
    // The play stops at its next slice.
    void Stop() { Running = false; }
    // Ends a running play now, where it is (the program ends under it).
    void EndPlayNow();
    void Step() { FOperations.Step(); }
    void Rewind();
    void ClearPath();
    // Draws (or, when shown and not Force, hides) an operation's whole path at once.
    void ShowPath(TOpManagerField& Op, bool Force) { FOperations.ShowPath(Op, Force); }
    // Ends the simulation. During a play it only stops the play, whose last slice ends it.
    void Finish();
    void SetShowTool(bool Show);
    // The next or previous operation of the manager, set up in full; false at the list's ends or
    // while a play runs.
    bool NextOperation(bool Forward) { return FOperations.Next(Forward); }

    // ---- material removal (TSimMaterialRemoval)
    // Makes the grid from the NC limits (computed first when not valid) at Level 1 to 10.
    void StartSolidSim(int32_t Level) { FRemoval.Start(Level); }
    void FreeSolidSim() { FRemoval.Free(); }
    // The level of the next grid, and of this one unless a play cuts it; true when the grid
    // changed.
    bool SetSolidLevel(int32_t Level) { return FRemoval.SetLevel(Level); }
    void PlaySolid() { FRemoval.Play(); }
    void ComputeLimits() { FRemoval.ComputeLimits(); }
    TNcVisu* SolidSim() const { return FRemoval.Grid(); }

    // ---- NC-text simulation (TSimTextPlay): the entry points of the G-code editor
    // Sets up the text simulation with the reader of the current post; refused (false) while a
    // simulation is active or the reader's post could not be read (its PostFault).
    bool StartTextSim(TLeggeGCode& Reader) { return FText.Start(Reader); }
    // Runs the text from LineIndex to the end. Editor must stay until the play has ended (its
    // PlayEnded).
    void PlayText(TNcTextSource& Editor) { FText.Play(Editor); }
    // Executes the line under the caret.
    void StepText(TNcTextSource& Editor) { FText.Step(Editor); }
    void RewindText(TNcTextSource& Editor) { FText.Rewind(Editor); }
    // Executes one line of NC text (no echo, no move counter).
    void ExecuteLine(std::string_view Line, TNcTextSource* Editor = nullptr)
    {
        FText.ExecuteLine(Line, Editor);
    }
    // Ends the text simulation. During a play it stops the play first; call it again (or let the
    // play end) before freeing the editor.
    void EndTextSim() { FText.End(); }
    // The arc vertex of the reader's current line (motion 2 or 3) from the tool position. A
    // radius arc whose chord vanishes in the single-precision arithmetic has no centre: the
    // vertex is then a line vertex (kind 0), a straight move.
    TAVertice3d ArcFromReader(const TLeggeGCode& Reader, int32_t Code) const
    {
        return FText.ArcFromReader(Reader, Code);
    }

    // ---- GRBL machine view (TSimMachineView)
    // Marks the simulator active, so no simulation starts over it; false when the view is
    // already on (one marker). A simulation set up before keeps its state and stays active after.
    bool StartMachineView() { return FMachine.Start(); }
    void HideMachineView() { FMachine.Hide(); }
    void ShowMachinePosition(double X, double Y, double Z) { FMachine.ShowPosition(X, Y, Z); }

    // The page's switches, written by its check boxes.
    bool EchoBlocks = false; // chkGCodeSim
    bool TrueWidth = false;  // chkTrueWidth
    bool ShowTool = false;   // chkShowTool
    bool SolidOn = false;    // chkSolidSim
    int32_t SolidLevel = 4;  // TrackBarSol

    // ---- state (read by the page and the tests)
    TOpManagerField* SimOp = nullptr;        // not owned
    std::unique_ptr<TOpManagerField> TextOp; // type 0, for NC text
    TAVertice3d ToolPos;
    int32_t CurveIndex = 0, VertexIndex = 0, LineIndex = 0;
    bool Active = false;
    bool MachineView = false; // the GRBL position view, apart from Active's simulations
    bool LaserShown = false;
    bool TextMode = false;
    bool DrillCurve = false;
    uint32_t StepDelay = 1;
    bool Finished = false;
    bool FirstVertex = true;
    double LatheOffsetX = 0, LatheOffsetY = 0;
    bool LaserCreated = false;
    bool FirstPoint = true;
    bool LastCurve = false;
    bool LatheMode = false;
    // Running: the play goes on (Stop clears it); PlayDepth: 1 while a play has not ended. Read
    // them through Playing and Busy.
    bool Running = false;
    int32_t PlayDepth = 0;
    int32_t SpeedLevel = 9;

    // ---- moves (public for the tests of single moves)
    void RapidTo(const TAVertice3d& V, bool Echo, double Z);
    void ZMove(bool Rapid, double Z);
    void LineMove(const TAVertice3d& From, const TAVertice3d& V, bool Echo);
    void ArcMove(const TAVertice3d& From, const TAVertice3d& V, bool Echo);
    void DrillMove(const TAVertice3d& V, int32_t Cycle, bool Echo, int32_t Phase);
    void LatheRapid(const TAVertice3d& V);
    void LatheLineMove(const TAVertice3d& From, const TAVertice3d& V);
    void LatheArcMove(const TAVertice3d& From, const TAVertice3d& V);

private:
    // The sections work on what the simulator shares.
    friend class TSimOperationPlay;
    friend class TSimTextPlay;
    friend class TSimMaterialRemoval;
    friend class TSimMachineView;

    void ShowProgress();
    void TimeMove(bool Rapid, double Distance);
    void EchoBlock(const std::string& Line);
    void ShowZ(bool Rapid, double Z);
    void PlaceTool(double X, double Y, double Z);
    void DrillVertex(const TCurvaNci3d& Curve, int32_t Last);
    // The plays' slices (SimPacing.h) and what they share.
    void RunPlay(const TSimSlice& Slice);
    bool GoOnAfterMove(int32_t CurveCount);
    void PlayFinished();
    std::optional<uint32_t> EndOfPlay(TNcTextSource* Editor = nullptr);
    TSceneGroup& Group();
    // The curves SimOp's simulation replays: its toolpath once for every copy of its repetition.
    int32_t CurveCount() const { return SimOp ? TSimToolpath::Count(*SimOp) : 0; }
    const TCurvaNci3d& CurveAt(int32_t Index) { return FToolpath.Curve(*SimOp, Index); }
    double ToolRadius() const;
    double ToolFeed() const;
    double RapidHeight() const;
    double RetractHeight() const;
    bool RetractOn() const;
    TAVertice3d LatheHome() const;
    void EndSimulation();
    // Writer lines for the echo; empty when there is no writer or it refuses the value.
    std::string WriterLine(const std::function<std::string(TScriveGCode&)>& Make) const;

    TSimScene& FScene;
    TSimPanel* FPanel;
    TSimPacing FPacing;
    TSimSlice FPlaySlice; // the running play's
    TScriveGCode* FWriter = nullptr;
    TSimPathDrawing FPath;       // into SimOp's group
    TSimToolpath FToolpath;      // SimOp's repeated copies
    bool FFinishPending = false; // Finish asked for during a play
    bool FPaused = false;        // the slice ended after the move at VertexIndex
    // The sections.
    TSimOperationPlay FOperations;
    TSimTextPlay FText;
    TSimMaterialRemoval FRemoval;
    TSimMachineView FMachine;
};
