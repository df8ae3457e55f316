#pragma once
// What the operations manager needs of the G-code writer: the program's start and end, one
// writer per operation kind, the output's lines and file, and the loaded post-processor's facts
// that the manager reads. The G-code writer implements it; tests record the calls.
#include "UnitPst.h"

#include <cstdint>
#include <string>

class TOpManagerField;

class TGCodeOutput {
public:
    virtual ~TGCodeOutput() = default;

    // Empties the output.
    virtual void Clear() = 0;
    // Starts the program with Op's tool and heights; false when it cannot (Op has no toolpath).
    virtual bool BeginProgram(TOpManagerField& Op) = 0;
    virtual void EndProgram(TOpManagerField& Op) = 0;
    // Contours, pockets, 3D parallel, laser pockets and the types without a writer of their own.
    virtual void WriteContour(TOpManagerField& Op) = 0;
    virtual void WriteDrill(TOpManagerField& Op) = 0;
    virtual void WriteRotary(TOpManagerField& Op) = 0;
    virtual void WriteLathe(TOpManagerField& Op) = 0;
    virtual void WriteLaserEngraving(TOpManagerField& Op) = 0;
    // Index: the operation's place in the manager's list (0 for the current operation alone).
    virtual void WriteLaserCut(TOpManagerField& Op, int32_t Index) = 0;
    // The number of lines of the output minus one: -1 for an empty output.
    virtual int32_t LineCount() const = 0;
    // Writes the output to OutputFileName(); errors come out as exceptions.
    virtual void SaveToFile() = 0;
    virtual std::string OutputFileName() const = 0;
    // The main window's save dialog names the output file; the post's file extension (no dot).
    virtual void SetOutputFileName(const std::string& /*Name*/) {}
    virtual std::string FileExtension() const { return "nc"; }

    // The loaded post-processor.
    // Why no program can be written with it (it could not be read); empty when one can.
    virtual std::string PostFault() const { return {}; }
    virtual TPostDialect Dialect() const = 0;
    // The post writes no Z moves (Omit_Z), or is the LPJ post: one pass at any depth.
    virtual bool OneDepthPass() const = 0;
    // The lathe home position of a new lathe operation.
    virtual double HomeX() const = 0;
    virtual double HomeZ() const = 0;
};

// The program's G-code writer, installed at start; null until then (the output commands then do
// nothing, and the depth passes and lathe homes take their plain defaults). Not owned.
extern TGCodeOutput* GCodeWriter;
