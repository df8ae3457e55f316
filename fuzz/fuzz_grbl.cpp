// What a GRBL controller sends: any bytes, cut into pieces at any place, read without a crash or
// a hang; the line kept without its end stays bounded and a report never yields a number that
// was not in it.
#include "GrblLink.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

class TNullHost : public TGrblLinkHost {
public:
    void WriteBytes(const std::string& Bytes) override { Written += Bytes.size(); }
    void ShowLine(const std::string& Line) override
    {
        if (Line.size() > TGRBLCnc::PendingLimit)
            std::abort();
        ++Lines;
    }
    void DropFirstLines(int Count) override { Lines -= Count; }
    void ShowRows(const std::string&) override {}
    size_t Written = 0;
    long Lines = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TNullHost host;
    TGRBLCnc link(host);
    link.Opened();
    link.Verbose = size > 0 && data[0] % 2 == 0;
    // The first byte chooses where the pieces are cut.
    const size_t piece = size > 0 ? 1 + data[0] % 17 : 1;
    for (size_t at = 0; at < size; at += piece) {
        link.Receive(reinterpret_cast<const char*>(data) + at, std::min(piece, size - at));
        link.Poll();
        link.SendCommand("G0 X1");
    }
    if (host.Lines > TGRBLCnc::MemoLimit)
        std::abort();
    const std::string text(reinterpret_cast<const char*>(data), size);
    TGrblStatus status;
    if (ParseGrblStatus(text, status))
        for (int i = 0; i < 3; ++i)
            if (status.Valid[i] &&
                (!std::isfinite(status.Value[i]) || text.find(status.Text[i]) == std::string::npos))
                std::abort();
    return 0;
}
