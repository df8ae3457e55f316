// The interaction engine's rules: how view events reach a state, and how operations start, chain,
// nest, stop, abort and end, with a parameter that counts its own freeing.
#include "EditingFixture.h"

#include "CADExceptions.h"
#include "EnglishTexts.h"
#include "QVEntity.h"
#include "QVPrg2D.h"
#include "QVTasks.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Shared by the scripted states and the host callbacks: states add lines starting with "S", the
// callbacks add "start", "end", "stop" and "prompt" lines. Each test and each table case clears it
// before it runs.
std::vector<std::string> Log;

// What a scripted state does in its constructor and with its events.
struct TScript {
    // Runs at the end of the constructor and gets the NextState reference, so a script can name
    // the default state to end at once, or throw to refuse the parameter.
    std::function<void(TQV_00State&, TCADStateClass&)> Made;
    // Its result is the state's answer to the event; with no Event script set, OnEvent answers
    // false.
    std::function<bool(TQV_00State&, TCADPrgEvent, int32_t Key, TCADStateClass&)> Event;
    // Copied into CanBeSuspended before Made runs.
    bool Suspendable = true;
};

// Each N is its own class, so S1, S2 and S3 have distinct state classes and separate scripts.
template <int N> class TStep : public TQV_00State {
public:
    // One script per N, shared by every instance of that step. TEngine::SetUp resets all three, so
    // a change a case makes (such as Made = throwing) lasts only until the next SetUp.
    static inline TScript Script;

    TStep(TQV_00CADProg& CADPrg, TQV_00CADPrgParam* StateParam, TCADStateClass& NextState)
        : TQV_00State(CADPrg, StateParam, NextState)
    {
        CanBeSuspended = Script.Suspendable;
        // The engine reports this through OnDescriptionChanged, which is where the expected
        // "prompt step N" lines come from.
        SetDescription("step " + std::to_string(N));
        if (Script.Made)
            Script.Made(*this, NextState);
    }
    // Logs "S<N> e<event> b<button> s<shift> k<key>" as plain integers. For example, a right press
    // with ssRight held shows as "S1 e1 b2 s16 k0".
    bool OnEvent(TCADPrgEvent Event, TCADMouseButton Button, TShiftState Shift, int32_t Key,
                 TCADStateClass& NextState) override
    {
        // Appended piece by piece: g++ 12 warns falsely about a chain of + at -O2.
        Log.push_back(std::string("S")
                          .append(std::to_string(N))
                          .append(" e")
                          .append(std::to_string(Event))
                          .append(" b")
                          .append(std::to_string(Button))
                          .append(" s")
                          .append(std::to_string(Shift))
                          .append(" k")
                          .append(std::to_string(Key)));
        // The event is logged before the script runs, so a script that throws still leaves its
        // line.
        return Script.Event ? Script.Event(*this, Event, Key, NextState) : false;
    }
};

using S1 = TStep<1>;
using S2 = TStep<2>;
using S3 = TStep<3>;

// Gives the name a log line uses for a state class: "none" for null, "idle" for the program's
// default state, "other" for any class outside the three steps.
std::string NameOf(const TQV_00CADProg& Prog, TCADStateClass C)
{
    if (!C)
        return "none";
    if (C == Prog.DefaultState)
        return "idle";
    if (C == StateClass<S1>())
        return "S1";
    if (C == StateClass<S2>())
        return "S2";
    if (C == StateClass<S3>())
        return "S3";
    return "other";
}

// Counts how often parameters of the test are freed; ASan catches a second free of one.
struct TCountingParam : TQV_00CommonParam {
    // After goes to the base parameter. The chain tests read it back as AfterState, so
    // Param(StateClass<S2>()) sends ueDone from S1 on to S2.
    TCountingParam(int& Freed, TCADStateClass After = nullptr) : TQV_00CommonParam(After), Freed(Freed) {}
    // Each destruction adds one, so Freed counts every parameter freed. The cases compare it with
    // the number of parameters handed over.
    ~TCountingParam() override { ++Freed; }
    // Refers to the fixture's counter, so a parameter must not outlive the TEngine it was made by.
    int& Freed;
};

// Leaves on ueDone (for AfterState or the end), cancels on ueCancel, throws on ueRotateChanged.
bool UserCodes(TQV_00State& S, TCADPrgEvent E, int32_t Key, TCADStateClass& Next)
{
    // Events other than user-defined ones are left unhandled.
    if (E != ceUserDefined)
        return false;
    if (Key == ueDone) {
        // An AfterState equal to the state's own class counts as none, so the state does not
        // restart itself. With After = S2: in S1 Next becomes S2, in S2 it becomes the default
        // state and the operation ends.
        const bool after = S.Param && S.Param->AfterState && S.Param->AfterState != S.Class();
        Next = after ? S.Param->AfterState : S.CADPrg.DefaultState;
        return true;
    }
    if (Key == ueCancel) {
        // The nested-task case expects this call to leave a borrowed parameter alone (Freed stays
        // 0).
        S.FreeParam();
        Next = S.CADPrg.DefaultState;
        return true;
    }
    // The tests use this throw as a failing state: the engine ends the operation and reports
    // "end", not "stop".
    if (Key == ueRotateChanged)
        throw std::runtime_error("state failed");
    return false;
}

struct TEngine : TEditingFixture {
    // Reset by each table case, so it counts only that case's parameters.
    int Freed = 0;

    void SetUp() override
    {
        TEditingFixture::SetUp();
        Log.clear();
        // Every step starts with no constructor script, the shared user-code handler and
        // suspension allowed.
        S1::Script = {nullptr, UserCodes, true};
        S2::Script = {nullptr, UserCodes, true};
        S3::Script = {nullptr, UserCodes, true};
        Prog.OnStartOperation = [this](TQV_00CADProg& P, TCADStateClass Op, TQV_00CADPrgParam*) {
            Log.push_back("start " + NameOf(P, Op));
        };
        Prog.OnEndOperation = [this](TQV_00CADProg& P, TCADStateClass Op, TQV_00CADPrgParam*) {
            Log.push_back("end " + NameOf(P, Op));
        };
        Prog.OnStopOperation = [this](TQV_00CADProg& P, TCADStateClass Op, TQV_00CADPrgParam* Param) {
            // The expected logs show plain "stop S1", which holds only if stop fires with no
            // parameter and after OperationRunning has gone false.
            Log.push_back("stop " + NameOf(P, Op) + (Param ? " with param" : "") +
                          (P.OperationRunning ? " while running" : ""));
        };
        // Only non-empty descriptions are logged.
        Prog.OnDescriptionChanged = [](TQV_00State& S) {
            if (!S.Description.empty())
                Log.push_back("prompt " + S.Description);
        };
    }

    // The caller owns the result until it hands it to a start call, which then owns it.
    std::unique_ptr<TCountingParam> Param(TCADStateClass After = nullptr)
    {
        return std::make_unique<TCountingParam>(Freed, After);
    }
    std::string Current() const
    {
        // "none" when the program has no current state.
        return NameOf(Prog, Prog.CurrentState() ? Prog.CurrentState()->Class() : nullptr);
    }
};

// ---- how the view's events reach the state ----

TEST_F(TEngine, ViewEventsReachTheStateAsTheWindowProcedureSendsThem)
{
    using K = TViewPortInput;
    struct TIn {
        K::TKind Kind;
        TMouseButton Button;
        TShiftState Shift;
        int32_t Key;
    };
    struct TCase {
        const char* Name;
        std::vector<TIn> Inputs;
        std::vector<std::string> Events;
    };
    // Each expected line follows from the case's inputs. The double click yields e3 with no
    // button, then a press whose shift is ssLeft|ssDouble (s72). A move reports the first held
    // button in the order left, right, middle, or b0 when none is held. A key held (65) rides on
    // the following mouse events until its KeyUp (e5). Middle-button input reaches no state. A
    // paint is e6.
    const std::vector<TCase> cases = {
        {"a left double click is a double click, then a press",
         {{K::MouseDown, mbLeft, ssLeft, 0},
          {K::MouseUp, mbLeft, 0, 0},
          {K::DblClick, mbLeft, ssLeft | ssDouble, 0},
          {K::MouseUp, mbLeft, 0, 0}},
         {"S1 e1 b1 s8 k0", "S1 e2 b1 s0 k0", "S1 e3 b0 s0 k0", "S1 e1 b1 s72 k0", "S1 e2 b1 s0 k0"}},
        {"a right press and release",
         {{K::MouseDown, mbRight, ssRight, 0}, {K::MouseUp, mbRight, 0, 0}},
         {"S1 e1 b2 s16 k0", "S1 e2 b2 s0 k0"}},
        {"a move reports the button held, left before right before middle",
         {{K::MouseMove, mbLeft, ssLeft | ssRight, 0},
          {K::MouseMove, mbLeft, ssRight | ssMiddle, 0},
          {K::MouseMove, mbLeft, ssMiddle, 0},
          {K::MouseMove, mbLeft, ssShift, 0}},
         {"S1 e0 b1 s24 k0", "S1 e0 b2 s48 k0", "S1 e0 b3 s32 k0", "S1 e0 b0 s1 k0"}},
        {"a key held is carried on the mouse events until released",
         {{K::KeyDown, mbLeft, ssLeft, 65},
          {K::MouseMove, mbLeft, ssLeft, 0},
          {K::MouseDown, mbRight, ssLeft | ssRight, 0},
          {K::KeyUp, mbLeft, 0, 65},
          {K::MouseMove, mbLeft, 0, 0}},
         {"S1 e4 b1 s8 k65", "S1 e0 b1 s8 k65", "S1 e1 b2 s24 k65", "S1 e5 b0 s0 k65", "S1 e0 b0 s0 k0"}},
        {"the middle button makes no state event",
         {{K::MouseDown, mbMiddle, ssMiddle, 0},
          {K::DblClick, mbMiddle, ssMiddle, 0},
          {K::MouseUp, mbMiddle, 0, 0}},
         {}},
        {"a frame of the view is a paint", {{K::Paint, mbLeft, 0, 0}}, {"S1 e6 b0 s0 k0"}},
    };
    // Each case starts S1 without a parameter, clears the start and prompt lines, and stops S1
    // afterwards, so the cases do not leak into one another.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Prog.StartOperation(StateClass<S1>(), nullptr);
        Log.clear();
        for (const TIn& in : c.Inputs)
            Input(in.Kind, {5, 5}, in.Button, in.Shift, in.Key);
        EXPECT_EQ(Log, c.Events);
        Prog.StopOperation();
    }
}

TEST_F(TEngine, LockedEventsAreDropped)
{
    Prog.StartOperation(StateClass<S1>(), nullptr);
    Log.clear();
    // Set directly, standing for whatever locked the events; both the view move and the user event
    // below are dropped.
    Prog.EventsLocked = true;
    Move(1, 1);
    Prog.SendUserEvent(ueDone);
    EXPECT_TRUE(Log.empty());
    EXPECT_EQ(Current(), "S1");
    // An abort, whatever locked them, leaves events flowing again.
    Prog.AbortOperation();
    EXPECT_FALSE(Prog.EventsLocked);
}

// ---- operations: chains, nesting, stop, abort; every parameter freed exactly once ----

TEST_F(TEngine, EveryPathFreesTheParameterOnce)
{
    struct TCase {
        const char* Name;
        std::function<void(TEngine&)> Run;
        std::vector<std::string> Log; // the host's events and the prompts shown
        int Freed;                    // parameters freed by the end of Run
    };
    // A constructor throwing ECADCoreException stands for a state that refuses its parameter.
    const auto throwing = [](TQV_00State&, TCADStateClass&) {
        throw ECADCoreException("TStep: Invalid param");
    };
    const std::vector<TCase> cases = {
        {"a task hands its parameter on and the last state frees it",
         [](TEngine& t) {
             // The first ueDone moves to S2 and passes the parameter on unfreed (Freed 0). The
             // second reaches S2, whose AfterState is itself, so the operation ends and the
             // parameter is freed once.
             t.Prog.StartOperation(StateClass<S1>(), t.Param(StateClass<S2>()));
             t.Prog.SendUserEvent(ueDone);
             EXPECT_EQ(t.Freed, 0);
             t.Prog.SendUserEvent(ueDone);
         },
         {"start S1", "prompt step 1", "prompt step 2", "start idle", "end S1"},
         1},
        {"a one-shot tool ends in its constructor",
         [](TEngine& t) {
             S1::Script.Made = [](TQV_00State& s, TCADStateClass& next) {
                 s.FreeParam();
                 // The operation ends inside StartOperation, before any event arrives.
                 next = s.CADPrg.DefaultState;
             };
             t.Prog.StartOperation(StateClass<S1>(), t.Param());
         },
         {"start S1", "prompt step 1", "start idle", "end S1"},
         1},
        {"a state that names the default state in its constructor ends at once",
         [](TEngine& t) {
             // No FreeParam here, yet the expected count is 1: the engine frees what the state
             // left.
             S1::Script.Made = [](TQV_00State& s, TCADStateClass& next) { next = s.CADPrg.DefaultState; };
             t.Prog.StartOperation(StateClass<S1>(), t.Param());
         },
         {"start S1", "prompt step 1", "start idle", "end S1"},
         1},
        {"a state that refuses its parameter ends the operation",
         [&](TEngine& t) {
             S1::Script.Made = throwing;
             t.Prog.StartOperation(StateClass<S1>(), t.Param());
         },
         {"start S1", "prompt step 1", "start idle", "end S1"},
         1},
        {"a failing state later in the chain ends the operation",
         [&](TEngine& t) {
             // S2 fails after S1 handed it the parameter; that parameter is still freed exactly
             // once.
             S2::Script.Made = throwing;
             t.Prog.StartOperation(StateClass<S1>(), t.Param(StateClass<S2>()));
             t.Prog.SendUserEvent(ueDone);
         },
         {"start S1", "prompt step 1", "prompt step 2", "start idle", "end S1"},
         1},
        {"cancel frees the parameter in the state",
         [](TEngine& t) {
             t.Prog.StartOperation(StateClass<S1>(), t.Param());
             t.Prog.SendUserEvent(ueCancel);
         },
         {"start S1", "prompt step 1", "start idle", "end S1"},
         1},
        {"stop fires once the idle state is back",
         [](TEngine& t) {
             t.Prog.StartOperation(StateClass<S1>(), t.Param());
             // The expected log puts "start idle" before "stop S1": the stop is reported after the
             // idle state is back.
             t.Prog.StopOperation();
         },
         {"start S1", "prompt step 1", "start idle", "stop S1"},
         1},
        {"a new operation stops the running one",
         [](TEngine& t) {
             t.Prog.StartOperation(StateClass<S1>(), t.Param());
             // Starting S2 stops S1 first ("stop S1" comes before "start S2"), and each start's
             // parameter is freed.
             t.Prog.StartOperation(StateClass<S2>(), t.Param());
             t.Prog.StopOperation();
         },
         {"start S1", "prompt step 1", "start idle", "stop S1", "start S2", "prompt step 2", "start idle",
          "stop S2"},
         2},
        {"an exception of a state aborts the operation",
         [](TEngine& t) {
             t.Prog.StartOperation(StateClass<S1>(), t.Param());
             t.Prog.SendUserEvent(ueRotateChanged);
         },
         {"start S1", "prompt step 1", "start idle", "end S1"},
         1},
        {"a nested task borrows the suspended task's parameter and gives it back",
         [](TEngine& t) {
             t.Prog.StartOperation(StateClass<S1>(), t.Param());
             // A nested start with no parameter borrows the suspended task's own. No "start" line
             // is logged for it; its prompt shows, then S1's prompt again on resume.
             EXPECT_TRUE(t.Prog.StartNestedOperation(StateClass<S3>()));
             EXPECT_EQ(t.Prog.CurrentState()->Param, t.Prog.SuspendedState()->Param);
             t.Prog.SendUserEvent(ueCancel); // frees nothing it does not own
             EXPECT_EQ(t.Freed, 0);
             EXPECT_EQ(t.Current(), "S1");
             t.Prog.SendUserEvent(ueDone);
         },
         {"start S1", "prompt step 1", "prompt step 3", "prompt step 1", "start idle", "end S1"},
         1},
        {"a nested task frees its own parameter when it ends",
         [](TEngine& t) {
             t.Prog.StartOperation(StateClass<S1>(), t.Param());
             // The nested task's own parameter is freed when it ends (Freed 1), and the suspended
             // task's is freed only when S1 ends.
             t.Prog.StartNestedOperation(StateClass<S3>(), t.Param());
             t.Prog.SendUserEvent(ueDone);
             EXPECT_EQ(t.Freed, 1);
             t.Prog.SendUserEvent(ueDone);
         },
         {"start S1", "prompt step 1", "prompt step 3", "prompt step 1", "start idle", "end S1"},
         2},
        {"stopping a nested task resumes the suspended one",
         [](TEngine& t) {
             t.Prog.StartOperation(StateClass<S1>(), t.Param());
             t.Prog.StartNestedOperation(StateClass<S3>(), t.Param());
             // Stopping the nested task resumes S1 rather than ending everything; the second stop
             // ends S1.
             t.Prog.StopOperation();
             EXPECT_EQ(t.Current(), "S1");
             EXPECT_EQ(t.Freed, 1);
             t.Prog.StopOperation();
         },
         {"start S1", "prompt step 1", "prompt step 3", "prompt step 1", "start idle", "stop S1"},
         2},
        {"aborting a nested task resumes the suspended one",
         [](TEngine& t) {
             t.Prog.StartOperation(StateClass<S1>(), t.Param());
             t.Prog.StartNestedOperation(StateClass<S3>());
             // The throw inside S3 resumes S1 and clears IsSuspended. The abort then ends S1,
             // hence "end S1".
             t.Prog.SendUserEvent(ueRotateChanged);
             EXPECT_EQ(t.Current(), "S1");
             EXPECT_FALSE(t.Prog.IsSuspended);
             t.Prog.AbortOperation();
         },
         {"start S1", "prompt step 1", "prompt step 3", "prompt step 1", "start idle", "end S1"},
         1},
        {"a nested task that refuses its parameter resumes the suspended one",
         [&](TEngine& t) {
             S3::Script.Made = throwing;
             t.Prog.StartOperation(StateClass<S1>(), t.Param());
             // S3 refuses in its constructor, so S1 resumes at once and S3's parameter is freed
             // (Freed 1).
             t.Prog.StartNestedOperation(StateClass<S3>(), t.Param());
             EXPECT_EQ(t.Current(), "S1");
             EXPECT_EQ(t.Freed, 1);
             t.Prog.StopOperation();
         },
         {"start S1", "prompt step 1", "prompt step 3", "prompt step 1", "start idle", "stop S1"},
         2},
        {"no start while suspended, and the refused parameter is freed",
         [](TEngine& t) {
             t.Prog.StartOperation(StateClass<S1>(), t.Param());
             t.Prog.StartNestedOperation(StateClass<S3>());
             // While S3 runs nested, both starts fail and free their parameters at once (Freed 2).
             // The two stops then resume S1 and stop it, which brings the total to 3.
             EXPECT_FALSE(t.Prog.StartOperation(StateClass<S2>(), t.Param()));
             EXPECT_FALSE(t.Prog.StartNestedOperation(StateClass<S2>(), t.Param()));
             EXPECT_EQ(t.Freed, 2);
             EXPECT_EQ(t.Current(), "S3");
             t.Prog.StopOperation();
             t.Prog.StopOperation();
         },
         {"start S1", "prompt step 1", "prompt step 3", "prompt step 1", "start idle", "stop S1"},
         3},
        {"a task that cannot be suspended refuses a nested one",
         [](TEngine& t) {
             // Only S1 is marked unsuspendable; S2 keeps the default. The nested start still fails
             // in S2, and its refused parameter is freed.
             S1::Script.Suspendable = false;
             t.Prog.StartOperation(StateClass<S1>(), t.Param(StateClass<S2>()));
             t.Prog.SendUserEvent(ueDone); // the first state's flag passes down the chain
             EXPECT_FALSE(t.Prog.StartNestedOperation(StateClass<S3>(), t.Param()));
             t.Prog.StopOperation();
         },
         {"start S1", "prompt step 1", "prompt step 2", "start idle", "stop S1"},
         2},
        {"a nested start with nothing running is an ordinary start",
         [](TEngine& t) {
             // Returns false because nothing was suspended, yet S3 runs as an ordinary operation
             // ("start S3").
             EXPECT_FALSE(t.Prog.StartNestedOperation(StateClass<S3>(), t.Param()));
             EXPECT_TRUE(t.Prog.OperationRunning);
             t.Prog.SendUserEvent(ueDone);
         },
         {"start S3", "prompt step 3", "start idle", "end S3"},
         1},
        {"the idle state refuses a parameter",
         [](TEngine& t) { t.Prog.StartOperation(t.Prog.DefaultState, t.Param()); },
         {"start idle"},
         1},
    };
    // SetUp runs again per case to reset the scripts, the view and the host callbacks.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        SetUp();
        Freed = 0;
        Log.clear();
        c.Run(*this);
        // The host's view of it: the events the states got are left out.
        std::erase_if(Log, [](const std::string& l) { return l[0] == 'S'; });
        EXPECT_EQ(Log, c.Log);
        EXPECT_EQ(Freed, c.Freed);
        // Whatever the path, each case must leave the program idle with nothing running or
        // suspended.
        EXPECT_EQ(Current(), "idle");
        EXPECT_FALSE(Prog.OperationRunning);
        EXPECT_FALSE(Prog.IsSuspended);
        EXPECT_EQ(Prog.SuspendedState(), nullptr);
    }
}

TEST_F(TEngine, AProgramGoingAwayFreesBothParameters)
{
    {
        // A separate program on the same view; destroying it with a nested task running frees both
        // the suspended and the nested parameter.
        TQV_00Prog prog;
        prog.SetViewPort(&View);
        prog.StartOperation(StateClass<S1>(), Param());
        prog.StartNestedOperation(StateClass<S3>(), Param());
    }
    EXPECT_EQ(Freed, 2);
}

TEST_F(TEngine, UserEventsNeedAView)
{
    Prog.StartOperation(StateClass<S1>(), nullptr);
    // With no viewport, both user events and CAD events are dropped.
    Prog.SetViewPort(nullptr);
    Log.clear();
    Prog.SendUserEvent(ueDone);
    Prog.SendCADEvent(ceMouseDown, mbLeft, 0, 0);
    EXPECT_TRUE(Log.empty());
    Prog.SetViewPort(&View);
    // Once the view is back, the event reaches the state with its button, shift and key as given.
    Prog.SendCADEvent(ceMouseDown, mbRight, ssShift, 7);
    EXPECT_EQ(Log, (std::vector<std::string>{"S1 e1 b2 s1 k7"}));
}

TEST_F(TEngine, ARepaintAsksForOneRebuildWhenTheOperationEnds)
{
    // The single line gives the rebuilt group a known size of 1.
    Drawing.AddObject(-1, std::make_unique<TLine2D>(-1, TPoint2D{0, 0, 1}, TPoint2D{1, 1, 1}));
    Prog.StartOperation(StateClass<S1>(), nullptr);
    Prog.RepaintAfterOperation();
    // Empties the group, so a count of 1 afterwards shows exactly one rebuild happened at the end
    // of the operation.
    View.DrawingGroup->DeleteChildren();
    Prog.SendUserEvent(ueDone);
    EXPECT_FALSE(Prog.RepaintPending);
    EXPECT_EQ(View.DrawingGroup->Count(), 1);
}

} // namespace

// ---- the end of an operation is final before the host hears of it ----

TEST_F(TEngine, TheHostHearsOfTheEndOnceTheIdleStateIsBack)
{
    // The host hides the tool window on the end, and the hide cancels whatever runs: that cancel
    // must meet the idle state, not the state that has just finished (which would end again, and
    // again, for a state that leaves on every cancel).
    int ends = 0;
    // Records the ended class, the running flag and the current state as the callback sees them.
    std::vector<std::string> seen;
    Prog.OnEndOperation = [&](TQV_00CADProg& P, TCADStateClass Op, TQV_00CADPrgParam*) {
        ++ends;
        seen.push_back(NameOf(P, Op) + (P.OperationRunning ? " running" : " idle") + " in " + Current());
        // The cancel sent from inside the callback must reach the idle state. Reaching S1 again
        // would end a second time, so ends must stay 1.
        P.SendUserEvent(ueCancel);
    };
    struct TCase {
        const char* Name;
        std::function<void(TEngine&)> End;
    };
    const std::vector<TCase> cases = {
        {"done", [](TEngine& t) { t.Prog.SendUserEvent(ueDone); }},
        {"cancel", [](TEngine& t) { t.Prog.SendUserEvent(ueCancel); }},
        {"a failing event", [](TEngine& t) { t.Prog.SendUserEvent(ueRotateChanged); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ends = 0;
        seen.clear();
        Prog.StartOperation(StateClass<S1>(), Param());
        c.End(*this);
        EXPECT_EQ(ends, 1);
        EXPECT_EQ(seen, std::vector<std::string>{"S1 idle in idle"});
        EXPECT_FALSE(Prog.OperationRunning);
    }
    // One parameter per case, each freed once.
    EXPECT_EQ(Freed, 3);
}

TEST_F(TEngine, FailuresReachTheHostAfterTheWayBack)
{
    std::vector<std::string> failures;
    // The exception is rethrown only to read its message; the running flag recorded next to it
    // shows every failure arrives after the program is idle again.
    Prog.OnFailure = [&](std::exception_ptr E) {
        try {
            std::rethrow_exception(E);
        } catch (const std::exception& e) {
            failures.push_back(std::string(e.what()) + (Prog.OperationRunning ? " running" : " idle"));
        }
    };
    S2::Script.Made = [](TQV_00State&, TCADStateClass&) { throw ECADCoreException("TStep: Invalid param"); };
    // A constructor that fails, first or later in the chain; a user event that fails.
    Prog.StartOperation(StateClass<S2>(), Param());
    Prog.StartOperation(StateClass<S1>(), Param(StateClass<S2>()));
    // Fails at S2, the second state of the chain.
    Prog.SendUserEvent(ueDone);
    Prog.StartOperation(StateClass<S1>(), Param());
    // Fails in an event rather than a constructor.
    Prog.SendUserEvent(ueRotateChanged);
    EXPECT_EQ(failures, (std::vector<std::string>{"TStep: Invalid param idle", "TStep: Invalid param idle",
                                                  "state failed idle"}));
    EXPECT_EQ(Freed, 3);
}

// A tool's refusal reaches the host once, its texts one line each in the language file's words;
// without a host nobody hears of it.
TEST(ToolRefusal, TheHostHearsItsTextsLineByLine)
{
    // Supplies the words that the keys 431 and 432 resolve to in this test.
    TEnglishTexts english;
    TQV_00Prog prog;
    // Refused before OnRefusal is set, so it is heard by nobody; only the second refusal appears
    // in heard.
    prog.Refuse({{"431"}, TMsgIcon::Warning});
    std::vector<std::string> heard;
    prog.OnRefusal = [&](const TToolRefusal& R) {
        heard.push_back(RefusalText(R));
        EXPECT_EQ(R.Icon, TMsgIcon::Warning);
    };
    // Two keys give two lines joined by a newline.
    prog.Refuse({{"431", "432"}, TMsgIcon::Warning});
    EXPECT_EQ(heard, std::vector<std::string>{"This command does not work on the selected object.\n"
                                              "Select lines, arcs or circles."});
}
