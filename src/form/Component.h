#pragma once

#include "FormHost.h"

// Anything a form owns, in the form's component list.
class TComponent
{
public:
    enum class TKind { Component, Shape, Label, Widget };

    TComponent(TFormHost* owner, TKind kind);
    virtual ~TComponent();
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TFormHost* Owner() const { return Host; }
    // Kind tag, so walks over tens of thousands of labels need no dynamic_cast.
    TKind Kind() const { return ComponentKind; }
    // Position in the owner's component list.
    int ComponentIndex() const;

private:
    friend class TFormHost;
    TFormHost* Host;
    TKind ComponentKind;
};

inline void TFormHost::ForgetHost(TComponent& component)
{
    component.Host = nullptr;
}
