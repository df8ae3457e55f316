#pragma once
// The program's G-code writer as the operations manager uses it: each operation read the way
// the writer reads one (its heights, its tool's values and its toolpath) and written with the
// loaded post. A program the writer refuses raises EGCodeError, which the manager shows.
#include "GCodeOutput.h"
#include "UnitGCode.h"

#include <cstdint>
#include <string>

class TDatiUtBase;
class TOpManagerField;

// The writer's spindle direction for a tool of an operation of OpType: 1 clockwise, 2
// counter-clockwise, 0 no spindle code. Mill tools store it so; lathe tools store the item of
// their spindle list ("Off", "CW RPM", "CW CSS", "CCW RPM", "CCW CSS"); laser records hold their
// minimum power there, which is passed on unchanged.
int32_t SpindleDirection(const TDatiUtBase& Tool, uint8_t OpType);

// The grid Op is repeated on: its repetition when it is on and Op's page offers one, else one copy.
TCopyGrid CopyGridOf(const TOpManagerField& Op);

// Op as the writer reads it. Its paths point into Op's toolpath, so Op must outlive it.
TGCodeOperation GCodeOperationOf(const TOpManagerField& Op);

class TOpGCodeWriter : public TGCodeOutput {
public:
    void Clear() override { Writer.Clear(); }
    bool BeginProgram(TOpManagerField& Op) override;
    void EndProgram(TOpManagerField& Op) override;
    void WriteContour(TOpManagerField& Op) override { Write(Op, 0); }
    void WriteDrill(TOpManagerField& Op) override { Write(Op, 0); }
    void WriteRotary(TOpManagerField& Op) override { Write(Op, 0); }
    void WriteLathe(TOpManagerField& Op) override { Write(Op, 0); }
    void WriteLaserEngraving(TOpManagerField& Op) override { Write(Op, 0); }
    void WriteLaserCut(TOpManagerField& Op, int32_t Index) override { Write(Op, Index); }
    int32_t LineCount() const override { return Writer.LineCount(); }
    void SaveToFile() override { Writer.SaveToFile(); }
    std::string OutputFileName() const override { return Writer.FileName; }
    void SetOutputFileName(const std::string& Name) override { Writer.SetFileName(Name); }
    std::string FileExtension() const override { return Writer.FileExtension; }

    std::string PostFault() const override { return Writer.PostFault(); }
    TPostDialect Dialect() const override { return Writer.Dialect; }
    bool OneDepthPass() const override { return Writer.OmitZ || Writer.LPJPost; }
    double HomeX() const override { return Writer.HomeX; }
    double HomeZ() const override { return Writer.HomeZ; }

    TScriveGCode Writer;

private:
    // The writer picks the operation's writer by its type, as the manager does.
    void Write(TOpManagerField& Op, int32_t Index);
};

// The post editor's test program: one contour (with Cycle: a drilling through cycle 1) of tool 1
// over (0,0), (5,0) and a counter-clockwise arc to (10,5) about (5,5), with the post loaded
// again from DataDir, written by the operations manager into Folder + "test." + the post's
// extension. W is the program's writer for the length of the call and keeps its output file
// name. Answers the file written, or an empty text when nothing was written (the reason is in
// Reports, with the warnings of the post's reading).
std::string WritePostTest(TOpGCodeWriter& W, bool Cycle, const std::string& DataDir,
                          const std::string& Folder, TUserReports& Reports);
