#pragma once
// The simulation page of the tool window (sheetSimulate): the control panel of the toolpath
// simulator and of the material-removal grid. The simulator writes into its echo memo, status
// field and Z gauge through TSimPanel.
//
// While a play runs (its timer lets events through between its slices), every control that could
// free or swap what the play uses is disabled: the to-start, step, next and previous operation
// buttons, the solid switch, its toolbar, level and stock edits. Only stop, the speed bar and the
// check boxes act. Whether a play runs is the simulator's to say (Playing); the page only shows it.
#include "UnitSimulatore.h"

#include <QWidget>

#include <array>
#include <functional>
#include <memory>

namespace Ui {
class SimulationPage;
}
class QLineEdit;
class QToolButton;

class TSimulationPage : public QWidget, public TSimPanel {
public:
    explicit TSimulationPage(QWidget* Parent = nullptr);
    ~TSimulationPage() override;
    TSimulationPage(const TSimulationPage&) = delete;
    TSimulationPage& operator=(const TSimulationPage&) = delete;

    // The simulator the page drives (not owned; null detaches).
    void Attach(TSimulatore2D* Simulator);
    TSimulatore2D* Simulator() const { return FSim; }

    // A play of the page started (true) or ended (false, at its last slice): the program holds a
    // close asked for meanwhile until the end.
    std::function<void(bool Running)> PlayRunning;
    // The tool window's client height for the stock panel toggle (300 or 400).
    std::function<void(int Height)> SetClientHeight;
    // The view is to be redrawn (a new grid level, applied stock).
    std::function<void()> Repaint;

    // The pixel row of a height on the Z gauge.
    int GaugePixels(double Z) const;
    // The picture index the play button shows: 1 play, 2 stop.
    int PlayImage() const;

    // ---- TSimPanel
    void SetupShown(bool Lathe, bool WidthAndSolidAllowed) override;
    void MemoChanged() override;
    void StatusChanged() override;
    void ZChanged(bool Rapid, bool NewMinRapid, bool NewMinFeed) override;
    void PlayEnded() override;
    void SolidChanged() override;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void sbtPlayClick();
    void sbtStopClick();
    void SpTBXItem3Click();
    void chkSolidSimClick(bool Checked);
    void TrackBarSolChange(int Position);
    void sbtMatSizeClick(bool Checked);
    void TrackBarOffsetChange(int Position);
    void TrackBarScaChange(int Position, bool Force = false);
    void ApplyStock();
    void ShowStock();
    void UpdateSolidControls();
    void ShowGauge();
    void SetPlaying(bool Playing);
    void SetPlayRunning(bool Running);
    void StartPlay(const std::function<void()>& Play);

    std::unique_ptr<Ui::SimulationPage> ui;
    TSimulatore2D* FSim = nullptr;
    bool FPlaying = false;     // the controls show a play
    bool FPlayRunning = false; // a play this page started has not ended
    bool FWidthAndSolidAllowed = true;
    // The stock panel's edits: origin X, origin Y, top Z, size X, size Y, size Z.
    std::array<QLineEdit*, 6> FStockEdits{};
    std::array<QWidget*, 2> FStockGroups{};
};
