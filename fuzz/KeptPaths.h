#pragma once
// For fuzz targets of readers whose polylines keep a path in place of their points: each such
// polyline must save the bytes its points give, and have as many points as it counted.
#include "QVCmp.h"
#include "QVEntity.h"
#include "QVStream.h"

#include <cstdint>
#include <cstdlib>

inline void CheckKeptPaths(TQV_01Cmp2D& Drawing)
{
    auto it = Drawing.ObjectsIterator();
    for (TGraphicObject* o = it.First(); o; o = it.Next()) {
        auto* polyline = dynamic_cast<TPolyline2D*>(o);
        if (!polyline || !polyline->KeepsPath())
            continue;
        TStreamWriter kept, taken;
        polyline->SaveToStream(kept);
        const int32_t count = polyline->GetProfileCount();
        if (!polyline->KeepsPath() || polyline->Points().Count() != count)
            std::abort();
        polyline->SaveToStream(taken);
        if (kept.Bytes() != taken.Bytes())
            std::abort();
    }
}
