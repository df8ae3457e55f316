// The operations block of a drawing file: the first six bytes are the file's version tag, the
// rest the block (the seeds are the cnc test files without their drawing). Any input either
// reads or ends in ECADFileNotValid and changes nothing; what reads writes back in the current
// form to bytes that read to the same bytes again.
#include "CADExceptions.h"
#include "QVStream.h"
#include "QuietWindow.h"
#include "UnitOpManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Require(bool ok)
{
    if (!ok)
        std::abort();
}

std::vector<uint8_t> Block(TOpManager& M)
{
    TStreamWriter w;
    M.SaveOperations(w);
    return w.TakeBytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TQuietWindow window;
    SetMainWindowServices(&window);
    if (size < 6)
        return 0;
    const std::string tag(reinterpret_cast<const char*>(data), 6);
    TOpManager manager;
    TStreamReader r(data + 6, size - 6);
    try {
        manager.LoadFromStream(r, tag, false);
    } catch (const ECADFileNotValid&) {
        Require(manager.Count() == 0);
        return 0;
    }
    for (const auto& op : manager.Operations) {
        Require(op->Params->Tool != nullptr);
        Require(op->ToolpathVertexCount() * int64_t(TAVertice3d::StreamSize) <= int64_t(size));
        op->DepthPasses("0", "0", "-1", "0.3");
    }
    const std::vector<uint8_t> once = Block(manager);
    TOpManager again;
    TStreamReader r2(once);
    again.LoadFromStream(r2, "QV-3.6", false);
    Require(r2.AtEnd() && Block(again) == once);
    return 0;
}
