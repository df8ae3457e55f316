#pragma once
// The G-code editor's simulation toolbar on the program's simulator: the NC text of a tab played,
// stepped and rewound by the simulator's text simulation with the current post's reader.
#include "UnitNcPad.h"

class TShellSimulation;

class TNcPadSimulator : public TNcPadSimulation {
public:
    // Simulation is the program's and outlives this.
    explicit TNcPadSimulator(TShellSimulation& Simulation) : Sim(Simulation) {}

    void Start() override;
    void End() override;
    bool NeedsDialectWarning() const override;
    void Play(const QPointer<QPlainTextEdit>& Text,
              const std::function<void(const QString&)>& ShowZ) override;
    void Step(QPlainTextEdit& Text) override;
    void Rewind(QPlainTextEdit& Text) override;
    void Stop() override;
    bool Running() const override;
    int SpeedLevel() const override;
    void SetSpeed(int Level) override;
    bool LimitsValid() const override;
    TNcLimits Limits() const override;

private:
    TShellSimulation& Sim;
};
