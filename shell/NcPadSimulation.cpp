#include "NcPadSimulation.h"

#include "NcTextEditSource.h"
#include "ShellSimulation.h"
#include "UnitLeggeGCode.h"
#include "UnitSimulatore.h"

#include <QPlainTextEdit>

void TNcPadSimulator::Start()
{
    Sim.LoadPost();
    Sim.Simulator().StartTextSim(Sim.Reader());
}

void TNcPadSimulator::End()
{
    Sim.Simulator().EndTextSim();
}

bool TNcPadSimulator::NeedsDialectWarning() const
{
    const TPostDialect dialect = Sim.Reader().Dialect;
    return dialect != pdISO && dialect != pdLASER && dialect != pdLathe;
}

void TNcPadSimulator::Play(const QPointer<QPlainTextEdit>& Text,
                           const std::function<void(const QString&)>& ShowZ)
{
    // The source answers as an empty text once the tab is closed under the play.
    TNcTextEditSource source(Text.data());
    source.OnCurrentZ = [ShowZ](const std::string& Z) { ShowZ(QString::fromStdString(Z)); };
    Sim.Simulator().PlayText(source);
}

void TNcPadSimulator::Step(QPlainTextEdit& Text)
{
    TNcTextEditSource source(&Text);
    Sim.Simulator().StepText(source);
}

void TNcPadSimulator::Rewind(QPlainTextEdit& Text)
{
    TNcTextEditSource source(&Text);
    Sim.Simulator().RewindText(source);
}

void TNcPadSimulator::Stop()
{
    Sim.Simulator().Stop();
}

bool TNcPadSimulator::Running() const
{
    return Sim.Simulator().Playing();
}

int TNcPadSimulator::SpeedLevel() const
{
    return Sim.Simulator().SpeedLevel;
}

void TNcPadSimulator::SetSpeed(int Level)
{
    Sim.Simulator().SetSpeed(Level);
}

bool TNcPadSimulator::LimitsValid() const
{
    return Sim.Simulator().LimitsValid;
}

TNcLimits TNcPadSimulator::Limits() const
{
    const TSimulatore2D& s = Sim.Simulator();
    return {s.MinX, s.MaxX, s.MinY, s.MaxY, s.MinZ, s.MaxZ};
}
