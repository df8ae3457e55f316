#include "MachiningHook.h"

namespace {

class TNoMachining final : public TMachiningServices {
public:
    TCurrentOperation* CurrentOp() override { return nullptr; }
};

class TNoChainPage final : public TChainPage {
public:
    int32_t Side() const override { return -1; }
    double PointRadius() const override { return 0; }
    void ShowInfo(const std::string&, const std::string&) override {}
};

TNoMachining NoMachining;
TMachiningServices* Installed = nullptr;
TNoChainPage NoChainPage;
TChainPage* InstalledPage = nullptr;

} // namespace

TMachiningServices& Machining()
{
    return Installed ? *Installed : NoMachining;
}

void SetMachiningServices(TMachiningServices* Services)
{
    Installed = Services;
}

TChainPage& ChainPage()
{
    return InstalledPage ? *InstalledPage : NoChainPage;
}

void SetChainPage(TChainPage* Page)
{
    InstalledPage = Page;
}
