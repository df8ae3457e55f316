// The post-processor reader: any bytes read without a crash or a hang, and every number format
// it builds stays within its bounds whatever the file says.
#include "IniFile.h"
#include "UnitPst.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TMemIniFile ini;
    ini.Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    TPostProcessor post;
    post.ReadPost(ini, "Fuzz", size > 0 && data[0] % 2 == 0 ? 0 : 1);
    if (post.MaxLinesSection < 0 || post.MaxLinesSection > MaxLinesSectionLimit)
        std::abort();
    if (post.ArcCenter < 1 || post.ArcCenter > 4 || post.ArcOutput < 0 || post.ArcOutput > 2)
        std::abort();
    for (const TNumberFormat* f :
         {&post.AxisFormat, &post.FeedFormat, &post.DwellFormat, &post.RotaryFormat, &post.ToolFormat}) {
        for (double v : {0.0, -1.5, 1e300, -1e300, std::numeric_limits<double>::quiet_NaN()})
            if (f->Format(v).size() > 400)
                std::abort();
        if (f->Format(std::numeric_limits<int64_t>::min()).size() > 64)
            std::abort();
    }
    for (const TStringList& lines : post.Sections)
        for (const std::string& line : lines)
            if (line.empty() || line.size() > MaxPstValueLength)
                std::abort();
    return 0;
}
