#pragma once
// The G-code editor's simulation toolbar on the program's simulator: the NC text of a tab played,
// stepped and rewound by the simulator's text simulation with the current post's reader.
#include "UnitNcPad.h"

#include <memory>

class TNcTextEditSource;
class TShellSimulation;

class TNcPadSimulator : public TNcPadSimulation {
public:
    // Simulation is the program's; it goes first at the program's end, ending a play that runs,
    // so a play never outlives the text source kept here.
    explicit TNcPadSimulator(TShellSimulation& Simulation);
    ~TNcPadSimulator() override;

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
    std::unique_ptr<TNcTextEditSource> FSource; // the text of the last play
};
