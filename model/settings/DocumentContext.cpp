/*
 * Answers the context handed down through UseDocumentContext, or else a static empty one made on
 * first use; InteractionIsSuspended calls its hook only when one is set.
 */
#include "DocumentContext.h"

namespace {

TDocumentContext& OwnContext()
{
    static TDocumentContext own;
    return own;
}

TDocumentContext* Handed = nullptr;

} // namespace

TDocumentContext& DocumentContext()
{
    return Handed ? *Handed : OwnContext();
}

void UseDocumentContext(TDocumentContext* Context)
{
    Handed = Context;
}

bool InteractionIsSuspended()
{
    const TDocumentContext& context = DocumentContext();
    return context.InteractionSuspended && context.InteractionSuspended();
}
