// NC text: any bytes read line by line by the G-code reader in each dialect, and played through
// the NC-text simulation, without a crash, a hang or a coordinate that turns into NaN from
// finite input.
#include "SimRecordingScene.h"
#include "UnitLeggeGCode.h"
#include "UnitSimulatore.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

class TLines : public TNcTextSource {
public:
    std::vector<std::string> Lines;
    int32_t LineCount() const override { return int32_t(Lines.size()); }
    std::string Line(int32_t Index) const override { return Lines[size_t(Index)]; }
    int32_t CaretLine() const override { return 0; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the dialect and the post's switches; the rest is the program.
    const uint8_t mode = data[0];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    TLines editor;
    for (size_t start = 0; start <= text.size();) {
        const size_t end = std::min(text.find('\n', start), text.size());
        editor.Lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    TLeggeGCode reader;
    reader.Dialect = TPostDialect(mode % 7);
    reader.DiameterMode = (mode & 0x08) != 0;
    reader.IncrementalMode = (mode & 0x10) != 0;
    reader.ArcCenter = 1 + (mode >> 5) % 4;
    if (mode & 0x80)
        reader.FeedRapid = "FMAX";
    TRecordingSimScene scene;
    TSimPacing pacing;
    uint64_t clock = 0;
    pacing.TickCount = [&clock] { return clock; };
    pacing.Sleep = [&clock](uint32_t Ms) { clock += Ms; };
    pacing.ProcessMessages = [] {};
    TSimulatore2D sim(scene, nullptr, pacing);
    sim.StartTextSim(reader);
    sim.PlayText(editor);
    sim.EndTextSim();
    return 0;
}
