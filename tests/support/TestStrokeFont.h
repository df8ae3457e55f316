#pragma once
// A stroke font of our own for the tests of text: "A" a tent, "O" a box, "i" two strokes, "e" an
// empty stroke then a bar. It is registered as the program registers its fonts, from a file.
#include "QVFonts.h"
#include "QVStream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include <unistd.h>

inline std::unique_ptr<TVectFont> MakeTestStrokeFont()
{
    auto font = std::make_unique<TVectFont>();
    font->SetChar('A', TVectChar::CreateFromStrokes({{{0, 0, 1}, {0.3, 1, 1}, {0.6, 0, 1}}}));
    font->SetChar(
        'O', TVectChar::CreateFromStrokes({{{0, 0, 1}, {0.5, 0, 1}, {0.5, 1, 1}, {0, 1, 1}, {0, 0, 1}}}));
    font->SetChar('i', TVectChar::CreateFromStrokes({{{0, 0, 1}, {0, 0.6, 1}}, {{0, 0.8, 1}, {0, 0.9, 1}}}));
    font->SetChar('e', TVectChar::CreateFromStrokes({{}, {{0, 0, 1}, {0.4, 0, 1}}}));
    return font;
}

// Font written to a file of the test's temporary folder and registered in Slot; false when the
// registry refuses it. The file is named after the process and removed once read: ctest runs the
// tests of one binary side by side, and a shared name let one truncate the file another was reading.
inline bool RegisterTestFont(int Slot, const TVectFont& Font)
{
    TStreamWriter w;
    Font.SaveToStream(w);
    const std::string name =
        ::testing::TempDir() + "font" + std::to_string(::getpid()) + "-" + std::to_string(Slot) + ".fnd";
    FILE* f = std::fopen(name.c_str(), "wb");
    if (!f)
        return false;
    std::fwrite(w.Bytes().data(), 1, w.Bytes().size(), f);
    std::fclose(f);
    TUserReports reports;
    const bool registered = CADCoreRegisterFontFromFile(Slot, name, reports);
    std::remove(name.c_str());
    return registered;
}
