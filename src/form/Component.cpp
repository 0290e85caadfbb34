/*
 * Keeps a component listed in its host from construction to destruction; its index is asked of the
 * host.
 */
#include "Component.h"

TComponent::TComponent(TFormHost* owner, TKind kind)
    : Host(owner)
    , ComponentKind(kind)
{
    if (Host)
        Host->Insert(this);
}

TComponent::~TComponent()
{
    // The host is null here when TForm's destructor has already forgotten it, so nothing is
    // removed from a list being torn down.
    if (Host)
        Host->Remove(this);
}

int TComponent::ComponentIndex() const
{
    return Host ? Host->IndexOf(this) : -1;
}
