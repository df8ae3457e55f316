#pragma once
// The G-code reader: reads NC text one line at a time in the dialect of the loaded post and
// leaves the line's motion, end point, arc values and tool diameter in its fields, for the
// simulator that replays NC text. It understands what a post of the same file writes.
//
// Positions are absolute whatever the post's Incremental_mode: in incremental mode each axis
// word moves the axis by its value from where the last line left it.
#include "UnitPst.h"

#include <cstdint>
#include <string>
#include <string_view>

// What a line carried.
enum TReadKind : uint8_t {
    rkNothing = 0,
    rkValue = 1,    // a coordinate, an arc value, a cycle R plane or a feed
    rkDiameter = 2, // a "TLDIA=" comment
};

class TLeggeGCode : public TPostProcessor {
public:
    // Reads one line (a copy of it; the caller's text stays as it is). True when the line gave a
    // value: a coordinate, an arc value, a cycle R, a feed or a tool diameter. Never raises: a
    // word whose letter has no number after it, or whose number does not convert, leaves its
    // field unchanged.
    bool ParseLine(std::string_view Line);

    // Puts every field back to zero: motion rapid, position at the origin.
    void Reset();

    int32_t Motion = 0;      // 0 rapid, 1 linear, 2 clockwise arc, 3 counter-clockwise arc, 80 to 86 cycles
    int32_t ModalMotion = 0; // the motion that holds for lines without a motion word
    // rkDiameter when the line carried a tool diameter, else rkValue when it gave any other
    // value, else rkNothing. A line can carry both: ValueRead and DiameterRead tell them apart.
    uint8_t ReadKind = rkNothing;
    bool ValueRead = false;
    bool DiameterRead = false;
    // The line carried an axis word (X, Y or Z): only such a line moves the machine.
    bool AxisRead = false;
    double X = 0, Y = 0, Z = 0; // the end point (kept from line to line)
    double I = 0, J = 0, K = 0; // arc centre values
    double R = 0;               // arc radius; 0 when the line has none
    double CycleR = 0;          // R plane of a drilling cycle
    double ToolDiameter = 0;    // from a "TLDIA=" comment

private:
    // The parts of ParseLine, each taking what it reads out of Line. The tool diameter of a
    // comment, and the comment itself; true when the diameter was read.
    bool ReadComment(std::string& Line);
    // The feed, the G words' motion, and an arc's or a cycle's values; true when one was read.
    bool ReadMotionWords(std::string& Line);
    // The conversational dialect's line, circle and direction words; true for a centre line,
    // which is not a move.
    bool ReadConversationalWords(std::string& Line);
    // The axis words into the absolute position; true when one was read.
    bool ReadAxes(std::string& Line);
    bool ReadWord(std::string& Line, char Letter, double& Value);
    void SetAxis(double& Axis, double Value) const;
};
