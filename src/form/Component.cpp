#include "Component.h"

#include "Form.h"

TComponent::TComponent(TForm* owner, TKind kind)
    : FormOwner(owner)
    , ComponentKind(kind)
{
    if (FormOwner)
        FormOwner->Insert(this);
}

TComponent::~TComponent()
{
    if (FormOwner)
        FormOwner->Remove(this);
}

int TComponent::ComponentIndex() const
{
    return FormOwner ? FormOwner->IndexOf(this) : -1;
}
