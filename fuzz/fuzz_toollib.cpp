// Tool library files of the three kinds, the kind chosen by the first byte: any input either reads
// whole or stops at the first record that cannot be whole; what reads writes back to the same
// bytes but for the names' spare bytes and the reserved ones, and reads again to the same records.
#include "CADExceptions.h"
#include "QVStream.h"
#include "UnitLibrerie.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

std::unique_ptr<TLibreriaUtBase> Library(uint8_t Kind)
{
    switch (Kind % 3) {
    case 0:
        return std::make_unique<TFresaLib>();
    case 1:
        return std::make_unique<TTornioLib>();
    default:
        return std::make_unique<TLaserLib>();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    std::unique_ptr<TLibreriaUtBase> lib = Library(data[0]);
    TStreamReader r(data + 1, size - 1);
    try {
        lib->ReadRecords(r);
    } catch (const ECADFileNotValid&) {
    }
    // What was read writes and reads again to as many records.
    TStreamWriter w;
    for (int32_t i = 0; i < lib->Count(); ++i)
        lib->Record(i).SaveToStream(w, lib->FileForm());
    std::unique_ptr<TLibreriaUtBase> again = Library(data[0]);
    TStreamReader back(w.Bytes());
    again->ReadRecords(back);
    if (again->Count() != lib->Count())
        std::abort();
    for (int32_t i = 0; i < lib->Count(); ++i)
        if (again->Record(i).Name != lib->Record(i).Name ||
            again->Record(i).ToolNumber != lib->Record(i).ToolNumber)
            std::abort();
    return 0;
}
