#pragma once
// Reads a G-code program back with two independent interpreters, so a test checks what a
// controller would do with our output rather than the text we meant to write:
// - rs274, the standalone interpreter of a real controller: it refuses what a machine would
//   refuse, and lists the canonical moves (end points, arc centres and turns, feeds, cycles expanded);
// - gcode-toolpath (npm), a lenient reader of the same dialect, for a second opinion on the moves.
// scripts/install-peers fetches both into <build>/peers. A missing peer fails the test that asks
// for it; it is never skipped.
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

struct TGcodeMove {
    enum class TKind { Rapid, Line, Arc };
    TKind Kind = TKind::Line;
    std::array<double, 3> End{};    // x, y, z
    std::array<double, 3> Centre{}; // arcs: the centre; along the arc's axis it is the end's value
    int Direction = 0;              // arcs: +1 counter-clockwise (G3), -1 clockwise (G2)
    double Feed = 0;                // the feed in force (0 for rapid moves)
    double A = 0;                   // the rotary axis (rs274 only)
    // rs274 only: the spindle and coolant in force during the move.
    double Speed = 0;
    int Spindle = 0; // +1 clockwise, -1 counter-clockwise, 0 stopped
    bool Flood = false;
    // rs274 only: the mist (a laser's gas) and the analog output (its gas value) in force, and
    // the seconds dwelt since the move before.
    bool Mist = false;
    double Aux = 0;
    double DwellBefore = 0;
};

struct TPeerReading {
    bool Accepted = false;
    std::string Error; // what the peer said when it refused the program
    std::vector<TGcodeMove> Moves;
    // rs274 only: times the spindle was started one way while it turned the other.
    int ReversedWhileTurning = 0;
};

// How arc centres are written: relative to the start (G91.1, the default) or absolute (G90.1).
enum class TArcCentres { Relative, Absolute };

namespace gcode_peers {

inline std::string Folder()
{
    return RASTREL_PEERS_DIR;
}

inline std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs argv with stdout and stderr sent to files and HOME set to `home` (rs274 keeps a tool
// cache there, which parallel tests must not share); returns the exit code, or -1.
inline int Run(const std::vector<std::string>& argv, const std::string& out, const std::string& err,
               const std::string& home)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("HOME=", 0) != 0)
            env.emplace_back(*e);
    env.push_back("HOME=" + home);
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = argv;
    std::vector<char*> argp;
    for (auto& a : args)
        argp.push_back(a.data());
    argp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// The program with G90.1 declared, after a leading '%' line if there is one.
inline std::string WithArcCentres(const std::string& program, TArcCentres centres)
{
    if (centres == TArcCentres::Relative)
        return program;
    const size_t first = program.find_first_not_of(" \t\r\n");
    if (first != std::string::npos && program[first] == '%') {
        const size_t eol = program.find('\n', first);
        if (eol == std::string::npos)
            return program + "\nG90.1\n";
        return program.substr(0, eol + 1) + "G90.1\n" + program.substr(eol + 1);
    }
    return "G90.1\n" + program;
}

inline std::vector<double> Numbers(const std::string& list)
{
    std::vector<double> values;
    std::istringstream in(list);
    std::string item;
    while (std::getline(in, item, ','))
        values.push_back(std::strtod(item.c_str(), nullptr));
    return values;
}

// Turns rs274's list of canonical calls into moves.
inline std::vector<TGcodeMove> ParseCanonical(const std::string& text, int* reversedWhileTurning = nullptr)
{
    std::vector<TGcodeMove> moves;
    std::istringstream in(text);
    std::string line;
    double feed = 0;
    double speed = 0;
    int spindle = 0;
    bool flood = false;
    bool mist = false;
    double aux = 0;
    double dwelt = 0;
    const auto start = [&](int direction) {
        if (spindle == -direction && reversedWhileTurning)
            ++*reversedWhileTurning;
        spindle = direction;
    };
    // A move of that kind with the machine's state as it stands, and the dwell since the last move.
    const auto stateMove = [&](TGcodeMove::TKind kind) {
        TGcodeMove move;
        move.Kind = kind;
        move.Speed = speed;
        move.Spindle = spindle;
        move.Flood = flood;
        move.Mist = mist;
        move.Aux = aux;
        move.DwellBefore = dwelt;
        dwelt = 0;
        return move;
    };
    char plane = 'Z'; // the arcs' axis: Z for XY, Y for XZ, X for YZ
    while (std::getline(in, line)) {
        const size_t open = line.find('(');
        const size_t close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open)
            continue;
        const size_t nameStart = line.find_last_of(' ', open) + 1;
        const std::string name = line.substr(nameStart, open - nameStart);
        const std::string args = line.substr(open + 1, close - open - 1);
        if (name == "SELECT_PLANE") {
            plane = args.find("XZ") != std::string::npos   ? 'Y'
                    : args.find("YZ") != std::string::npos ? 'X'
                                                           : 'Z';
        } else if (name == "SET_FEED_RATE") {
            feed = std::strtod(args.c_str(), nullptr);
        } else if (name == "SET_SPINDLE_SPEED") {
            const auto v = Numbers(args);
            speed = v.empty() ? 0 : v.back();
        } else if (name == "START_SPINDLE_CLOCKWISE") {
            start(1);
        } else if (name == "START_SPINDLE_COUNTERCLOCKWISE") {
            start(-1);
        } else if (name == "STOP_SPINDLE_TURNING") {
            spindle = 0;
        } else if (name == "FLOOD_ON") {
            flood = true;
        } else if (name == "FLOOD_OFF") {
            flood = false;
        } else if (name == "MIST_ON") {
            mist = true;
        } else if (name == "MIST_OFF") {
            mist = false;
        } else if (name == "SET_AUX_OUTPUT_VALUE") {
            const auto v = Numbers(args);
            aux = v.empty() ? 0 : v.back();
        } else if (name == "DWELL") {
            dwelt += std::strtod(args.c_str(), nullptr);
        } else if (name == "STRAIGHT_TRAVERSE" || name == "STRAIGHT_FEED") {
            const auto v = Numbers(args);
            if (v.size() < 4)
                continue;
            TGcodeMove move =
                stateMove(name == "STRAIGHT_FEED" ? TGcodeMove::TKind::Line : TGcodeMove::TKind::Rapid);
            move.End = {v[0], v[1], v[2]};
            move.A = v[3];
            move.Feed = move.Kind == TGcodeMove::TKind::Line ? feed : 0;
            moves.push_back(move);
        } else if (name == "ARC_FEED") {
            // first end, second end, first centre, second centre, turns, axis end, a, ...
            const auto v = Numbers(args);
            if (v.size() < 7)
                continue;
            TGcodeMove move = stateMove(TGcodeMove::TKind::Arc);
            move.Direction = v[4] > 0 ? 1 : -1;
            move.Feed = feed;
            move.A = v[6];
            if (plane == 'Z') {
                move.End = {v[0], v[1], v[5]};
                move.Centre = {v[2], v[3], v[5]};
            } else if (plane == 'Y') { // first Z, second X
                move.End = {v[1], v[5], v[0]};
                move.Centre = {v[3], v[5], v[2]};
            } else { // first Y, second Z
                move.End = {v[5], v[0], v[1]};
                move.Centre = {v[5], v[2], v[3]};
            }
            moves.push_back(move);
        }
    }
    return moves;
}

// Turns the node script's lines into moves.
inline std::vector<TGcodeMove> ParseToolpath(const std::string& text)
{
    std::vector<TGcodeMove> moves;
    std::istringstream in(text);
    std::string code;
    while (in >> code) {
        TGcodeMove move;
        auto& e = move.End;
        auto& c = move.Centre;
        if (code == "G0") {
            move.Kind = TGcodeMove::TKind::Rapid;
            in >> e[0] >> e[1] >> e[2];
        } else if (code == "G1") {
            in >> e[0] >> e[1] >> e[2] >> move.Feed;
        } else {
            move.Kind = TGcodeMove::TKind::Arc;
            move.Direction = code == "G3" ? 1 : -1;
            in >> e[0] >> e[1] >> e[2] >> c[0] >> c[1] >> c[2] >> move.Feed;
        }
        moves.push_back(move);
    }
    return moves;
}

inline std::string Trimmed(std::string s)
{
    // rs274 announces every run on its own line; that is not part of an error.
    const std::string noise = "executing";
    for (size_t at; (at = s.find(noise)) != std::string::npos;)
        s.erase(at, noise.size());
    const size_t first = s.find_first_not_of(" \r\n");
    const size_t last = s.find_last_not_of(" \r\n");
    return first == std::string::npos ? std::string() : s.substr(first, last - first + 1);
}

} // namespace gcode_peers

// The canonical moves rs274 makes of `program`, or its refusal.
inline TPeerReading ReadWithRs274(const std::string& program, TArcCentres centres = TArcCentres::Relative)
{
    TPeerReading reading;
    const std::string rs274 = gcode_peers::Folder() + "/bin/rs274";
    if (!std::filesystem::exists(rs274)) {
        ADD_FAILURE() << rs274 << " is missing: run scripts/install-peers " << RASTREL_BUILD_DIR;
        reading.Error = "rs274 is missing";
        return reading;
    }
    TTempFolder folder;
    const std::string dir = folder.Path();
    std::ofstream(dir + "/program.ngc", std::ios::binary) << gcode_peers::WithArcCentres(program, centres);
    // It runs no program without a tool table; two tools let a program change the tool.
    std::ofstream(dir + "/tool.tbl") << "T1 P1 D6 ;\nT2 P2 D6 ;\n";
    const int code =
        gcode_peers::Run({rs274, "-t", dir + "/tool.tbl", "-g", dir + "/program.ngc", dir + "/moves.txt"},
                         dir + "/stdout.txt", dir + "/stderr.txt", dir);
    reading.Accepted = code == 0;
    reading.Moves = gcode_peers::ParseCanonical(gcode_peers::ReadWhole(dir + "/moves.txt"),
                                                &reading.ReversedWhileTurning);
    if (!reading.Accepted) {
        reading.Error = gcode_peers::Trimmed(gcode_peers::ReadWhole(dir + "/stderr.txt") +
                                             gcode_peers::ReadWhole(dir + "/stdout.txt"));
        if (reading.Error.empty())
            reading.Error = "rs274 ended with code " + std::to_string(code);
    }
    return reading;
}

// The moves gcode-toolpath makes of `program`. It refuses nothing; Accepted says that it ran.
inline TPeerReading ReadWithGcodeToolpath(const std::string& program,
                                          TArcCentres centres = TArcCentres::Relative)
{
    TPeerReading reading;
    const std::string modules = gcode_peers::Folder() + "/npm/node_modules";
    if (!std::filesystem::exists(modules + "/gcode-toolpath")) {
        ADD_FAILURE() << modules << "/gcode-toolpath is missing: run scripts/install-peers "
                      << RASTREL_BUILD_DIR;
        reading.Error = "gcode-toolpath is missing";
        return reading;
    }
    TTempFolder folder;
    const std::string dir = folder.Path();
    std::ofstream(dir + "/program.ngc", std::ios::binary) << gcode_peers::WithArcCentres(program, centres);
    const int code =
        gcode_peers::Run({"node", std::string(RASTREL_TEST_SUPPORT_DIR) + "/gcode-toolpath-moves.js", modules,
                          dir + "/program.ngc"},
                         dir + "/moves.txt", dir + "/stderr.txt", dir);
    reading.Accepted = code == 0;
    if (!reading.Accepted) {
        reading.Error = gcode_peers::Trimmed(gcode_peers::ReadWhole(dir + "/stderr.txt"));
        if (reading.Error.empty())
            reading.Error = "node ended with code " + std::to_string(code);
        return reading;
    }
    reading.Moves = gcode_peers::ParseToolpath(gcode_peers::ReadWhole(dir + "/moves.txt"));
    return reading;
}

// Passes when both lists hold the same kinds of move in the same order, with end points and arc
// centres within `tolerance`, the same arc directions and (where `compareFeeds`) the same feeds.
inline testing::AssertionResult SameMoves(const std::vector<TGcodeMove>& expected,
                                          const std::vector<TGcodeMove>& actual, double tolerance,
                                          bool compareFeeds = true)
{
    const auto point = [](const std::array<double, 3>& p) {
        std::ostringstream s;
        s << '(' << p[0] << ", " << p[1] << ", " << p[2] << ')';
        return s.str();
    };
    const auto near = [tolerance](const std::array<double, 3>& a, const std::array<double, 3>& b) {
        for (int i = 0; i < 3; ++i)
            if (!(std::fabs(a[i] - b[i]) <= tolerance))
                return false;
        return true;
    };
    for (size_t i = 0; i < expected.size() && i < actual.size(); ++i) {
        const TGcodeMove& e = expected[i];
        const TGcodeMove& a = actual[i];
        const std::string where = "move " + std::to_string(i + 1) + ": ";
        if (e.Kind != a.Kind)
            return testing::AssertionFailure()
                   << where << "kind " << int(a.Kind) << ", expected " << int(e.Kind);
        if (!near(e.End, a.End))
            return testing::AssertionFailure()
                   << where << "ends at " << point(a.End) << ", expected " << point(e.End);
        if (e.Kind == TGcodeMove::TKind::Arc && !near(e.Centre, a.Centre))
            return testing::AssertionFailure()
                   << where << "centre " << point(a.Centre) << ", expected " << point(e.Centre);
        if (e.Direction != a.Direction)
            return testing::AssertionFailure()
                   << where << "turns " << a.Direction << ", expected " << e.Direction;
        if (compareFeeds && !(std::fabs(e.Feed - a.Feed) <= tolerance))
            return testing::AssertionFailure() << where << "feed " << a.Feed << ", expected " << e.Feed;
    }
    if (expected.size() != actual.size())
        return testing::AssertionFailure() << actual.size() << " moves, expected " << expected.size();
    return testing::AssertionSuccess();
}
