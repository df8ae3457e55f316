#pragma once
// SVG files into the drawing. The file is parsed whole first (a file that cannot be read adds
// nothing); then each path becomes drawing objects: lines and flattened Bezier curves open
// polylines, circles TCerchio2D, circular arcs TArco2D and elliptical ones polylines along the
// ellipse. Each object goes on a layer chosen by its path's fill colour, whose pen takes the
// colour quantised to five steps a channel, so up to 125 colours of a drawing survive as layers.
// The path's transform is applied and Y turned upwards: a point (x, y) of the file lands at
// (x, -y) when nothing transforms it.
#include "QVCurvePath.h"
#include "QVTypes.h"

#include <functional>
#include <string>

class TQV_01Cmp2D;
class path_renderer;
class svg_parser;

// How far the conversion into drawing objects has come, 0 to 100; it may raise to break off.
using TSvgProgress = std::function<void(int Percent)>;

// Adds the shapes of FileName to the drawing. Raises svg_exception or Esvg_exception with the
// reason when the file cannot be read, before anything is added. Progress runs from 0 to 49
// while the file is read and from 50 to 100 while its shapes are made; what it raises passes
// through, the objects added before it staying; so does the Esvg_exception of a shape that
// reaches beyond MaxFileNumber. Answers what the user should be told of the file's drawing that
// was not read; empty when nothing was left out.
std::string ImportSvg(TQV_01Cmp2D& Drawing, const std::string& FileName, const TSvgProgress& Progress = {});
// That text, from the parser that read the file.
std::string SvgLeftOutText(const svg_parser& Parser);
// The conversion alone, from the paths a parser has filled; Progress every fifty paths, and
// inside a long path as it goes. It gives back the vertices as it
// converts them, so the document's vertices and the drawing made of them are not held whole at
// once: Paths is spent afterwards.
void ImportSvgPaths(TQV_01Cmp2D& Drawing, path_renderer& Paths, const TSvgProgress& Progress = {});

// The layer and the pen colour (0x00BBGGRR) of a fill colour: each channel in five steps of 52.
uint8_t SvgLayerOfColor(uint8_t R, uint8_t G, uint8_t B);
int32_t SvgPenOfColor(uint8_t R, uint8_t G, uint8_t B);
