/*
 * One static object serves both as the machining services and as the current operation they hand
 * out. Each accessor reads the global CurrentOp at the time of the call, so it follows whichever
 * operation is current. Only CurrentOp() checks for null; the other accessors dereference
 * CurrentOp directly.
 */
#include "CurrentOperation.h"

#include "UnitEtichetta.h"
#include "UnitOpManager.h"

namespace {

class TCurrentOpServices final : public TMachiningServices, public TCurrentOperation {
public:
    TCurrentOperation* CurrentOp() override { return ::CurrentOp ? this : nullptr; }

    uint8_t OpType() const override { return ::CurrentOp->OpType; }
    TListaCatene* Chains() override { return &::CurrentOp->Chains; }
    bool LayerPriority() const override { return ::CurrentOp->Params->LayerPriority; }
    THoleFilter HoleFilter() const override
    {
        const TParametriOperazione& p = *::CurrentOp->Params;
        return {p.MaskArcs, p.MaskDia, p.MaskTol};
    }
    TListaTab* Tabs() override { return &::CurrentOp->Params->Tabs; }
    TEtichetta* Label() override { return ::CurrentOp->Params->Label.get(); }
    double LatheToolSize() const override
    {
        const TDatiUtBase* tool = ::CurrentOp->Params->Tool.get();
        // An operation without a tool gives a size of 0.
        return tool ? tool->Diameter : 0;
    }
};

} // namespace

TMachiningServices& CurrentOperationServices()
{
    static TCurrentOpServices services;
    return services;
}
