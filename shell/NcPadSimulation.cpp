/*
 * Routes the G-code editor's play, step, rewind, stop and speed controls to the program's 2D
 * simulator, which reads the NC text of an editor tab through a text source. Start loads the
 * current post before text simulation begins, and End closes that simulation. Play and Step do
 * nothing while the post is refused; Rewind still runs. Play keeps its source in FSource so it
 * lasts the whole play, while Step and Rewind use a source that goes when the call returns.
 */
#include "NcPadSimulation.h"

#include "NcTextEditSource.h"
#include "ShellSimulation.h"
#include "UnitLeggeGCode.h"
#include "UnitSimulatore.h"

#include <QPlainTextEdit>

TNcPadSimulator::TNcPadSimulator(TShellSimulation& Simulation) : Sim(Simulation) {}

TNcPadSimulator::~TNcPadSimulator() = default;

void TNcPadSimulator::Start()
{
    Sim.LoadPost();
    if (!Sim.PostRefused())
        Sim.Simulator().StartTextSim(Sim.Reader());
}

void TNcPadSimulator::End()
{
    Sim.Simulator().EndTextSim();
}

bool TNcPadSimulator::NeedsDialectWarning() const
{
    const TPostDialect dialect = Sim.Reader().Dialect;
    // Only the ISO, laser and lathe dialects pass; any other reader dialect asks for the warning.
    return dialect != pdISO && dialect != pdLASER && dialect != pdLathe;
}

void TNcPadSimulator::Play(const QPointer<QPlainTextEdit>& Text,
                           const std::function<void(const QString&)>& ShowZ)
{
    // The source of a running play is the play's until its end.
    if (Running() || Sim.PostRefused())
        return;
    // The source answers as an empty text once the tab is closed under the play.
    FSource = std::make_unique<TNcTextEditSource>(Text.data());
    // ShowZ is copied into the handler, so the caller's function need not outlive the call.
    FSource->OnCurrentZ = [ShowZ](const std::string& Z) { ShowZ(QString::fromStdString(Z)); };
    // PlayEnded is read when the play ends, so a handler set after Play starts still runs.
    FSource->OnPlayEnded = [this] {
        if (PlayEnded)
            PlayEnded();
    };
    Sim.Simulator().PlayText(*FSource);
}

void TNcPadSimulator::Step(QPlainTextEdit& Text)
{
    if (Sim.PostRefused())
        return;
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
